#pragma once
// The font of both programs' windows.
#include <QFont>

namespace qorlith {

// The font family of both programs' windows, "MS Sans Serif", falling back to the metric-compatible
// Liberation Sans where it is missing rather than to the wider font fontconfig would pick.
QFont uiFont();

} // namespace qorlith
