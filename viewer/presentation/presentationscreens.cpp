#include "viewer/presentation/presentationscreens.h"

#include "ui/fittedpicture.h"

#include <QPromise>

namespace qorlith {

ScreenMaker::ScreenMaker(const DocumentModel& doc, const QString& title, QSize size, qreal ratio)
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

const layout::ScreenPlan& ScreenMaker::plan() {
    if (!planned_) {
        plan_ = layout::ScreenPlan(layouter_, title_);
        planned_ = true;
        pagesOf_.reset(); // the plan's layouts replaced the pages kept
    }
    return plan_;
}

const QList<layout::Page>& ScreenMaker::pagesOf(qsizetype section) {
    if (pagesOf_ != section) {
        pages_ = section < 0 ? layouter_.contents(title_) : layouter_.section(section);
        pagesOf_ = section;
    }
    return pages_;
}

PreparedScreen ScreenMaker::make(int number) {
    PreparedScreen screen;
    screen.number = number;
    const layout::ScreenSource source = plan().source(number);
    screen.section = source.section;
    const QList<layout::Page>& pages = pagesOf(source.section);
    if (source.page < 0 || source.page >= pages.size())
        return screen;
    const layout::Page& page = pages[source.page];
    screen.texts = layout::pageTexts(layouter_, page);
    for (const layout::PageBox& box : page.boxes) {
        if (box.kind == layout::BoxKind::ContentsEntry && box.firstLine == 0) {
            const layout::PixelRect r = layout::pixelRect(box.rect);
            screen.links.append({QRect(r.x, r.y + top_, r.width, r.height), box.index});
        }
    }
    screen.image = QImage(size_, QImage::Format_RGB32);
    if (screen.image.isNull())
        return screen;
    // Each picture decoded at the size it is shown, kept until the screen is drawn.
    QList<QImage> pictures;
    const auto picturePixels = [&](const layout::PageBox& box) -> layout::Pixels {
        if (box.slot < 0 || box.slot >= doc_.Pictures.size())
            return {};
        const layout::PixelRect r = layout::pixelRect(box.rect);
        QImage image = renderPicture(doc_.Pictures[box.slot], QSize(r.width, r.height));
        if (image.isNull() || image.format() != QImage::Format_RGB32)
            return {};
        pictures.append(image);
        QImage& kept = pictures.last();
        return {kept.bits(), kept.width(), kept.height(), kept.bytesPerLine()};
    };
    screen.image.setDevicePixelRatio(ratio_);
    layout::drawScreen({screen.image.bits(), screen.image.width(), screen.image.height(),
                        screen.image.bytesPerLine()},
                       layouter_, page, picturePixels, top_);
    return screen;
}

ScreenPreparer::ScreenPreparer(const DocumentModel& doc, const QString& title, QSize size,
                               qreal ratio)
    : shown_(std::make_shared<std::atomic<int>>(0)) {
    pool_.setMaxThreadCount(1);
    pool_.setExpiryTimeout(-1); // one thread for the layouter's whole life
    // Made, and used from here on, on the worker thread only: one thread per layouter.
    std::shared_ptr<ScreenMaker> maker;
    pool_.start([&maker, &doc, &title, size, ratio] {
        maker = std::make_shared<ScreenMaker>(doc, title, size, ratio);
        maker->plan();
    });
    pool_.waitForDone();
    maker_ = std::move(maker);
    plan_ = maker_->plan(); // a copy, for this thread; the worker is idle
}

ScreenPreparer::~ScreenPreparer() {
    shown_->store(-10); // nothing queued is wanted any more
    pool_.waitForDone();
}

void ScreenPreparer::prepare(int number) {
    if (number < 0 || number >= plan_.count() || screens_.count(number))
        return;
    auto promise = std::make_shared<QPromise<PreparedScreen>>();
    screens_[number] = promise->future();
    promise->start();
    pool_.start([promise, maker = maker_, shown = shown_, number] {
        // A screen no longer next to the one shown is left unmade.
        if (qAbs(shown->load() - number) <= 1)
            promise->addResult(maker->make(number));
        promise->finish();
    });
}

PreparedScreen ScreenPreparer::show(int number) {
    shown_->store(number);
    for (auto it = screens_.begin(); it != screens_.end();) {
        if (qAbs(it->first - number) > 1)
            it = screens_.erase(it);
        else
            ++it;
    }
    PreparedScreen screen;
    if (number >= 0 && number < plan_.count()) {
        for (int tries = 0; tries < 2 && screen.number < 0; ++tries) {
            prepare(number);
            QFuture<PreparedScreen> future = screens_[number];
            future.waitForFinished();
            if (future.resultCount() > 0)
                screen = future.result();
            else // left unmade while the screen shown was another
                screens_.erase(number);
        }
    }
    return screen;
}

void ScreenPreparer::prepareAround(int number) {
    if (shown_->load() != number)
        return; // another screen is shown by now
    prepare(number + 1);
    prepare(number - 1);
}

bool ScreenPreparer::isPrepared(int number) const {
    const auto found = screens_.find(number);
    return found != screens_.end() && found->second.isFinished() && found->second.resultCount() > 0;
}

void ScreenPreparer::waitForWorker() {
    pool_.waitForDone();
}

} // namespace qorlith
