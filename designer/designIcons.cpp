/*
 * Builds the toolbar, list and application icons from small vector painting functions. Such a
 * function draws in grid coordinates and is wrapped in an icon engine, which scales the grid to
 * the requested rectangle when Qt paints the icon. Under a dark palette the function runs twice
 * per paint: first into an offscreen image whose grown alpha becomes the outline, then onto the
 * target above that outline. A drawing must therefore set its own pens and brushes and carry
 * nothing over from one run to the next.
 */
#include "designer/designIcons.h"

#include "ui/contrast.h"
#include "ui/paintedicon.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPixmap>
#include <QRadialGradient>
#include <functional>
#include <optional>

namespace qorlith::designer {

namespace {

using Drawing = std::function<void(QPainter&)>;

// The light tone an icon is outlined in on the toolbars' background, when that is dark: none on
// a light one, where the artwork stands out as it is.
std::optional<QColor> outlineTone() {
    // Read at paint time rather than kept, so a palette change takes effect at the next paint.
    const QColor background = QGuiApplication::palette().color(QPalette::Window);
    if (qorlith::standOutTone(background) != QColor(Qt::white))
        return std::nullopt;
    return qorlith::readableOn(QColor(0xf2, 0xf2, 0xf2), background, 3.0);
}

// The shape of `art` grown by `radius` pixels all round (a disc), filled with `tone`: the outline
// drawn behind it, solid from the artwork's half-covered edge on.
QImage outlineOf(const QImage& art, int radius, const QColor& tone) {
    const int w = art.width(), h = art.height();
    // The limit radius² + radius gives a rounder disc than radius² alone. Radius 1 allows sums up
    // to 2, so all 9 points of the 3 × 3 square count; radius 2 allows up to 6, which keeps (2, 1)
    // but drops the corners (2, 2), leaving 21 points.
    QList<QPoint> disc;
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx)
            if (dx * dx + dy * dy <= radius * radius + radius)
                disc << QPoint(dx, dy);
    // Reads the pixel as a QRgb, so the image must have a 32-bit ARGB format. The coordinates are
    // not checked here; the loop below does that before calling.
    const auto alphaAt = [&art](int x, int y) {
        return qAlpha(reinterpret_cast<const QRgb*>(art.constScanLine(y))[x]);
    };
    // The new image starts uninitialised, which is fine because the loops below write each of its
    // pixels.
    QImage out(art.size(), QImage::Format_ARGB32_Premultiplied);
    const QRgb full = tone.rgb();
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            int alpha = 0;
            // The strongest alpha within the disc wins. Full cover cannot be beaten, so the search
            // stops there, which saves most of the work inside solid shapes.
            for (const QPoint& d : disc) {
                // Neighbours beyond the image are skipped, so an outline is cut off where artwork
                // touches the edge.
                const int sx = x + d.x(), sy = y + d.y();
                if (sx >= 0 && sy >= 0 && sx < w && sy < h)
                    alpha = qMax(alpha, alphaAt(sx, sy));
                if (alpha == 255)
                    break;
            }
            // Doubled: beside a half-covered edge pixel the outline is already solid.
            alpha = qMin(255, 2 * alpha);
            // The format wants colour channels already multiplied by alpha: a channel of 242 at
            // alpha 120 is stored as 114.
            line[x] = qPremultiply(qRgba(qRed(full), qGreen(full), qBlue(full), alpha));
        }
    }
    return out;
}

// Paints a drawing made on a `units` × `units` grid scaled to whatever size is asked for. Under a
// dark palette a light outline, one grid unit wide, goes round the artwork so that dark shapes
// (the black cross) stand out from the toolbar.
class DrawnIconEngine final : public qorlith::PaintedIconEngine {
public:
    // `units` must be positive: both the scaling and the outline's radius divide by it.
    DrawnIconEngine(Drawing drawing, int units) : drawing_(std::move(drawing)), units_(units) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        // The painter belongs to the caller, so opacity, render hint, transform, pen and brush are
        // put back at the end.
        painter->save();
        if (mode == QIcon::Disabled)
            painter->setOpacity(0.4);
        // Comes before the artwork so that it lies behind it, and before the transform because it
        // takes `rect` in the painter's own coordinates. The opacity set above fades the outline
        // too.
        if (const std::optional<QColor> tone = outlineTone())
            paintOutline(painter, rect, *tone);
        painter->setRenderHint(QPainter::Antialiasing);
        // Moving before scaling keeps the offset in the painter's units; the other way round it
        // would be multiplied by the scale. A 24 × 24 rectangle on a 16 unit grid then draws at a
        // factor of 1.5.
        painter->translate(rect.topLeft());
        painter->scale(rect.width() / double(units_), rect.height() / double(units_));
        drawing_(*painter);
        painter->restore();
    }

    void paintOutline(QPainter* painter, const QRect& rect, const QColor& tone) const {
        // The outline is worked out in device pixels, so it stays sharp on scaled screens: 16 × 16
        // at a ratio of 1.5 becomes a 24 × 24 image.
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        const QSize pixels = (QSizeF(rect.size()) * ratio).toSize();
        if (pixels.isEmpty())
            return;
        QImage art(pixels, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds arbitrary data; without this, stray alpha would be grown into the
        // outline.
        art.fill(Qt::transparent);
        {
            // The block ends this painter before the image's pixels are read below.
            QPainter p(&art);
            p.setRenderHint(QPainter::Antialiasing);
            p.scale(pixels.width() / double(units_), pixels.height() / double(units_));
            drawing_(p);
        }
        // One grid unit in whole pixels, rounded down but at least 1: 48 pixels on 16 units give
        // 3, 24 give 1, and 12 would give 0 and so become 1.
        const int radius = qMax(1, qMin(pixels.width(), pixels.height()) / units_);
        // Drawing into `rect` brings the device-pixel image back to the painter's logical size.
        painter->drawImage(QRectF(rect), outlineOf(art, radius, tone));
    }

    // Copying the std::function copies what it captured, such as a ball's colour, so the clone
    // does not depend on this engine.
    QIconEngine* clone() const override { return new DrawnIconEngine(drawing_, units_); }
    QString key() const override { return QStringLiteral("qorlith.drawn"); }

private:
    Drawing drawing_;
    int units_;
};

