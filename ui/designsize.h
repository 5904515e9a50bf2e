#pragma once
// Sizes as designed: the windows were laid out in pixels of a screen of known pixels per inch.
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

} // namespace qorlith
