#pragma once
// Where a picture lies in a window that can show it fitted or zoomed: the zoom, the steps between
// zooms, and the picture's place, which never leaves a gap at an edge it could cover and keeps a
// picture smaller than the window centred. Lengths are the window's (logical) pixels; the zoom
// counts device pixels per picture pixel, so 1 is one picture pixel per screen pixel.
#include <QRectF>
#include <QSize>

namespace qorlith {

class ZoomView {
public:
    // Zooms run from an eighth of the fitted zoom up to 8 (or the fitted zoom, if larger).
    static constexpr double kStep = 1.25;
    static constexpr double kMaxZoom = 8;
    static constexpr double kMinOfFitted = 1.0 / 8;

    // A new picture (its upright size) shows fitted.
    void setPicture(QSize upright);
    // A fitted picture fits the new size; a zoomed one keeps its zoom and the point at the centre.
    void setViewSize(QSize view);
    void setDevicePixelRatio(double ratio);

    bool isFitted() const { return fitted_; }
    double zoom() const;
    double fittedZoom() const;
    // Where the picture is drawn: fitted as the picture window always did, else at the zoom.
    QRectF pictureRect() const;
    // Whether the picture reaches past the window on some side, so that it can be moved.
    bool canPan() const;

    void fit();
    // Zooms to `zoom` (kept within range) so that the picture point under `anchor` stays there.
    void zoomTo(double zoom, QPointF anchor);
    void zoomIn(QPointF anchor) { zoomTo(nextZoomIn(zoom(), fittedZoom()), anchor); }
    void zoomOut(QPointF anchor) { zoomTo(nextZoomOut(zoom(), fittedZoom()), anchor); }
    // Moves the picture by `by`, as far as its edges allow.
    void panBy(QPointF by);
    // Moves the picture to its top left (Home) or bottom right (End) edges.
    void panToStart();
    void panToEnd();

    // A step of about a quarter up or down, stopping at 100 % and at the fitted zoom when it
    // passes them, and kept within range.
    static double nextZoomIn(double zoom, double fitted);
    static double nextZoomOut(double zoom, double fitted);

private:
    QSizeF shownSize() const;
    void place(QPointF origin);
    QPointF snapped(QPointF p) const;

    QSize picture_;
    QSize view_;
    double ratio_ = 1;
    bool fitted_ = true;
    double zoom_ = 1;
    QPointF origin_; // the picture's top left when zoomed
};

} // namespace qorlith
