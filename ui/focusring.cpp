#include "focusring.h"

#include <QPainter>
#include <cmath>

namespace qorlith {

double relativeLuminance(const QColor& colour) {
    const auto linear = [](double c) {
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    const QColor rgb = colour.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) +
           0.0722 * linear(rgb.blueF());
}

double contrastRatio(const QColor& a, const QColor& b) {
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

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
