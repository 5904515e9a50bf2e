#include "tests/support/decodedgrab.h"

#include "ui/picturedecode.h"

#include <QPixmap>
#include <QWidget>

namespace qorlith::test {

QImage grabDecoded(QWidget* widget) {
    // Decodes already on their way (asked for by an earlier painting) are awaited first.
    if (!waitForPictureDecodes())
        return {};
    for (int round = 0; round < 20; ++round) {
        const quint64 before = pictureDecodesStarted();
        const QImage drawn = widget->grab().toImage();
        if (!waitForPictureDecodes())
            return {};
        if (pictureDecodesStarted() == before)
            return drawn;
    }
    return {};
}

HeldDecodes::HeldDecodes() {
    holdPictureDecodes(true);
}

HeldDecodes::~HeldDecodes() {
    release();
}

void HeldDecodes::release() {
    holdPictureDecodes(false);
}

} // namespace qorlith::test
