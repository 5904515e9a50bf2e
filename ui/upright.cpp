#include "ui/upright.h"

#include "core/jpeg/orientation.h"

namespace qorlith {

QImage uprightImage(const QImage& stored, int orientation) {
    if (stored.isNull())
        return stored;
    // Quarter turns go through the toolkit's fast rotation; the diagonal mirrors are a quarter
    // turn and a mirror.
    const auto quarter = [&stored](qreal degrees) {
        return stored.transformed(QTransform().rotate(degrees));
    };
    switch (orientation) {
    case 2:
        return stored.mirrored(true, false);
    case 3:
        return stored.mirrored(true, true);
    case 4:
        return stored.mirrored(false, true);
    case 5:
        return quarter(90).mirrored(true, false);
    case 6:
        return quarter(90);
    case 7:
        return quarter(90).mirrored(false, true);
    case 8:
        return quarter(270);
    default:
        return stored;
    }
}

QTransform uprightTransform(int orientation, QSize stored) {
    const OrientationMatrix m = orientationMatrix(orientation, stored.width(), stored.height());
    return QTransform(m.m11, m.m12, m.m21, m.m22, m.dx, m.dy);
}

QImage renderPicture(const Picture& picture, QSize target) {
    // Decoded and scaled as stored, then turned: the turn then moves only the pixels shown.
    const QSize stored = uprightSize(target, picture.orientation());
    const int num = picture.scaleFor(stored);
    if (num == 0)
        return {};
    const QSize decodedSize = picture.scaledSize(num);
    // Read now where the picture reads its bytes when needed: empty, and so drawn as a picture
    // that cannot be decoded, when its file no longer holds them as they were.
    const SharedBytes bytes = picture.bytes();
    QImage decoded(decodedSize, QImage::Format_RGB32);
    if (bytes.isEmpty() || decoded.isNull() ||
        !decodeJpeg(bytes.view(), num, decoded.bits(), decoded.bytesPerLine()))
        return {};
    if (decodedSize != stored)
        decoded = decoded.scaled(stored, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return uprightImage(decoded, picture.orientation());
}

} // namespace qorlith
