#include "picture.h"

#include <turbojpeg.h>

#include <memory>
#include <vector>

namespace qorlith {

namespace {

struct TjDeleter {
    void operator()(void* h) const { tjDestroy(h); }
};

// One decompressor per thread, made on first use.
tjhandle decompressor() {
    thread_local std::unique_ptr<void, TjDeleter> handle(tjInitDecompress());
    return handle.get();
}

struct Markers {
    bool adobe = false;       // an APP14 "Adobe" segment: CMYK values are stored inverted
    bool progressive = false; // multi-scan coding keeps every coefficient of the image in memory
};

// Walks the marker segments up to the first scan.
Markers scanMarkers(QByteArrayView d) {
    Markers m;
    qsizetype i = 2;
    while (i + 4 <= d.size()) {
        if (static_cast<unsigned char>(d[i]) != 0xFF) {
            ++i;
            continue;
        }
        const auto marker = static_cast<unsigned char>(d[i + 1]);
        if (marker == 0xFF) {
            ++i;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9)
            break;
        const int length =
            (static_cast<unsigned char>(d[i + 2]) << 8) | static_cast<unsigned char>(d[i + 3]);
        if (marker == 0xEE && length >= 7 && d.sliced(i + 4).startsWith("Adobe"))
            m.adobe = true;
        if (marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE)
            m.progressive = true;
        i += 2 + length;
    }
    return m;
}

struct Header {
    int width = 0, height = 0, subsamp = 0, colorspace = 0;
};

bool readHeader(QByteArrayView data, Header& h, QString* why) {
    tjhandle tj = decompressor();
    if (!tj || data.size() > qsizetype(0x7fffffff)) {
        if (why)
            *why = QStringLiteral("decoder unavailable");
        return false;
    }
    if (tjDecompressHeader3(tj, reinterpret_cast<const unsigned char*>(data.data()),
                            static_cast<unsigned long>(data.size()), &h.width, &h.height,
                            &h.subsamp, &h.colorspace) != 0 ||
        h.width <= 0 || h.height <= 0) {
        if (why)
            *why = QString::fromLocal8Bit(tjGetErrorStr2(tj));
        return false;
    }
    return true;
}

// Largest coefficient buffer a progressive picture may need: enough for a 24-megapixel photograph
// without chroma subsampling, far less than a forged header could ask for.
constexpr qint64 kMaxCoefficientBytes = qint64(256) << 20;

// Stops pathological pictures with thousands of progressive scans from decoding for minutes.
constexpr int kDecodeFlags = TJFLAG_LIMITSCANS;

int scaledDim(int dim, int num) {
    return (dim * num + 7) / 8;
}

qint64 decodedBytes(const Header& h, int num) {
    return qint64(scaledDim(h.width, num)) * scaledDim(h.height, num) * 4;
}

} // namespace

bool decodeJpeg(QByteArrayView data, int num, unsigned char* pixels, qsizetype pitch) {
    Header h;
    if (num < 1 || num > 8 || !readHeader(data, h, nullptr) ||
        decodedBytes(h, num) > Picture::kMaxDecodedBytes)
        return false;
    const Markers markers = scanMarkers(data);
    const bool cmyk = h.colorspace == TJCS_CMYK || h.colorspace == TJCS_YCCK;
    const int components = h.colorspace == TJCS_GRAY ? 1 : cmyk ? 4 : 3;
    // A progressive image is decoded from a buffer of all its coefficients at full size, whatever
    // the scale; refuse headers that would make that buffer unreasonably large.
    if (markers.progressive && qint64(h.width) * h.height * components * 2 > kMaxCoefficientBytes)
        return false;
    const int w = scaledDim(h.width, num), ht = scaledDim(h.height, num);
    tjhandle tj = decompressor();
    const auto* src = reinterpret_cast<const unsigned char*>(data.data());
    const auto srcSize = static_cast<unsigned long>(data.size());
    // A warning (corrupt or truncated data) still leaves the part that could be decoded.
    auto decoded = [tj](int rc) { return rc == 0 || tjGetErrorCode(tj) == TJERR_WARNING; };
    if (!cmyk)
        return decoded(
            tjDecompress2(tj, src, srcSize, pixels, w, int(pitch), ht, TJPF_BGRX, kDecodeFlags));
    // The decoder cannot turn CMYK into RGB; convert it here.
    std::vector<unsigned char> buffer(std::size_t(w) * std::size_t(ht) * 4);
    if (!decoded(
            tjDecompress2(tj, src, srcSize, buffer.data(), w, w * 4, ht, TJPF_CMYK, kDecodeFlags)))
        return false;
    for (int y = 0; y < ht; ++y) {
        auto* line = reinterpret_cast<quint32*>(pixels + qsizetype(y) * pitch);
        const unsigned char* p = buffer.data() + std::size_t(y) * std::size_t(w) * 4;
        for (int x = 0; x < w; ++x, p += 4) {
            int c = p[0], m = p[1], yl = p[2], k = p[3];
            if (!markers.adobe) { // plain CMYK; Adobe's files store the values inverted
                c = 255 - c, m = 255 - m, yl = 255 - yl, k = 255 - k;
            }
            line[x] = 0xFF000000u | quint32(c * k / 255) << 16 | quint32(m * k / 255) << 8 |
                      quint32(yl * k / 255);
        }
    }
    return true;
}

Picture Picture::fromJpeg(SharedBytes data) {
    Picture p;
    p.valid_ = true;
    if (!data.isEmpty()) {
        Header h;
        QString why;
        if (!readHeader(data.view(), h, &why))
            throw CoreError(
                QStringLiteral("Ошибка данных JPEG: заголовок не читается (%1)").arg(why));
        p.width_ = h.width;
        p.height_ = h.height;
    }
    p.data_ = std::move(data);
    return p;
}

Picture Picture::fromFile(const QString& path) {
    QString why;
    auto buffer = readWholeFile(path, &why);
    if (!buffer)
        throw CoreError(QStringLiteral("Не удаётся открыть файл \"%1\". %2").arg(path, why));
    const std::size_t size = buffer->size();
    return fromJpeg(SharedBytes(std::move(buffer), 0, size));
}

QSize Picture::scaledSize(int num) const {
    return {scaledDim(width_, num), scaledDim(height_, num)};
}

int Picture::scaleFor(QSize target) const {
    if (isEmpty() || target.width() <= 0 || target.height() <= 0)
        return 0;
    const Header h{width_, height_, 0, 0};
    int num = 1;
    while (num < 8 &&
           (scaledDim(width_, num) < target.width() || scaledDim(height_, num) < target.height()))
        ++num;
    while (num > 1 && decodedBytes(h, num) > kMaxDecodedBytes)
        --num;
    return decodedBytes(h, num) > kMaxDecodedBytes ? 0 : num;
}

void Picture::saveToFile(const QString& path) const {
    QString why;
    if (!writeFileAtomically(path, {data_.view()}, &why))
        throw CoreError(QStringLiteral("Не удаётся создать файл \"%1\". %2").arg(path, why));
}

} // namespace qorlith
