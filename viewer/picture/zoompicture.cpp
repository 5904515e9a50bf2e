/*
 * Paints a picture fitted to the widget or at a chosen zoom, and turns keys, wheel and mouse into
 * zooming and panning. view_ holds the geometry, while three decoders and the tiles supply pixels
 * for the fitted view, zooms below 100 %, and 100 % and above. Painting asks for the pixels it
 * needs and draws the best at hand; when better ones arrive, a repaint picks them up. Zoom
 * commands end in zoomed, which frees full-size pixels no longer needed and announces the change.
 */
#include "viewer/picture/zoompicture.h"

#include "ui/fittedpicture.h"
#include "ui/picturefit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>
#include <cmath>

namespace qorlith {

namespace {

constexpr int kLabelMillis = 1000;
constexpr int kWheelStep = 120; // one notch of a wheel
constexpr int kArrowStep = 40;

// Neither side falls below 1: 5000 by 3 at a zoom of 0.1 gives 500 by 1, not 500 by 0.
QSize scaledSize(QSize size, double zoom) {
    return {qMax(1, int(std::lround(size.width() * zoom))),
            qMax(1, int(std::lround(size.height() * zoom)))};
}

// Counts 4 bytes a pixel, in 64 bits so that large sides do not overflow.
bool withinDecodeLimit(QSize size) {
    return qint64(size.width()) * size.height() * 4 <= Picture::kMaxDecodedBytes;
}

} // namespace

ZoomPicture::ZoomPicture(QWidget* parent) : QWidget(parent) {
    zoomLabel_ = new QLabel(this);
    zoomLabel_->setObjectName(QStringLiteral("lblZoom"));
    zoomLabel_->setTextFormat(Qt::PlainText);
    zoomLabel_->setBackgroundRole(QPalette::ToolTipBase);
    zoomLabel_->setForegroundRole(QPalette::ToolTipText);
    zoomLabel_->setAutoFillBackground(true);
    zoomLabel_->setMargin(4);
    zoomLabel_->move(8, 8);
    zoomLabel_->hide();
    labelTimer_.setSingleShot(true);
    labelTimer_.setInterval(kLabelMillis);
    connect(&labelTimer_, &QTimer::timeout, zoomLabel_, &QWidget::hide);
    // Arriving pixels merely cause a repaint; paintEvent asks for them again and finds them ready.
    connect(&tiles_, &PictureTiles::arrived, this, qOverload<>(&QWidget::update));
    for (PictureDecode* decode : {&fitted_, &scaled_, &full_})
        connect(decode, &PictureDecode::ready, this, qOverload<>(&QWidget::update));
    // Every pixel is painted here: the picture, and the background around it.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QString ZoomPicture::zoomText(double zoom) {
    return QStringLiteral("%1 %").arg(std::lround(zoom * 100));
}

// All the decoders are reset, since fittedImage falls back on held pixels and would otherwise show
// the former picture.
void ZoomPicture::setPicture(const Picture& picture) {
    picture_ = picture;
    view_.setPicture(picture.uprightSize());
    for (PictureDecode* decode : {&fitted_, &scaled_, &full_})
        decode->reset();
    tiles_.setPicture(picture);
    updateCursor();
    update();
}

QPointF ZoomPicture::middle() const {
    return QPointF(width(), height()) / 2;
}

void ZoomPicture::fit() {
    view_.fit();
    zoomed();
}
void ZoomPicture::actualSize() {
    actualSize(middle());
}
// The point, in widget coordinates, is what the zoom is made about: the pointer for a double
// click, the middle for a menu command.
void ZoomPicture::actualSize(QPointF about) {
    view_.zoomTo(1, about);
    zoomed();
}
void ZoomPicture::zoomIn() {
    zoomIn(middle());
}
void ZoomPicture::zoomOut() {
    zoomOut(middle());
}
void ZoomPicture::zoomIn(QPointF about) {
    view_.zoomIn(about);
    zoomed();
}
void ZoomPicture::zoomOut(QPointF about) {
    view_.zoomOut(about);
    zoomed();
}

// The zoom stays as it was, so a repaint is enough: no label and no signal.
void ZoomPicture::panBy(QPointF by) {
    view_.panBy(by);
    update();
}

void ZoomPicture::zoomed() {
    if (zoom() < 1) { // the full-size pixels only while needed
        full_.reset();
        // Setting the same picture again empties the tiles and makes those still being decoded
        // arrive too late to be kept.
        tiles_.setPicture(picture_);
    }
    zoomLabel_->setText(zoomText(zoom()));
    zoomLabel_->adjustSize();
    zoomLabel_->show();
    zoomLabel_->raise();
    // Starting a running timer restarts it, so the label goes one interval after the last of
    // several quick steps.
    labelTimer_.start();
    updateCursor();
    update();
    emit zoomChanged();
}

void ZoomPicture::updateCursor() {
    if (dragging_)
        setCursor(Qt::ClosedHandCursor);
    else if (view_.canPan())
        setCursor(Qt::OpenHandCursor);
    else
        unsetCursor();
}

const QImage& ZoomPicture::fittedImage() {
    // In device pixels: a fitted size of 400 by 300 at a ratio of 1.5 asks for 600 by 450.
    const QSize pixels =
        (QSizeF(fitEnlarging(picture_.uprightSize(), size()).size()) * devicePixelRatioF())
            .toSize();
    if (pixels.isEmpty())
        return fitted_.held();
    const QImage& image = fitted_.pixels(picture_, pixels);
    // While pixels of a new size are being made, as during a resize, those of the former size are
    // drawn stretched instead of a blank.
    return image.isNull() ? fitted_.held() : image;
}

// Gives the pixels for the current zoom, or a null image while there are none. `at` receives the
// zoom at which they match the picture one to one, or 0 when they must be enlarged; paintEvent
// uses it to choose between copying and scaling.
const QImage& ZoomPicture::sharpImage(double& at) {
    static const QImage none;
    const double z = zoom();
    if (z < 1) {
        // A picture too large for the decode limit at this zoom is made as large as the limit
        // allows, and enlarged the rest of the way.
        const QSize upright = picture_.uprightSize();
        // The largest zoom whose pixels fit the limit. If the whole picture needs four times the
        // limit, this is 0.5: a zoom of 0.3 is decoded as it is, while 0.8 is decoded at 0.4995
        // and enlarged. The factor 0.999 leaves room for the rounding in scaledSize.
        const double most = std::sqrt(double(Picture::kMaxDecodedBytes) /
                                      (4.0 * upright.width() * upright.height()));
        const QSize pixels = scaledSize(upright, std::min(z, most * 0.999));
        at = z <= most ? z : 0;
        // Still checked, because raising a very short side to 1 can push the size past the limit.
        return withinDecodeLimit(pixels) ? scaled_.pixels(picture_, pixels) : none;
    }
    at = 1;
    return tiled() ? none : full_.pixels(picture_, picture_.uprightSize());
}

bool ZoomPicture::tiled() const {
    // Whole when the decode fits the limit, and for a turned picture its turned copy too.
    const QSize size = picture_.uprightSize();
    // Doubling the height stands for the second copy: a turned picture is decoded and then turned,
    // with both in memory at once.
    const bool whole = picture_.orientation() == kOrientationUpright
                           ? withinDecodeLimit(size)
                           : withinDecodeLimit(QSize(size.width(), size.height() * 2));
    // A fitted view is never tiled, even when the window enlarges the picture beyond 100 %.
    return !view_.isFitted() && zoom() >= 1 && !whole;
}

// The part of the upright picture on screen, in picture pixels. With the picture's left edge at
// -300 and 2 units to a pixel, a widget 400 wide shows 200 pixels from 150 on. Rounding outwards
// takes in pixels cut by the edge.
QRect ZoomPicture::shownArea() const {
    const QRectF target = view_.pictureRect();
    const double perPixel = target.width() / picture_.uprightSize().width();
    const QRectF visible = target & QRectF(rect());
    return QRectF((visible.topLeft() - target.topLeft()) / perPixel, visible.size() / perPixel)
        .toAlignedRect();
}

// A fitted view counts as sharp even before its pixels are made. For an untiled zoom the question
// goes through sharpImage and so asks the decoder for the pixels; for tiles it just looks at what
// is held.
bool ZoomPicture::isSharp() {
    if (view_.isFitted())
        return true;
    if (tiled())
        return tiles_.covers(shownArea());
    double at = 1;
    return !sharpImage(at).isNull();
}

void ZoomPicture::drawTiles(QPainter& painter, const QRectF& visible) {
    const QRect shown = shownArea();
    // Ahead of the pan: half a window's worth on every side.
    tiles_.want(shown, shown.adjusted(-shown.width() / 2, -shown.height() / 2, shown.width() / 2,
                                      shown.height() / 2));
    const QRectF target = view_.pictureRect();
    const double perPixel = target.width() / picture_.uprightSize().width();
    if (!tiles_.covers(shown)) {
        // Until its sharp pixels arrive, the fitted view's, enlarged.
        const QImage& fitted = fittedImage();
        if (fitted.isNull()) {
            painter.fillRect(visible, palette().base());
        } else {
            const double perFitted = target.width() / fitted.width();
            painter.drawImage(visible, fitted,
                              QRectF((visible.topLeft() - target.topLeft()) / perFitted,
                                     visible.size() / perFitted));
        }
    }
    tiles_.forEachTile(shown, [&](const QRect& place, const QImage& image) {
        const QRectF at(target.topLeft() + QPointF(place.topLeft()) * perPixel,
                        QSizeF(place.size()) * perPixel);
        // Just the visible part of a tile is drawn, and source is that part in the tile's own
        // pixels.
        const QRectF part = at & visible;
        const QRectF source((part.topLeft() - at.topLeft()) / perPixel, part.size() / perPixel);
        // At one unit to a pixel the tile is drawn from a point, without scaling.
        if (perPixel == 1)
            painter.drawImage(part.topLeft(), image, source);
        else
            painter.drawImage(part, image, source);
    });
}

void ZoomPicture::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRectF target = view_.pictureRect();
    // The background where the picture does not lie.
    const QRegion around = QRegion(event->rect()) - QRegion(target.toAlignedRect() & rect());
    for (const QRect& r : around)
        painter.fillRect(r, palette().base());
    if (target.isEmpty() || picture_.isEmpty())
        return;
    const double ratio = devicePixelRatioF();
    if (view_.isFitted()) {
        const QImage& image = fittedImage();
        if (image.isNull()) // not decoded yet
            painter.fillRect(target, palette().base());
        else
            painter.drawImage(target, image);
        return;
    }
    const QRectF visible = target & QRectF(rect());
    if (visible.isEmpty())
        return;
    // Smoothing would gain nothing at 100 % on a screen of ratio 1, where pixels map one to one.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, zoom() != 1 || ratio != 1);
    if (tiled()) {
        drawTiles(painter, visible);
        return;
    }
    double at = 1;
    const QImage& sharp = sharpImage(at);
    // Unless sharper pixels can be had, the fitted ones, enlarged.
    const QImage& image = sharp.isNull() ? fittedImage() : sharp;
    if (image.isNull()) {
        painter.fillRect(visible, palette().base());
        return;
    }
    // Widget units for each pixel of the image at hand, which may be smaller than the picture. A
    // target 1600 wide with its left edge at -200 and an image 800 wide give 2, so drawing starts
    // at image column 100.
    const double perImagePixel = target.width() / image.width();
    const QRectF source((visible.x() - target.x()) / perImagePixel,
                        (visible.y() - target.y()) / perImagePixel, visible.width() / perImagePixel,
                        visible.height() / perImagePixel);
    if (!sharp.isNull() && std::abs(zoom() - at) < 1e-9 && ratio == 1)
        painter.drawImage(visible.topLeft(), image, source);
    else
        painter.drawImage(visible, image, source);
}

