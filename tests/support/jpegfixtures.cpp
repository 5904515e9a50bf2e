#include "jpegfixtures.h"

#include <turbojpeg.h>
#include <vector>

namespace qorlith::test {

namespace {

QByteArray compress(const std::vector<unsigned char>& pixels, int w, int h, int pixelFormat,
                    int subsamp, int flags) {
    tjhandle tj = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long size = 0;
    QByteArray result;
    if (tjCompress2(tj, pixels.data(), w, 0, h, pixelFormat, &out, &size, subsamp, 90, flags) == 0)
        result = QByteArray(reinterpret_cast<const char*>(out), qsizetype(size));
    tjFree(out);
    tjDestroy(tj);
    return result;
}

} // namespace

QByteArray makeJpeg(int w, int h, QColor colour, JpegKind kind) {
    const int r = colour.red(), g = colour.green(), b = colour.blue();
    if (kind == JpegKind::Cmyk) {
        std::vector<unsigned char> px(std::size_t(w) * h * 4);
        const int k = 255 - qMax(r, qMax(g, b));
        for (std::size_t i = 0; i < px.size(); i += 4) {
            // Values stored inverted, as Adobe's files hold them (the encoder marks them so).
            const int kk = 255 - k;
            px[i] = static_cast<unsigned char>(kk == 0 ? 0 : r * 255 / kk);
            px[i + 1] = static_cast<unsigned char>(kk == 0 ? 0 : g * 255 / kk);
            px[i + 2] = static_cast<unsigned char>(kk == 0 ? 0 : b * 255 / kk);
            px[i + 3] = static_cast<unsigned char>(kk);
        }
        return compress(px, w, h, TJPF_CMYK, TJSAMP_444, 0);
    }
    std::vector<unsigned char> px(std::size_t(w) * h * 3);
    for (std::size_t i = 0; i < px.size(); i += 3) {
        px[i] = static_cast<unsigned char>(r);
        px[i + 1] = static_cast<unsigned char>(g);
        px[i + 2] = static_cast<unsigned char>(b);
    }
    const int subsamp = kind == JpegKind::Greyscale ? TJSAMP_GRAY : TJSAMP_420;
    return compress(px, w, h, TJPF_RGB, subsamp,
                    kind == JpegKind::Progressive ? TJFLAG_PROGRESSIVE : 0);
}

QByteArray makeNoiseJpeg(int w, int h) {
    std::vector<unsigned char> pixels(std::size_t(w) * std::size_t(h) * 3);
    quint32 x = 12345;
    for (unsigned char& p : pixels) {
        x = x * 1103515245u + 12345u;
        p = static_cast<unsigned char>(x >> 24);
    }
    tjhandle tj = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long size = 0;
    QByteArray jpeg;
    if (tjCompress2(tj, pixels.data(), w, 0, h, TJPF_RGB, &out, &size, TJSAMP_444, 95, 0) == 0)
        jpeg = QByteArray(reinterpret_cast<const char*>(out), qsizetype(size));
    tjFree(out);
    tjDestroy(tj);
    return jpeg;
}

QByteArray makeSplitJpeg(int w, int h, QColor left, QColor right) {
    std::vector<unsigned char> px(std::size_t(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const QColor& c = x < w / 2 ? left : right;
            unsigned char* p = &px[(std::size_t(y) * w + x) * 3];
            p[0] = static_cast<unsigned char>(c.red());
            p[1] = static_cast<unsigned char>(c.green());
            p[2] = static_cast<unsigned char>(c.blue());
        }
    return compress(px, w, h, TJPF_RGB, TJSAMP_444, 0);
}

} // namespace qorlith::test
