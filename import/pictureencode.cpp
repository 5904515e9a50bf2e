/*
 * Turns a decoded picture into the JPEG data that the import stores. storedJpeg first brings the
 * colours to sRGB, then picks a path by format: grey as one component, alpha flattened onto white,
 * and the rest as RGB, converted only if the encoder has no layout for it. A step that yields a
 * null image ends in an empty string, which the importer reports as a failure.
 */
#include "import/picturedecode.h"

#include "core/jpeg/jpegencode.h"

#include <QColorSpace>

namespace qorlith::importing {

namespace {

bool isGrey(const QImage& image) {
    // Judged by format, not by pixels: an RGB picture that happens to look grey is still stored in
    // colour. A palette with alpha is refused here so that it gets flattened.
    switch (image.format()) {
    case QImage::Format_Grayscale8:
    case QImage::Format_Grayscale16:
        return true;
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
    case QImage::Format_Indexed8:
        return !image.hasAlphaChannel() && image.allGray();
    default:
        return false;
    }
}

bool deepFormat(QImage::Format format) {
    switch (format) {
    case QImage::Format_RGBX64:
    case QImage::Format_RGBA64:
    case QImage::Format_RGBA64_Premultiplied:
    case QImage::Format_Grayscale16:
    case QImage::Format_RGBX16FPx4:
    case QImage::Format_RGBA16FPx4:
    case QImage::Format_RGBA16FPx4_Premultiplied:
    case QImage::Format_RGBX32FPx4:
    case QImage::Format_RGBA32FPx4:
    case QImage::Format_RGBA32FPx4_Premultiplied:
        return true;
    default:
        return false;
    }
}

// The picture in sRGB: converted where it names another colour space (at 16 bits a channel where
// it has more than 8), as it is where it names none.
QImage inSrgb(const QImage& image) {
    const QColorSpace space = image.colorSpace();
    if (!space.isValid() || space == QColorSpace(QColorSpace::SRgb))
        return image;
    const bool alpha = image.hasAlphaChannel();
    // Going through 16 bits keeps deep pictures from being rounded to 8 bits before the colour
    // conversion. The alpha formats chosen are not premultiplied, so the conversion sees the true
    // colours.
    QImage rgb = image.convertToFormat(
        deepFormat(image.format()) ? (alpha ? QImage::Format_RGBA64 : QImage::Format_RGBX64)
                                   : (alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32));
    rgb.convertToColorSpace(QColorSpace::SRgb);
    return rgb;
}

// The picture's colours laid over white, as 8-bit RGB.
QImage overWhite(const QImage& image) {
    const QImage premultiplied = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    QImage out(image.size(), QImage::Format_RGB888);
    if (out.isNull() || premultiplied.isNull())
        return {};
    for (int y = 0; y < image.height(); ++y) {
        const uchar* in = premultiplied.constScanLine(y);
        uchar* row = out.scanLine(y);
        for (int x = 0; x < image.width(); ++x, in += 4, row += 3) {
            // White seen through alpha a adds 255 - a to each premultiplied channel.
            // Half-transparent red, (128, 0, 0) with alpha 128, gives (255, 127, 127). A
            // premultiplied channel is at most its alpha, so the sum stays within 255.
            const int white = 255 - in[3];
            row[0] = uchar(in[0] + white);
            row[1] = uchar(in[1] + white);
            row[2] = uchar(in[2] + white);
        }
    }
    return out;
}

std::string encode(const QImage& image, JpegPixels layout, JpegSampling sampling) {
    if (image.isNull())
        return {};
    return encodeJpeg(image.constBits(), image.width(), image.height(), image.bytesPerLine(),
                      layout, {92, sampling, false});
}

} // namespace

std::string storedJpeg(const QImage& image, bool lossy) {
    const QImage srgb = inSrgb(image);
    if (isGrey(srgb))
        return encode(srgb.convertToFormat(QImage::Format_Grayscale8), JpegPixels::Grey,
                      JpegSampling::Greyscale);
    const JpegSampling sampling = lossy ? JpegSampling::Chroma420 : JpegSampling::Chroma444;
    // Must come before the last conversion, which would drop the alpha without laying the colours
    // over white.
    if (srgb.hasAlphaChannel())
        return encode(overWhite(srgb), JpegPixels::Rgb, sampling);
    if (srgb.format() == QImage::Format_RGB32)
        return encode(srgb, JpegPixels::Xrgb32, sampling);
    if (srgb.format() == QImage::Format_RGB888)
        return encode(srgb, JpegPixels::Rgb, sampling);
    return encode(srgb.convertToFormat(QImage::Format_RGB888), JpegPixels::Rgb, sampling);
}

} // namespace qorlith::importing
