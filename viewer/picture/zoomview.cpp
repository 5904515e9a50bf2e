/*
 * Works in two modes. While fitted, zoom and rectangle are computed afresh from the picture and
 * view sizes, and zoom_ and origin_ are stale, so they are read through zoom() and pictureRect().
 * zoomTo stores both and switches modes; from then on each move ends in place, which limits the
 * origin per axis, then snaps it.
 */
#include "viewer/picture/zoomview.h"

#include "ui/picturefit.h"

#include <algorithm>
#include <cmath>

namespace qorlith {

namespace {

constexpr double kSame = 1e-6; // zooms this close (relatively) are the same

bool same(double a, double b) {
    return std::abs(a - b) <= kSame * std::max(a, b);
}

// The place along one axis: centred when the picture is shorter than the window, else within
// [view - length, 0].
double placed(double origin, double length, double view) {
    if (length <= view)
        return std::floor((view - length) / 2);
    // The early return guarantees view - length < 0, as clamp needs ordered bounds: length 1000 in
    // view 800 allows -200 to 0.
    return std::clamp(origin, view - length, 0.0);
}

} // namespace

void ZoomView::setPicture(QSize upright) {
    picture_ = upright;
    fitted_ = true;
}

void ZoomView::setViewSize(QSize view) {
    if (fitted_) {
        view_ = view;
        return;
    }
    // The picture point at the centre, in picture pixels; taken before view_ changes, as it needs
    // the old size.
    const QPointF centre =
        (QPointF(view_.width(), view_.height()) / 2 - origin_) / (zoom_ / ratio_);
    view_ = view;
    place(QPointF(view_.width(), view_.height()) / 2 - centre * (zoom_ / ratio_));
}

void ZoomView::setDevicePixelRatio(double ratio) {
    if (ratio > 0)
        ratio_ = ratio;
}

double ZoomView::fittedZoom() const {
    const QRect fit = fitEnlarging(picture_, view_);
    if (fit.isEmpty())
        return 1;
    // The longer side, where rounding to whole pixels distorts the ratio least.
    const double along = picture_.width() >= picture_.height()
                             ? double(fit.width()) / picture_.width()
                             : double(fit.height()) / picture_.height();
    return along * ratio_;
}

double ZoomView::zoom() const {
    return fitted_ ? fittedZoom() : zoom_;
}

QSizeF ZoomView::shownSize() const {
    return QSizeF(picture_) * (zoom_ / ratio_);
}

QRectF ZoomView::pictureRect() const {
    if (fitted_)
        return QRectF(fitEnlarging(picture_, view_));
    return {origin_, shownSize()};
}

bool ZoomView::canPan() const {
    const QRectF r = pictureRect();
    return r.width() > view_.width() + kSame || r.height() > view_.height() + kSame;
}

QPointF ZoomView::snapped(QPointF p) const {
    // Whole device pixels, so that 100 % stays sharp.
    return {std::round(p.x() * ratio_) / ratio_, std::round(p.y() * ratio_) / ratio_};
}

void ZoomView::place(QPointF origin) {
    const QSizeF size = shownSize();
    origin_ = snapped(QPointF(placed(origin.x(), size.width(), view_.width()),
                              placed(origin.y(), size.height(), view_.height())));
}

void ZoomView::fit() {
    fitted_ = true;
}

void ZoomView::zoomTo(double wanted, QPointF anchor) {
    if (picture_.isEmpty() || view_.isEmpty())
        return;
    const double fitted = fittedZoom();
    const double zoom = std::clamp(wanted, fitted * kMinOfFitted, std::max(kMaxZoom, fitted));
    const QRectF before = pictureRect();
    // Must use the zoom and place from before the step, so it precedes the writes to fitted_ and
    // zoom_.
    const QPointF point = (anchor - before.topLeft()) / (this->zoom() / ratio_);
    if (same(zoom, fitted)) {
        fitted_ = true;
        return;
    }
    fitted_ = false;
    zoom_ = zoom;
    // With ratio 1, anchor 400 and left edge 0, going from zoom 1 to 2 gives 400 - 400 * 2 = -400.
    place(anchor - point * (zoom_ / ratio_));
}

void ZoomView::panBy(QPointF by) {
    if (fitted_)
        return;
    place(origin_ + by);
}

void ZoomView::panToStart() {
    // Farther than a picture reaches; place cuts it back to the edge, and a centred axis stays
    // centred.
    panBy(QPointF(1e12, 1e12));
}

void ZoomView::panToEnd() {
    panBy(QPointF(-1e12, -1e12));
}

double ZoomView::nextZoomIn(double zoom, double fitted) {
    double next = zoom * kStep;
    // The nearer stop wins: from 0.9 with fitted 0.95, next falls from 1.125 to 1, then 0.95. A
    // zoom already at a stop skips it, or steps would stick there.
    for (double stop : {1.0, fitted})
        if (zoom < stop && !same(zoom, stop) && (next > stop || same(next, stop)))
            next = std::min(next, stop);
    return std::min(next, std::max(kMaxZoom, fitted));
}

double ZoomView::nextZoomOut(double zoom, double fitted) {
    double next = zoom / kStep;
    for (double stop : {1.0, fitted})
        if (zoom > stop && !same(zoom, stop) && (next < stop || same(next, stop)))
            next = std::max(next, stop);
    return std::max(next, fitted * kMinOfFitted);
}

} // namespace qorlith
