#include "fittedpicture.h"

#include "upright.h"
#include "util.h"

#include <QPainter>

namespace qorlith {

QImage renderPicture(const Picture& picture, QSize target) {
    // Decoded and scaled as stored, then turned: the turn then moves only the pixels shown.
    const QSize stored = uprightSize(target, picture.orientation());
    const int num = picture.scaleFor(stored);
    if (num == 0)
        return {};
    const QSize decodedSize = picture.scaledSize(num);
    QImage decoded(decodedSize, QImage::Format_RGB32);
    if (decoded.isNull() ||
        !decodeJpeg(picture.jpegData().view(), num, decoded.bits(), decoded.bytesPerLine()))
        return {};
    if (decodedSize != stored)
        decoded = decoded.scaled(stored, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return uprightImage(decoded, picture.orientation());
}

FittedPicture::FittedPicture(QWidget* parent) : QWidget(parent) {}

void FittedPicture::setPicture(const Picture& picture) {
    picture_ = picture;
    image_ = QImage();
    imageFor_ = QSize();
    update();
}

QRect FittedPicture::pictureRect() const {
    return fitPicture(picture_.uprightSize(), size());
}

void FittedPicture::paintEvent(QPaintEvent*) {
    const QRect target = pictureRect();
    if (target.isEmpty())
        return;
    // Device pixels, so the picture is sharp on high-resolution screens.
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(target.size()) * ratio).toSize();
    if (imageFor_ != pixels) {
        image_ = renderPicture(picture_, pixels);
        imageFor_ = pixels;
    }
    if (image_.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(target, image_);
}

} // namespace qorlith
