#pragma once
// An icon drawn in code at whatever size it is asked for: its pixmaps are its own painting into
// a transparent pixmap of that size, so it stays sharp at every scale.
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>

namespace qorlith {

class PaintedIconEngine : public QIconEngine {
public:
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap pm(size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        paint(&p, QRect(QPoint(0, 0), size), mode, state);
        return pm;
    }
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
};

} // namespace qorlith