void ZoomPicture::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    view_.setDevicePixelRatio(devicePixelRatioF());
    view_.setViewSize(size());
    updateCursor();
    // A fitted zoom follows the widget's size, so listeners are told, but without the label that a
    // zoom command shows.
    emit zoomChanged();
}

// Returns false for keys it does not use, so that the window can pass them on. The keypad modifier
// is let through for the keypad's arrows; Ctrl, Shift and Alt are not.
bool ZoomPicture::panKey(const QKeyEvent& event) {
    if (event.modifiers() & ~Qt::KeypadModifier)
        return false;
    // A page leaves one arrow step of overlap: 360 for a height of 400. A widget 60 high still
    // moves by 40.
    const double page = qMax(kArrowStep, height() - kArrowStep);
    switch (event.key()) {
    case Qt::Key_Left:
        // The picture moves against the arrow: Left shifts it to the right and so reveals what
        // lies to the left.
        panBy({kArrowStep, 0});
        break;
    case Qt::Key_Right:
        panBy({-kArrowStep, 0});
        break;
    case Qt::Key_Up:
        panBy({0, kArrowStep});
        break;
    case Qt::Key_Down:
        panBy({0, -kArrowStep});
        break;
    case Qt::Key_PageUp:
        panBy({0, page});
        break;
    case Qt::Key_PageDown:
        panBy({0, -page});
        break;
    case Qt::Key_Home:
        view_.panToStart();
        update();
        break;
    case Qt::Key_End:
        view_.panToEnd();
        update();
        break;
    default:
        return false;
    }
    return true;
}

