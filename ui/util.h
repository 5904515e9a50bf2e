#pragma once
// Small helpers both programs share.
#include <QByteArray>
#include <QFont>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <cmath>

namespace qorlith {

// Rounds to the nearest integer, halves to the even neighbour.
inline int roundHalfEven(double v) {
    return int(std::nearbyint(v));
}

// Design sizes are pixels on a screen of `designDpi` pixels per inch; Qt lays out in
// device-independent pixels of 96 per inch.
inline int designPx(int size, int designDpi) {
    return roundHalfEven(size * 96.0 / designDpi);
}
inline int px120(int size) {
    return designPx(size, 120);
}

// The part of a path after its last separator (on Windows also after a drive colon); the whole
// path when it has none.
QString fileNamePart(const QString& path);

// Where a picture of size `picture` is drawn in a control of size `control`: the largest size that
// fits with the proportions kept, enlarging small pictures, centred; integer arithmetic with
// fractions and remainders dropped.
QRect fitPicture(QSize picture, QSize control);

// A tooltip that shows `text` as it is, even where it looks like markup.
QString plainToolTip(const QString& text);

// A window title showing `text` as it is (Qt would otherwise take "[*]" as a placeholder).
QString plainTitle(const QString& text);

// The font family of both programs' windows, "MS Sans Serif", falling back to the metric-compatible
// Liberation Sans where it is missing rather than to the wider font fontconfig would pick.
QFont uiFont();

// Document text (Windows-1251 bytes) as shown, and typed text as stored.
QString docToUi(const QByteArray& text);
QByteArray uiToDoc(const QString& text);

} // namespace qorlith
