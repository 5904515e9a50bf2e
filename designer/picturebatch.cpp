/*
 * Converts picture files on a private thread pool, hands the results back in file order and shows
 * how far an addition has come. take() both feeds the pool a bounded number of files and waits for
 * the one asked for, while each worker fills its own result slot under a mutex and wakes the
 * waiter. Between waits it calls back into the caller, which is where an AddProgress can let
 * events run and learn of a cancel.
 */
#include "designer/picturebatch.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProgressDialog>
#include <QThread>
#include <QThreadPool>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <vector>

namespace qorlith::designer {

// The mutex guards results only. The list of files is not changed after the constructor, so
// workers read it without the lock; started and ahead are used by the taking thread alone.
struct PictureBatch::State {
    QStringList files;
    std::vector<std::optional<TfrmPicture::Loaded>> results;
    int started = 0; // files handed to the pool
    int ahead = 0;   // how many files past the one taken may be under way
    std::mutex mutex;
    std::condition_variable ready;
    QThreadPool pool;
};

PictureBatch::PictureBatch(const QStringList& files, int workers)
    : state_(std::make_unique<State>()) {
    state_->files = files;
    state_->results.resize(std::size_t(files.size()));
    const int threads = workers > 0 ? workers : qMax(1, QThread::idealThreadCount());
    state_->pool.setMaxThreadCount(threads);
    state_->ahead = 2 * threads;
}

PictureBatch::~PictureBatch() {
    // Tasks hold a reference to the State, so it may go only after the last one has ended.
    // Clearing the queue first keeps that wait down to the files already being read.
    state_->pool.clear();
    state_->pool.waitForDone();
}

int PictureBatch::count() const {
    return int(state_->files.size());
}

TfrmPicture::Loaded PictureBatch::take(int index, const std::function<void()>& waiting) {
    State& s = *state_;
    // With 4 threads ahead is 8, so take(0) starts files 0 to 8 and take(1) adds file 9. The bound
    // keeps a long list from being held in memory all at once.
    const int last = qMin(int(s.files.size()), index + 1 + s.ahead);
    for (; s.started < last; ++s.started) {
        s.pool.start([&s, k = s.started] {
            TfrmPicture::Loaded loaded = TfrmPicture::readPictureFile(s.files.at(k));
            loaded.imported.jpeg.clear(); // the picture holds the bytes
            // Locked only for the store: reading and converting run outside the lock, or the
            // workers would go one at a time.
            const std::lock_guard lock(s.mutex);
            s.results[std::size_t(k)] = std::move(loaded);
            s.ready.notify_all();
        });
    }
    std::unique_lock lock(s.mutex);
    // The reference stays valid while the lock is released below, because results gets its full
    // size in the constructor and is not resized later.
    std::optional<TfrmPicture::Loaded>& slot = s.results[std::size_t(index)];
    // A wake-up may be for another file, so the slot itself is checked each time.
    while (!slot) {
        if (s.ready.wait_for(lock, std::chrono::milliseconds(50)) == std::cv_status::timeout &&
            !slot && waiting) {
            // The callback may run events for a while; workers must be able to store their results
            // meanwhile.
            lock.unlock();
            waiting();
            lock.lock();
        }
    }
    TfrmPicture::Loaded loaded = std::move(*slot);
    // The slot is empty again and its file is not started anew, so a second take() of the same
    // index would find nothing to wait for.
    slot.reset();
    return loaded;
}

namespace {

constexpr qint64 kShowAfterMs = 500;

class ProgressBox final : public AddProgress {
public:
    ProgressBox(QWidget* parent, std::function<qint64()> clockMs)
        : parent_(parent), clock_(std::move(clockMs)) {
        if (!clock_) {
            timer_.start();
            clock_ = [this] { return timer_.elapsed(); };
        }
        start_ = clock_();
    }

    bool update(int done, int total) override {
        done_ = done;
        total_ = total;
        if (dialog_) {
            dialog_->setMaximum(total);
            dialog_->setValue(done);
            dialog_->setLabelText(label());
        }
        return pump();
    }

    bool waiting() override { return pump(); }

private:
    QString label() const { return QStringLiteral("%1 из %2").arg(done_).arg(total_); }

    // Shows the box once the addition has lasted, and lets events run.
    bool pump() {
        // Strictly more than the limit: with a start at 1000 ms the box shows from 1501 ms on. A
        // short addition ends without one.
        if (!dialog_ && clock_() - start_ > kShowAfterMs)
            show();
        // Once the box is up, input must run for its cancel button to work, and its modality keeps
        // the other windows out of reach. Before that, input is held back so that the user cannot
        // edit the document in the middle of an addition.
        if (dialog_)
            QCoreApplication::processEvents();
        else
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        return !(dialog_ && dialog_->wasCanceled());
    }

    void show() {
        dialog_ = std::make_unique<QProgressDialog>(label(), QStringLiteral("Отмена"), 0, total_,
                                                    parent_);
        dialog_->setObjectName(QStringLiteral("AddPicturesProgress"));
        dialog_->setWindowTitle(QStringLiteral("Добавление картинок"));
        dialog_->setWindowModality(Qt::ApplicationModal);
        // Otherwise the dialog would reset and hide itself as soon as the value reaches the
        // maximum; it is to stay until this object is destroyed.
        dialog_->setAutoClose(false);
        dialog_->setAutoReset(false);
        dialog_->setMinimumDuration(0);
        dialog_->setValue(done_);
        dialog_->show();
    }

    QWidget* parent_;
    std::function<qint64()> clock_;
    QElapsedTimer timer_;
    qint64 start_ = 0;
    int done_ = 0;
    int total_ = 0;
    std::unique_ptr<QProgressDialog> dialog_;
};

AddProgressMaker& progressMaker() {
    static AddProgressMaker maker;
    return maker;
}

} // namespace

std::unique_ptr<AddProgress> progressBox(QWidget* parent, std::function<qint64()> clockMs) {
    return std::make_unique<ProgressBox>(parent, std::move(clockMs));
}

std::unique_ptr<AddProgress> makeAddProgress(QWidget* parent) {
    return progressMaker() ? progressMaker()(parent) : progressBox(parent);
}

void setAddProgressMaker(AddProgressMaker maker) {
    progressMaker() = std::move(maker);
}

} // namespace qorlith::designer
