/*
 * Paints a picture scaled to the widget from pixels decoded for the exact device size. Each paint
 * asks the decoder for that size, and its ready signal triggers another paint.
 */
#include "ui/fittedpicture.h"

#include "ui/picturefit.h"
#include "ui/upright.h"

#include <QPainter>

namespace qorlith {

FittedPicture::FittedPicture(QWidget* parent) : QWidget(parent) {
    connect(&decode_, &PictureDecode::ready, this, qOverload<>(&QWidget::update));
}

void FittedPicture::setPicture(const Picture& picture) {
    picture_ = picture;
    decode_.reset();
    update();
}

QRect FittedPicture::pictureRect() const {
    return fitEnlarging(picture_.uprightSize(), size());
}

void FittedPicture::paintEvent(QPaintEvent*) {
    const QRect target = pictureRect();
    if (target.isEmpty())
        return;
    // Device pixels, so the picture is sharp on high-resolution screens.
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(target.size()) * ratio).toSize();
    // A null result means this size is not available, so the pixels held are drawn instead, if
    // there are any.
    const QImage& exact = decode_.pixels(picture_, pixels);
    const QImage& image = exact.isNull() ? decode_.held() : exact;
    if (image.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, image.size() != pixels);
    painter.drawImage(target, image);
}

} // namespace qorlith