// The QIcon takes ownership of the engine.
QIcon drawn(Drawing drawing, int units = 16) {
    return QIcon(new DrawnIconEngine(std::move(drawing), units));
}

// The width is in grid units and grows with the icon: 1.0 on a 16 unit grid is 2 pixels at 32 ×
// 32. Mitred joins keep the corners sharp at large sizes.
QPen outline(QColor colour = QColor(40, 40, 40), double width = 1.0) {
    QPen pen(colour, width);
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}

void page(QPainter& p) {
    // Corners sit on half units so that a one-unit pen covers whole cells: a line at 3.5 spans 3
    // to 4 and fills exactly one pixel column at 16 × 16.
    QPainterPath sheet;
    sheet.moveTo(3.5, 1.5);
    sheet.lineTo(10.5, 1.5);
    sheet.lineTo(13.5, 4.5);
    sheet.lineTo(13.5, 14.5);
    sheet.lineTo(3.5, 14.5);
    sheet.closeSubpath();
    p.setPen(outline());
    p.setBrush(Qt::white);
    p.drawPath(sheet);
    // The turned-down corner is left open, as the sheet's slanted edge already closes it.
    p.drawPolyline(QPolygonF({{10.5, 1.5}, {10.5, 4.5}, {13.5, 4.5}}));
    p.setPen(outline(QColor(90, 110, 160)));
    for (double y : {6.5, 8.5, 10.5, 12.5})
        p.drawLine(QPointF(5, y), QPointF(12, y));
}

void openFolder(QPainter& p) {
    p.setPen(outline(QColor(120, 90, 10)));
    p.setBrush(QColor(214, 170, 40));
    p.drawPolygon(
        QPolygonF({{1.5, 3.5}, {6, 3.5}, {7.5, 5}, {13.5, 5}, {13.5, 13.5}, {1.5, 13.5}}));
    p.setBrush(QColor(250, 214, 90));
    // The front is drawn over the back and shares its two lower corners, leaning right to look
    // open.
    p.drawPolygon(QPolygonF({{3.5, 7.5}, {15.5, 7.5}, {13.5, 13.5}, {1.5, 13.5}}));
}

void floppy(QPainter& p) {
    p.setPen(outline(QColor(20, 30, 70)));
    p.setBrush(QColor(45, 70, 150));
    p.drawPolygon(QPolygonF({{1.5, 1.5}, {13, 1.5}, {14.5, 3}, {14.5, 14.5}, {1.5, 14.5}}));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 200, 205));
    p.drawRect(QRectF(4, 2, 8, 5)); // shutter
    p.setBrush(QColor(45, 70, 150));
    // Painted in the body's blue over the shutter, so it looks like an opening.
    p.drawRect(QRectF(9, 3, 2, 3));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(3.5, 9, 9, 5)); // label
}

void driveWithTick(QPainter& p) {
    p.setPen(outline());
    p.setBrush(QColor(190, 190, 190));
    p.drawRect(QRectF(1.5, 7.5, 13, 6));
    p.setPen(outline(QColor(70, 70, 70)));
    p.drawLine(QPointF(3.5, 10.5), QPointF(9.5, 10.5)); // slot
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 200, 40));
    p.drawEllipse(QRectF(11.5, 9.5, 2, 2)); // lamp
    QPen tick(QColor(0, 150, 0), 2.2);
    tick.setCapStyle(Qt::RoundCap);
    tick.setJoinStyle(Qt::RoundJoin);
    p.setPen(tick);
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF({{4, 3.5}, {6.5, 6}, {12, 0.8}}));
}

