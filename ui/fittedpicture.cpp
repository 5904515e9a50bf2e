/*
 * Decodes lazily: setting a picture drops the cached image and requests a repaint, and painting
 * decodes again when the pixel size it needs differs from the cached one.
 */
#include "fittedpicture.h"

#include "upright.h"
#include "util.h"

#include <QPainter>

namespace qorlith {

FittedPicture::FittedPicture(QWidget* parent) : QWidget(parent) {}

void FittedPicture::setPicture(const Picture& picture) {
    picture_ = picture;
    image_ = QImage();
    // An invalid size matches no target that gets painted, so the next paint decodes the new
    // picture even if the widget kept its size.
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
    // A 300x200 target at ratio 1.5 asks for 450x300 pixels.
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
