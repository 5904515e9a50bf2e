/*
 * Decodes pictures on a small shared thread pool and hands the pixels back through a future
 * watcher. Each new request in pixels() takes a fresh generation number, publishes it in a counter
 * shared with the workers and queues a job holding its own copies of all it needs. The job renders
 * only if its number is still current, and arrived() then stores the image and emits ready(). The
 * counters and the hold gate let tests delay decodes and wait for them.
 */
#include "ui/picturedecode.h"

#include "ui/upright.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPromise>
#include <QThread>
#include <QThreadPool>
#include <condition_variable>
#include <mutex>

namespace qorlith {

namespace {

// The decode threads: a few for the whole program, so that several windows' pictures decode side
// by side without taking every core.
class DecodePool : public QThreadPool {
public:
    // Half the cores, kept within 2 to 4: 2 cores give 2 threads, 6 give 3 and 16 give 4.
    DecodePool() { setMaxThreadCount(qBound(2, QThread::idealThreadCount() / 2, 4)); }
};

Q_GLOBAL_STATIC(DecodePool, decodePool)

struct Hold {
    std::mutex mutex;
    std::condition_variable released;
    bool held = false;
};

Hold& hold() {
    static Hold h;
    return h;
}

std::atomic<quint64> started{0};
std::atomic<int> inFlight{0};

void waitWhileHeld() {
    Hold& h = hold();
    std::unique_lock lock(h.mutex);
    h.released.wait(lock, [&h] { return !h.held; });
}

} // namespace

void startPictureDecode(std::function<void()> work) {
    ++started;
    // Counted before queuing, so a waiter cannot read zero while a job is still in the queue.
    ++inFlight;
    decodePool()->start([work = std::move(work)] {
        waitWhileHeld();
        work();
        --inFlight;
    });
}

void holdPictureDecodes(bool held) {
    Hold& h = hold();
    {
        // Changing the flag under the mutex keeps a worker from missing the wake-up between its
        // check and its sleep.
        const std::lock_guard lock(h.mutex);
        h.held = held;
    }
    h.released.notify_all();
}

quint64 pictureDecodesStarted() {
    return started.load();
}

int pictureDecodesInFlight() {
    return inFlight.load();
}

bool handleEventsUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        // Results are handed over through events: none is left once two rounds of events find
        // `done`.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (done()) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            if (done())
                return true;
        }
        if (timer.elapsed() > timeoutMs)
            return false;
        QThread::usleep(200);
    }
}

bool waitForPictureDecodes(int timeoutMs) {
    return handleEventsUntil([] { return inFlight.load() == 0; }, timeoutMs);
}

// ---- PictureDecode ----

PictureDecode::PictureDecode(QObject* parent)
    : QObject(parent), wanted_(std::make_shared<std::atomic<quint64>>(0)) {
    connect(&watcher_, &QFutureWatcherBase::finished, this, &PictureDecode::arrived);
}

PictureDecode::~PictureDecode() {
    wanted_->store(~quint64(0)); // nothing queued is wanted any more
}

const QImage& PictureDecode::pixels(const Picture& picture, QSize size) {
    static const QImage none;
    const bool same = picture.sameAs(picture_);
    if (!same) {
        reset();
        picture_ = picture;
    } else if (size == size_ && (pending_ || done_)) {
        return done_ && imageFor_ == size_ ? image_ : none;
    }
    size_ = size;
    done_ = false;
    pending_ = true;
    wanted_->store(++generation_);
    auto promise = std::make_shared<QPromise<QImage>>();
    watcher_.setFuture(promise->future()); // no longer hears of the decode it watched before
    promise->start();
    startPictureDecode(
        [promise, picture = picture_, size, wanted = wanted_, generation = generation_] {
            // If request 3 is still queued when request 4 is made, the counter reads 4 and job 3
            // skips the rendering. It still finishes its promise, without a result.
            if (wanted->load() == generation)
                promise->addResult(renderPicture(picture, size));
            promise->finish();
        });
    return none;
}

void PictureDecode::reset() {
    wanted_->store(++generation_);
    // The empty future may itself report as finished; arrived() ignores that because it has no
    // result.
    watcher_.setFuture(QFuture<QImage>());
    picture_ = Picture();
    size_ = imageFor_ = QSize();
    image_ = QImage();
    pending_ = done_ = false;
}

void PictureDecode::arrived() {
    const QFuture<QImage> future = watcher_.future();
    if (!pending_ || future.resultCount() == 0)
        return; // skipped, or no longer wanted
    pending_ = false;
    done_ = true;
    // A null image is stored as well, and done_ then stops pixels() from decoding it again at this
    // size.
    image_ = future.result();
    imageFor_ = size_;
    emit ready();
}

} // namespace qorlith
