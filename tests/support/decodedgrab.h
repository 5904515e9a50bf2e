#pragma once
// Widgets grabbed as they look once the pictures they show are decoded (which happens off the
// user-interface thread, picturedecode.h).
#include <QImage>
#include <memory>

class QWidget;

namespace qorlith::test {

// Draws `widget` until a drawing asks for no more decodes, handling events while they run; the
// last drawing. A null image when the decodes do not end within the time a test may take.
QImage grabDecoded(QWidget* widget);

// Holds every picture decode back before it begins, until released or gone (so that a failing
// test does not leave them held). With `releaseAfterMs`, released by itself after that long, so
// that code which waits on the user-interface thread for a decode makes its test fail rather
// than hang.
class HeldDecodes {
public:
    explicit HeldDecodes(int releaseAfterMs = -1);
    ~HeldDecodes();
    HeldDecodes(const HeldDecodes&) = delete;
    HeldDecodes& operator=(const HeldDecodes&) = delete;
    void release();

private:
    struct Watchdog;
    std::unique_ptr<Watchdog> watchdog_;
};

} // namespace qorlith::test
