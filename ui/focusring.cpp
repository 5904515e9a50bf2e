#include "focusring.h"

#include <QPainter>

namespace qorlith {

namespace {

// A frame `width` wide along the inside of `r`.
void paintFrame(QPainter& painter, const QRect& r, int width, const QColor& colour) {
    painter.fillRect(QRect(r.left(), r.top(), r.width(), width), colour);
    painter.fillRect(QRect(r.left(), r.bottom() - width + 1, r.width(), width), colour);
    painter.fillRect(QRect(r.left(), r.top() + width, width, r.height() - 2 * width), colour);
    painter.fillRect(QRect(r.right() - width + 1, r.top() + width, width, r.height() - 2 * width),
                     colour);
}

} // namespace

void paintFocusRing(QPainter& painter, const QRect& outer, const QColor& inside) {
    const QColor black(Qt::black), white(Qt::white);
    const bool darkInside = contrastRatio(black, inside) >= contrastRatio(white, inside);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    paintFrame(painter, outer, kFocusRingWidth, darkInside ? white : black);
    paintFrame(painter,
               outer.adjusted(kFocusRingWidth, kFocusRingWidth, -kFocusRingWidth, -kFocusRingWidth),
               kFocusRingWidth, darkInside ? black : white);
    painter.restore();
}

} // namespace qorlith
