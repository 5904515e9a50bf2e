#pragma once
// Where a picture is drawn in a control that shows it whole.
#include <QRect>
#include <QSize>

namespace qorlith {

// Where a picture of size `picture` is drawn in a control of size `control`: the largest size that
// fits with the proportions kept, enlarging small pictures as well as shrinking large ones,
// centred; integer arithmetic with fractions and remainders dropped. Empty when either size is.
QRect fitEnlarging(QSize picture, QSize control);

} // namespace qorlith
