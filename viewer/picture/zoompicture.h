#pragma once
// The picture window's picture: shown upright and fitted, as the window opens, or zoomed and moved
// by the user (keys, wheel, double-click, dragging), with the zoom shown for a moment after each
// step. Its pixels are decoded off the user-interface thread: until they come, the window shows
// its background, or pixels it already has for another size enlarged or reduced.
#include "core/picture.h"
#include "ui/picturedecode.h"
#include "viewer/picture/picturetiles.h"
#include "viewer/picture/zoomview.h"

#include <QImage>
#include <QTimer>
#include <QWidget>

class QLabel;
class QPainter;

namespace qorlith {

class ZoomPicture : public QWidget {
    Q_OBJECT
public:
    explicit ZoomPicture(QWidget* parent = nullptr);
    void setPicture(const Picture& picture);
    const Picture& picture() const { return picture_; }

    // Where the picture is drawn within the widget (it may reach past the widget's edges).
    QRect pictureRect() const { return view_.pictureRect().toAlignedRect(); }
    QRectF exactPictureRect() const { return view_.pictureRect(); }
    const ZoomView& view() const { return view_; }
    bool isFitted() const { return view_.isFitted(); }
    // Device pixels per picture pixel.
    double zoom() const { return view_.zoom(); }
    // The zoom as shown: "100 %".
    static QString zoomText(double zoom);
    // Whether all that shows is drawn from pixels decoded at least as sharp as the zoom (asking
    // for them when they are not).
    bool isSharp();
    const PictureTiles& tiles() const { return tiles_; }
    // The label that shows the zoom for a moment after each step.
    QLabel* zoomLabel() const { return zoomLabel_; }

    // The zoom commands; those that take no point zoom about the middle of the widget.
    void fit();
    void actualSize();
    void actualSize(QPointF about);
    void zoomIn();
    void zoomOut();
    void zoomIn(QPointF about);
    void zoomOut(QPointF about);
    void panBy(QPointF by);
    // The keys that move a zoomed picture: arrows, Page Up/Down, Home/End. False for other keys.
    bool panKey(const QKeyEvent& event);

signals:
    // The zoom changed (a step, or a fitted picture's window resized).
    void zoomChanged();
    // The user began to drag the picture out of the window (with Ctrl held).
    void dragOutStarted();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void zoomed(); // after a zoom step: repaint, the label, the pointer
    void updateCursor();
    QPointF middle() const;
    // The picture's pixels at the fitted size, decoded once per fitted size; until they come,
    // those of the fitted size before.
    const QImage& fittedImage();
    // The pixels to draw the zoomed picture from, and the zoom they are at; null when there are
    // none that sharp (yet).
    const QImage& sharpImage(double& at);
    // Whether the picture is drawn from tiles at this zoom (too large to decode whole).
    bool tiled() const;
    // The part of the upright picture (in its pixels) that shows, and that around it.
    QRect shownArea() const;
    void drawTiles(QPainter& painter, const QRectF& visible);

    Picture picture_;
    ZoomView view_;
    PictureDecode fitted_, scaled_, full_;
    PictureTiles tiles_;
    QLabel* zoomLabel_;
    QTimer labelTimer_;
    int wheelSteps_ = 0; // wheel turned with Ctrl, in eighths of a degree, not yet zoomed
    bool dragging_ = false;
    bool dragOut_ = false;
    QPointF dragFrom_;
};

} // namespace qorlith
