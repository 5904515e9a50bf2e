/*
 * Draws widgets until a drawing starts no further picture decode, and holds decodes back on
 * request. grabDecoded compares the count of started decodes around each drawing, while
 * HeldDecodes switches the hold on and off, if asked also from a timer thread that release() stops
 * and joins before freeing what it uses.
 */
#include "tests/support/decodedgrab.h"

#include "ui/picturedecode.h"

#include <QPixmap>
#include <QWidget>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace qorlith::test {

QImage grabDecoded(QWidget* widget) {
    // Decodes already on their way (asked for by an earlier painting) are awaited first.
    if (!waitForPictureDecodes())
        return {};
    for (int round = 0; round < 20; ++round) {
        // Taken before the grab, so that a decode this very drawing asks for raises the count and
        // forces another round.
        const quint64 before = pictureDecodesStarted();
        const QImage drawn = widget->grab().toImage();
        if (!waitForPictureDecodes())
            return {};
        if (pictureDecodesStarted() == before)
            return drawn;
    }
    return {};
}

struct HeldDecodes::Watchdog {
    std::mutex mutex;
    std::condition_variable stop;
    bool stopped = false;
    std::thread thread;
};

HeldDecodes::HeldDecodes(int releaseAfterMs) {
    holdPictureDecodes(true);
    if (releaseAfterMs < 0)
        return;
    watchdog_ = std::make_unique<Watchdog>();
    watchdog_->thread = std::thread([w = watchdog_.get(), releaseAfterMs] {
        std::unique_lock lock(w->mutex);
        // The predicate also catches a stop set before the wait began, when the notification would
        // be missed.
        if (!w->stop.wait_for(lock, std::chrono::milliseconds(releaseAfterMs),
                              [w] { return w->stopped; }))
            holdPictureDecodes(false);
    });
}

HeldDecodes::~HeldDecodes() {
    release();
}

void HeldDecodes::release() {
    holdPictureDecodes(false);
    if (!watchdog_)
        return;
    {
        const std::lock_guard lock(watchdog_->mutex);
        watchdog_->stopped = true;
    }
    watchdog_->stop.notify_all();
    watchdog_->thread.join();
    watchdog_.reset();
}

} // namespace qorlith::test
