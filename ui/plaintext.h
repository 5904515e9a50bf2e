#pragma once
// Texts Qt shows as they are, where it would otherwise read them as markup or placeholders.
#include <QString>

namespace qorlith {

// A tooltip that shows `text` as it is, even where it looks like markup.
QString plainToolTip(const QString& text);

// A window title showing `text` as it is (Qt would otherwise take "[*]" as a placeholder).
QString plainTitle(const QString& text);

} // namespace qorlith
