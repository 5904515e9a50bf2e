#pragma once
// The keyboard focus mark both programs draw, and the contrast measure it is built on.
#include <QColor>

class QPainter;
class QRect;

namespace qorlith {

// The relative luminance of a colour (0 for black to 1 for white) and the contrast ratio of two
// colours (1 to 21), as the accessibility guidelines define them.
double relativeLuminance(const QColor& colour);
double contrastRatio(const QColor& a, const QColor& b);

// The width of each of the focus mark's two rings and of the whole mark, in device-independent
// pixels (so in more device pixels on a high-resolution screen).
constexpr int kFocusRingWidth = 2;
constexpr int kFocusMarkWidth = 2 * kFocusRingWidth;

// Paints a focus mark along the inside of `outer`: next to what it surrounds a ring in black or
// white, whichever stands out more from `inside` (the colour it surrounds), and around that a ring
// in the other one. One of the two always stands out from the neighbours, photographs included,
// and the two stand out from each other.
void paintFocusRing(QPainter& painter, const QRect& outer, const QColor& inside);

} // namespace qorlith
