#include "viewer/presentation/presentationscreens.h"

#include "ui/picturedecode.h"

#include <QPromise>
#include <algorithm>
#include <mutex>

namespace qorlith {

ScreenPrefetcher::ScreenPrefetcher(const DocumentModel& doc, const QString& title, QSize size,
                                   qreal ratio)
    : shown_(std::make_shared<std::atomic<int>>(0)) {
    pool_.setMaxThreadCount(1);
    pool_.setExpiryTimeout(-1); // one thread for the layouter's whole life
    // Made, and used from here on, on the worker thread only: one thread per layouter.
    std::shared_ptr<ScreenRenderer> renderer;
    pool_.start([&renderer, &doc, &title, size, ratio] {
        renderer = std::make_shared<ScreenRenderer>(doc, title, size, ratio);
        renderer->plan();
    });
    pool_.waitForDone();
    renderer_ = std::move(renderer);
    plan_ = renderer_->plan(); // a copy, for this thread; the worker is idle
}

ScreenPrefetcher::~ScreenPrefetcher() {
    shown_->store(-10); // nothing queued is wanted any more
    pool_.waitForDone();
}

namespace {

// A screen's draft while its pictures are decoded, each drawn onto it as it comes; the last one
// hands the whole screen over.
struct Completion {
    std::mutex mutex;
    PreparedScreen screen;
    int left = 0;
    bool dropped = false; // a picture skipped: the screen is no longer wanted
};

bool wanted(const std::atomic<int>& shown, int number) {
    return qAbs(shown.load() - number) <= 1;
}

void decodePictures(const std::shared_ptr<QPromise<PreparedScreen>>& promise,
                    const std::shared_ptr<const std::atomic<int>>& shown, int number,
                    PreparedScreen draft, const QList<ScreenPicture>& pictures) {
    auto completion = std::make_shared<Completion>();
    completion->screen = std::move(draft);
    completion->left = int(pictures.size());
    for (const ScreenPicture& place : pictures) {
        startPictureDecode([promise, shown, number, completion, place] {
            const bool still = wanted(*shown, number);
            const QImage pixels = still ? decodeForPlace(place) : QImage();
            const std::lock_guard lock(completion->mutex);
            if (still)
                drawScreenPicture(completion->screen.image, place, pixels);
            completion->dropped = completion->dropped || !still;
            if (--completion->left > 0)
                return;
            if (!completion->dropped) {
                completion->screen.complete = true;
                promise->addResult(std::move(completion->screen));
            }
            promise->finish();
        });
    }
}

} // namespace

void ScreenPrefetcher::prepare(int number) {
    if (number < 0 || number >= plan_.count() || screens_.count(number))
        return;
    auto promise = std::make_shared<QPromise<PreparedScreen>>();
    Entry& entry = screens_[number];
    entry.future = promise->future();
    entry.watcher = std::make_unique<QFutureWatcher<PreparedScreen>>();
    connect(entry.watcher.get(), &QFutureWatcherBase::resultReadyAt, this,
            [this, number] { emit updated(number); });
    connect(entry.watcher.get(), &QFutureWatcherBase::finished, this,
            [this, number] { ended(number); });
    entry.watcher->setFuture(entry.future);
    promise->start();
    pool_.start([promise, renderer = renderer_, shown = shown_, number] {
        // A screen no longer next to the one shown is left unmade.
        if (!wanted(*shown, number)) {
            promise->finish();
            return;
        }
        QList<ScreenPicture> pictures;
        PreparedScreen draft = renderer->draft(number, pictures);
        promise->addResult(draft);
        if (pictures.isEmpty())
            promise->finish();
        else
            decodePictures(promise, shown, number, std::move(draft), pictures);
    });
}

void ScreenPrefetcher::ended(int number) {
    const auto found = screens_.find(number);
    if (found == screens_.end() || screen(number).complete)
        return;
    // Left unmade while another screen was shown: made again if it is the one shown now. The
    // watcher telling so goes once it has told.
    found->second.watcher.release()->deleteLater();
    screens_.erase(found);
    if (shown_->load() == number)
        prepare(number);
}

PreparedScreen ScreenPrefetcher::show(int number) {
    shown_->store(number);
    for (auto it = screens_.begin(); it != screens_.end();) {
        if (qAbs(it->first - number) > 1)
            it = screens_.erase(it);
        else
            ++it;
    }
    prepare(number);
    return screen(number);
}

PreparedScreen ScreenPrefetcher::screen(int number) const {
    const auto found = screens_.find(number);
    if (found == screens_.end())
        return {};
    const QFuture<PreparedScreen>& future = found->second.future;
    const int made = future.resultCount();
    return made > 0 ? future.resultAt(made - 1) : PreparedScreen();
}

void ScreenPrefetcher::prepareAround(int number) {
    if (shown_->load() != number)
        return; // another screen is shown by now
    prepare(number + 1);
    prepare(number - 1);
}

bool ScreenPrefetcher::isPrepared(int number) const {
    return screen(number).complete;
}

bool ScreenPrefetcher::waitForWorker(int timeoutMs) {
    return handleEventsUntil(
        [this] {
            return pool_.waitForDone(0) && pictureDecodesInFlight() == 0 &&
                   std::all_of(screens_.cbegin(), screens_.cend(),
                               [](const auto& entry) { return entry.second.future.isFinished(); });
        },
        timeoutMs);
}

PreparedScreen ScreenPrefetcher::showComplete(int number, int timeoutMs) {
    show(number);
    handleEventsUntil([this, number] { return isPrepared(number); }, timeoutMs);
    return screen(number);
}

} // namespace qorlith
