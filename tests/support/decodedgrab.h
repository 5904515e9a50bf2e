#pragma once
// Widgets grabbed as they look once the pictures they show are decoded (which happens off the
// user-interface thread, picturedecode.h).
#include <QImage>

class QWidget;

namespace qorlith::test {

// Draws `widget` until a drawing asks for no more decodes, handling events while they run; the
// last drawing. A null image when the decodes do not end within the time a test may take.
QImage grabDecoded(QWidget* widget);

} // namespace qorlith::test
