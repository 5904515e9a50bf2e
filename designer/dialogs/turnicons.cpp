#include "designer/dialogs/turnicons.h"

#include "ui/paintedicon.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPixmap>

namespace qorlith {

namespace {

// Paints on a 16 × 16 grid scaled to the size asked for, in the colour of the buttons' text.
class TurnIconEngine final : public qorlith::PaintedIconEngine {
public:
    explicit TurnIconEngine(bool clockwise) : clockwise_(clockwise) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        const QPalette palette = QGuiApplication::palette();
        const QColor ink = palette.color(
            mode == QIcon::Disabled ? QPalette::Disabled : QPalette::Active, QPalette::ButtonText);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->translate(rect.topLeft());
        painter->scale(rect.width() / 16.0, rect.height() / 16.0);
        if (clockwise_) { // the mirror image of the left turn
            painter->translate(16, 0);
            painter->scale(-1, 1);
        }
        // Three quarters of a circle from the left end round by the bottom and the right to the
        // top, where its head points left: a turn against the clock.
        QPen pen(ink, 1.8);
        pen.setCapStyle(Qt::FlatCap);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        painter->drawArc(QRectF(3, 4, 10, 10), 90 * 16, -270 * 16);
        painter->setPen(Qt::NoPen);
        painter->setBrush(ink);
        painter->drawPolygon(QPolygonF({{4, 4}, {8.5, 0.5}, {8.5, 7.5}}));
        painter->restore();
    }

    QIconEngine* clone() const override { return new TurnIconEngine(clockwise_); }
    QString key() const override { return QStringLiteral("qorlith.turn"); }

private:
    bool clockwise_;
};

} // namespace

QIcon turnIcon(bool clockwise) {
    return QIcon(new TurnIconEngine(clockwise));
}

} // namespace qorlith