void ZoomPicture::wheelEvent(QWheelEvent* event) {
    if (event->modifiers() & Qt::ControlModifier) {
        // Fine wheels send parts of a notch, which add up here: four turns of 30 make one zoom
        // step, and 150 makes one step with 30 left over.
        wheelSteps_ += event->angleDelta().y();
        while (qAbs(wheelSteps_) >= kWheelStep) {
            if (wheelSteps_ > 0)
                zoomIn(event->position()), wheelSteps_ -= kWheelStep;
            else
                zoomOut(event->position()), wheelSteps_ += kWheelStep;
        }
    } else if (!event->pixelDelta().isNull()) {
        panBy(event->pixelDelta());
    } else {
        // A full notch of 120 moves the picture by 40, the same as an arrow key.
        panBy(QPointF(event->angleDelta()) / kWheelStep * kArrowStep);
    }
    event->accept();
}

void ZoomPicture::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    dragFrom_ = event->position();
    // Ctrl decides at the press whether the move will carry the picture out of the window or pan
    // it; the two flags are never set together.
    dragOut_ = event->modifiers() & Qt::ControlModifier;
    dragging_ = !dragOut_ && view_.canPan();
    updateCursor();
}

void ZoomPicture::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton))
        return;
    if (dragOut_) {
        if ((event->position() - dragFrom_).manhattanLength() >=
            QApplication::startDragDistance()) {
            // Cleared before the signal, because the window's slot runs the whole drag before
            // returning, and the button's release may never reach this widget.
            dragOut_ = false;
            emit dragOutStarted();
        }
        return;
    }
    if (!dragging_)
        return;
    panBy(event->position() - dragFrom_);
    // The start moves along, so each event pans by the distance since the last one.
    dragFrom_ = event->position();
}

void ZoomPicture::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        dragging_ = dragOut_ = false;
        updateCursor();
    }
    QWidget::mouseReleaseEvent(event);
}

// Switches between the fitted view and 100 % about the pointer. The base method, which would treat
// the second click as another press, is not called, so no pan begins here.
void ZoomPicture::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    if (view_.isFitted())
        actualSize(event->position());
    else
        fit();
}

} // namespace qorlith
