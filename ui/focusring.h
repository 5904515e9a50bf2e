#pragma once
// The keyboard focus mark both programs draw.
#include "ui/contrast.h"

class QPainter;
class QRect;

namespace qorlith {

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
