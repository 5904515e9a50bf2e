#include "viewer/presentation/presentationscreens.h"

#include "ui/fittedpicture.h"
#include "ui/picturedecode.h"

#include <QPromise>
#include <algorithm>
#include <mutex>

namespace qorlith {

ScreenRenderer::ScreenRenderer(const DocumentModel& doc, const QString& title, QSize size,
                               qreal ratio)
    : doc_(doc), title_(layout::utf8ForPango(title)), size_((QSizeF(size) * ratio).toSize()),
      ratio_(ratio), top_(layout::screenArea(size_.width(), size_.height()).y),
      layouter_(doc_, layout::screenStyle(size_.width(), size_.height()),
                [this](const DocumentItem& item) -> layout::PictureShape {
                    const int slot = item.pictureRef;
                    if (slot < 0 || slot >= doc_.Pictures.size() || doc_.Pictures[slot].isEmpty())
                        return {};
                    const Picture& picture = doc_.Pictures[slot];
                    const QSize upright = picture.uprightSize();
                    return {slot, upright.width(), upright.height()};
                }) {}

const layout::ScreenPlan& ScreenRenderer::plan() {
    if (!plan_) {
        plan_ = layout::ScreenPlan(layouter_, title_);
        pagesOf_.reset(); // the plan's layouts replaced the pages kept
    }
    return *plan_;
}

const QList<layout::Page>& ScreenRenderer::pagesOf(qsizetype section) {
    if (pagesOf_ != section) {
        pages_ = section < 0 ? layouter_.contents(title_) : layouter_.section(section);
        pagesOf_ = section;
    }
    return pages_;
}

QList<std::pair<QRect, qsizetype>> ScreenRenderer::links(const layout::Page& page) const {
    QList<std::pair<QRect, qsizetype>> links;
    for (const layout::PageBox& box : page.boxes) {
        if (box.kind == layout::BoxKind::ContentsEntry && box.firstLine == 0) {
            const layout::PixelRect r = layout::pixelRect(box.rect);
            links.append({QRect(r.x, r.y + top_, r.width, r.height), box.index});
        }
    }
    return links;
}

void ScreenRenderer::drawTexts(PreparedScreen& screen, const layout::Page& page,
                               QList<ScreenPicture>& pictures) const {
    const std::optional<QList<layout::PageBox>> left =
        layout::drawScreen({screen.image.bits(), screen.image.width(), screen.image.height(),
                            screen.image.bytesPerLine()},
                           layouter_, page, top_);
    // Where cairo could not draw, the pictures are still decoded and drawn into their places.
    QList<layout::PageBox> places;
    if (left) {
        places = *left;
    } else {
        for (const layout::PageBox& box : page.boxes)
            if (box.kind == layout::BoxKind::Picture && box.slot >= 0)
                places.append(box);
    }
    for (const layout::PageBox& box : places) {
        const ScreenPicture place{doc_.Pictures.value(box.slot),
                                  {box.rect.x, box.rect.y + top_, box.rect.width, box.rect.height}};
        if (place.picture.isEmpty())
            drawScreenPicture(screen.image, place, QImage());
        else
            pictures.append(place);
    }
}

PreparedScreen ScreenRenderer::draft(int number, QList<ScreenPicture>& pictures) {
    pictures.clear();
    PreparedScreen screen;
    screen.number = number;
    screen.complete = true;
    const layout::ScreenSource source = plan().source(number);
    screen.section = source.section;
    const QList<layout::Page>& pages = pagesOf(source.section);
    if (source.page < 0 || source.page >= pages.size())
        return screen;
    const layout::Page& page = pages[source.page];
    screen.texts = layout::pageTexts(layouter_, page);
    screen.links = links(page);
    screen.image = QImage(size_, QImage::Format_RGB32);
    if (screen.image.isNull())
        return screen;
    screen.image.setDevicePixelRatio(ratio_);
    drawTexts(screen, page, pictures);
    screen.complete = pictures.isEmpty();
    return screen;
}

PreparedScreen ScreenRenderer::make(int number) {
    QList<ScreenPicture> pictures;
    PreparedScreen screen = draft(number, pictures);
    for (const ScreenPicture& place : pictures)
        drawScreenPicture(screen.image, place, decodeForPlace(place));
    screen.complete = true;
    return screen;
}

QImage decodeForPlace(const ScreenPicture& place) {
    const layout::PixelRect r = layout::pixelRect(place.rect);
    return renderPicture(place.picture, QSize(r.width, r.height));
}

void drawScreenPicture(QImage& screen, const ScreenPicture& place, const QImage& pixels) {
    const bool drawable = !pixels.isNull() && pixels.format() == QImage::Format_RGB32;
    layout::drawScreenPicture(
        {screen.bits(), screen.width(), screen.height(), screen.bytesPerLine()}, place.rect,
        drawable ? layout::Pixels{const_cast<uchar*>(pixels.constBits()), pixels.width(),
                                  pixels.height(), pixels.bytesPerLine()}
                 : layout::Pixels());
}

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
