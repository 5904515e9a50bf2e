/*
 * Decodes PNG, WebP, TIFF, BMP and GIF data through Qt's image reader into an upright image or a
 * failure. The size is checked against the limits before any pixels are read, so an oversized
 * claim costs no large allocation here. Orientation comes from the reader where its handler
 * supports it, and from the container otherwise.
 */
#include "import/picturedecode.h"

#include "core/jpeg/jpegdecode.h"

#include <QBuffer>
#include <QImageReader>

namespace qorlith::importing {

// Widened to 64 bits before multiplying: 65500 × 65500 × 4 is 17,161,000,000, beyond a 32-bit int.
bool withinDecodeLimits(QSize size) {
    constexpr int kMaxSide = 65500; // the most libjpeg writes
    return size.width() > 0 && size.height() > 0 && size.width() <= kMaxSide &&
           size.height() <= kMaxSide &&
           std::int64_t(size.width()) * size.height() * 4 <= kMaxDecodedBytes;
}

namespace {

// A null result means Qt is not used for the kind, which decodeWithQt reports as Unsupported.
const char* qtFormat(PictureKind kind) {
    switch (kind) {
    case PictureKind::Png:
        return "png";
    case PictureKind::WebpLossy:
    case PictureKind::WebpLossless:
        return "webp";
    case PictureKind::Tiff:
        return "tiff";
    case PictureKind::Bmp:
        return "bmp";
    case PictureKind::Gif:
        return "gif";
    default:
        return nullptr;
    }
}

ImportFailure readerFailure(QImageReader::ImageReaderError error) {
    switch (error) {
    case QImageReader::UnsupportedFormatError:
        return ImportFailure::Unsupported;
    case QImageReader::DeviceError:
        return ImportFailure::Truncated;
    default:
        return ImportFailure::NotPicture;
    }
}

} // namespace

Decoded decodeWithQt(QByteArrayView data, PictureKind kind) {
    Decoded d;
    const char* format = qtFormat(kind);
    if (!format) {
        d.failure = ImportFailure::Unsupported;
        return d;
    }
    // Wraps the caller's bytes without copying, so they must outlive the reader.
    QByteArray bytes = QByteArray::fromRawData(data.data(), data.size());
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    // Holds the reader to the sniffed format, so the content cannot lead it to another handler.
    reader.setAutoDetectImageFormat(false);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (!reader.canRead() || !size.isValid()) {
        d.failure = reader.error() == QImageReader::UnsupportedFormatError
                        ? ImportFailure::Unsupported
                        : ImportFailure::NotPicture;
        return d;
    }
    if (!withinDecodeLimits(size)) {
        d.failure = ImportFailure::TooLarge;
        return d;
    }
    if (!reader.read(&d.image) || d.image.isNull()) {
        d.failure = readerFailure(reader.error());
        // A failed result carries no partly decoded pixels.
        d.image = {};
    } else if (!reader.supportsOption(QImageIOHandler::ImageTransformation)) {
        // Reached only when the handler knows no transformation; otherwise the reader has already
        // turned the image, and this would turn it twice.
        d.image = stoodUpright(d.image, containerOrientation(data, kind));
    }
    return d;
}

} // namespace qorlith::importing
