#include "import/picturedecode.h"

#include "core/jpeg/orientation.h"
#include "import/containerwalk.h"

#include <QTransform>

namespace qorlith::importing {

namespace {

// The orientation in Exif data that is a TIFF structure, with or without "Exif\0\0" before it.
int orientationOf(QByteArrayView exif) {
    QByteArray app1 = exif.startsWith("Exif") ? exif.toByteArray()
                                              : QByteArray("Exif\0\0", 6) + exif.toByteArray();
    return exifOrientation(reinterpret_cast<const unsigned char*>(app1.constData()),
                           std::size_t(app1.size()));
}

// The data of a PNG's eXIf chunk before its pixels, empty when it has none.
QByteArrayView pngExif(QByteArrayView data) {
    const Bytes b{data};
    for (std::int64_t at = 8; b.has(at, 12);) {
        const std::int64_t length = b.u32be(at);
        const QByteArrayView type = data.sliced(at + 4, 4);
        if (type == "IDAT" || type == "IEND" || !b.has(at + 8, length))
            return {};
        if (type == "eXIf")
            return data.sliced(at + 8, length);
        at += 12 + length;
    }
    return {};
}

// The data of an extended WebP file's EXIF chunk, empty when it has none.
QByteArrayView webpExif(QByteArrayView data) {
    const Bytes b{data};
    for (std::int64_t at = 12; b.has(at, 8);) {
        const std::int64_t size = b.u32le(at + 4);
        if (!b.has(at + 8, size))
            return {};
        if (data.sliced(at, 4) == "EXIF")
            return data.sliced(at + 8, size);
        at += 8 + size + (size & 1);
    }
    return {};
}

} // namespace

int containerOrientation(QByteArrayView data, PictureKind kind) {
    QByteArrayView exif;
    if (kind == PictureKind::Png)
        exif = pngExif(data);
    else if (kind == PictureKind::WebpLossy || kind == PictureKind::WebpLossless)
        exif = webpExif(data);
    return exif.isEmpty() ? kOrientationUpright : orientationOf(exif);
}

QImage stoodUpright(const QImage& image, int orientation) {
    if (orientation == kOrientationUpright)
        return image;
    const OrientationMatrix m = orientationMatrix(orientation, image.width(), image.height());
    return image.transformed(QTransform(m.m11, m.m12, m.m21, m.m22, 0, 0));
}

} // namespace qorlith::importing
