#pragma once
// The icons of the picture dialog's and the item list's turn commands: a curved arrow turning to
// the left or to the right, drawn in code at any size in the palette's button text colour, so it
// stands out on light and dark themes alike.
#include <QIcon>

namespace qorlith {

// A quarter turn to the left (anticlockwise) or, with `clockwise`, to the right.
QIcon turnIcon(bool clockwise);

} // namespace qorlith
