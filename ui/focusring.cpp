/*
 * Draws the focus mark as two nested frames of opposite tones, each made of four filled strips.
 */
#include "ui/focusring.h"

#include <QPainter>

namespace qorlith {

namespace {

// A frame `width` wide along the inside of `r`.
void paintFrame(QPainter& painter, const QRect& r, int width, const QColor& colour) {
    painter.fillRect(QRect(r.left(), r.top(), r.width(), width), colour);
    // QRect's bottom() is the last row inside, hence the + 1: with top 0, height 10 and width 2
    // the strip starts at 9 - 2 + 1 = 8 and fills rows 8 and 9.
    painter.fillRect(QRect(r.left(), r.bottom() - width + 1, r.width(), width), colour);
    // The side strips leave out the corners, which the top and bottom strips already cover.
    painter.fillRect(QRect(r.left(), r.top() + width, width, r.height() - 2 * width), colour);
    painter.fillRect(QRect(r.right() - width + 1, r.top() + width, width, r.height() - 2 * width),
                     colour);
}

} // namespace

void paintFocusRing(QPainter& painter, const QRect& outer, const QColor& inside) {
    const QColor innerTone = standOutTone(inside);
    const QColor outerTone = innerTone == QColor(Qt::black) ? QColor(Qt::white) : QColor(Qt::black);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    paintFrame(painter, outer, kFocusRingWidth, outerTone);
    paintFrame(painter,
               outer.adjusted(kFocusRingWidth, kFocusRingWidth, -kFocusRingWidth, -kFocusRingWidth),
               kFocusRingWidth, innerTone);
    painter.restore();
}

} // namespace qorlith
