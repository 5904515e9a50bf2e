#pragma once
// How far two colours stand apart to the eye, as the accessibility guidelines measure it.
#include <QColor>

class QFont;

namespace qorlith {

// The relative luminance of a colour (0 for black to 1 for white) and the contrast ratio of two
// colours (1 to 21).
double relativeLuminance(const QColor& colour);
double contrastRatio(const QColor& a, const QColor& b);

// Black or white, whichever stands out more from `background`.
QColor standOutTone(const QColor& background);

// A colour as it is painted: rounded to 8 bits a channel.
QColor asDrawn(const QColor& colour);

// `text` itself when it stands out from `background` by `least` : 1, otherwise `text` made lighter
// (on a dark background) or darker (on a light one) until it does; both measured as drawn.
QColor readableOn(const QColor& text, const QColor& background, double least = 4.5);

// As readableOn, but measured on text drawn in `font` at `pixelRatio` device pixels a unit:
// antialiasing leaves no pixel of small type fully in its colour, so the colour is moved on until
// the most contrasting pixel of a sample of full-height strokes stands out by `least`, wherever
// the sample lies between pixels. Remembered per colours and font; for the user-interface thread.
QColor readableAsDrawn(const QColor& text, const QColor& background, const QFont& font,
                       qreal pixelRatio = 1, double least = 4.5);

} // namespace qorlith
