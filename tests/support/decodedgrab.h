#pragma once
// Widgets grabbed as they look once the pictures they show are decoded (which happens off the
// user-interface thread, picturedecode.h).
#include <QImage>

class QWidget;

namespace qorlith::test {

// Draws `widget` until a drawing asks for no more decodes, handling events while they run; the
// last drawing. A null image when the decodes do not end within the time a test may take.
QImage grabDecoded(QWidget* widget);

// Holds every picture decode back before it begins, until released or gone (so that a failing
// test does not leave them held).
class HeldDecodes {
public:
    HeldDecodes();
    ~HeldDecodes();
    HeldDecodes(const HeldDecodes&) = delete;
    HeldDecodes& operator=(const HeldDecodes&) = delete;
    void release();
};

} // namespace qorlith::test