void greenTriangle(QPainter& p) {
    p.setPen(outline(QColor(0, 90, 0)));
    p.setBrush(QColor(30, 180, 30));
    p.drawPolygon(QPolygonF({{4.5, 2.5}, {13.5, 8}, {4.5, 13.5}}));
}

// A small slide: a frame holding a picture (sky and a hill) and two lines of text under it.
void slide(QPainter& p) {
    p.setPen(outline());
    p.setBrush(Qt::white);
    p.drawRect(QRectF(0.5, 2.5, 15, 11));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(120, 170, 230));
    p.drawRect(QRectF(3, 4, 10, 5)); // the picture's sky
    p.setBrush(QColor(40, 150, 50));
    // The hills stand on y = 9, the lower edge of the sky rectangle (4 + 5).
    p.drawPolygon(QPolygonF({{3, 9}, {7, 5.5}, {10, 8}, {13, 6}, {13, 9}})); // its hills
    p.setPen(outline(QColor(90, 110, 160)));
    p.drawLine(QPointF(3, 10.5), QPointF(13, 10.5));
    p.drawLine(QPointF(3, 12), QPointF(10, 12));
}

void yellowCard(QPainter& p) {
    p.setPen(outline(QColor(140, 110, 0)));
    p.setBrush(QColor(255, 220, 60));
    p.drawRoundedRect(QRectF(1.5, 3.5, 13, 9), 1.5, 1.5);
    p.setPen(outline(QColor(170, 130, 0)));
    p.drawLine(QPointF(4, 6.5), QPointF(12, 6.5));
    p.drawLine(QPointF(4, 9.5), QPointF(10, 9.5));
}

Drawing ball(QColor colour) {
    return [colour](QPainter& p) {
        // The gradient is centred up and left of the ball's own centre (8, 8), which puts the
        // highlight there.
        QRadialGradient shade(QPointF(6, 6), 8, QPointF(5.5, 5.5));
        shade.setColorAt(0, colour.lighter(190));
        shade.setColorAt(0.5, colour);
        shade.setColorAt(1, colour.darker(160));
        p.setPen(outline(colour.darker(220)));
        p.setBrush(shade);
        p.drawEllipse(QRectF(2.5, 2.5, 11, 11));
    };
}

Drawing arrow(bool up) {
    return [up](QPainter& p) {
        // Built anew on each run, so the flip below starts from the upward shape each time.
        QPolygonF shape(
            {{8, 1.5}, {14, 8}, {10.5, 8}, {10.5, 14.5}, {5.5, 14.5}, {5.5, 8}, {2, 8}});
        // Mirrors the points about the middle of the 16 unit grid: the tip at y = 1.5 moves to
        // 14.5.
        if (!up)
            for (QPointF& pt : shape)
                pt.setY(16 - pt.y());
        p.setPen(outline(QColor(20, 40, 90)));
        p.setBrush(QColor(60, 100, 200));
        p.drawPolygon(shape);
    };
}

void blackCross(QPainter& p) {
    QPen pen(Qt::black, 2.6);
    pen.setCapStyle(Qt::SquareCap);
    p.setPen(pen);
    p.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
    p.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
}

void appIcon(QPainter& p) {
    p.setPen(outline(Qt::black, 1.5));
    p.setBrush(Qt::NoBrush);
    // Drawn first because its square line ends reach 0.75 units past y = 10 and y = 22; the
    // borders of the bars, covering 9 to 10 and 22 to 23, then hide them.
    p.drawPolyline(QPolygonF({{8, 10}, {8, 16}, {24, 16}, {24, 22}})); // connector
    p.setPen(outline(QColor(110, 0, 0)));
    p.setBrush(QColor(220, 30, 30));
    p.drawRect(QRectF(2.5, 3.5, 14, 6));
    p.setPen(outline(QColor(0, 90, 0)));
    p.setBrush(QColor(40, 180, 40));
    p.drawRect(QRectF(15.5, 22.5, 14, 6));
}

} // namespace

QList<QIcon> fileToolbarIcons() {
    return {drawn(page),          drawn(openFolder),    drawn(floppy),
            drawn(driveWithTick), drawn(greenTriangle), drawn(slide)};
}

QList<QIcon> listIcons() {
    return {drawn(yellowCard),
            drawn(ball(QColor(40, 80, 220))),
            drawn(ball(QColor(30, 170, 40))),
            drawn(ball(QColor(140, 140, 140))),
            drawn(arrow(true)),
            drawn(arrow(false)),
            drawn(blackCross)};
}

QIcon applicationIcon() {
    // The drawing's coordinates run up to 29.5, so it needs the 32 unit grid instead of the
    // default 16.
    return drawn(appIcon, 32);
}

} // namespace qorlith::designer
