#pragma once
// The screens of a presentation as pixels: laid out for the screen's size (screenlayout.h), their
// pictures decoded at the size shown, and drawn. The next and the previous screen are prepared on
// a worker thread while one is shown, so that a step only paints pixels already made.
#include "core/coreUnit.h"
#include "layout/screenlayout.h"

#include <QFuture>
#include <QImage>
#include <QRect>
#include <QThreadPool>
#include <atomic>
#include <map>
#include <memory>
#include <optional>

namespace qorlith {

struct PreparedScreen {
    int number = -1;
    QImage image;
    qsizetype section = -1; // -1 for a contents screen
    QStringList texts;      // what it shows, in order, for screen readers
    // The contents entries: where each can be clicked, and the section it leads to.
    QList<std::pair<QRect, qsizetype>> links;
};

// Lays out and draws the screens of its own copy of a document (sharing the pictures' bytes). Used
// by one thread at a time.
class ScreenMaker {
public:
    // `size` in device-independent pixels; screens are made at `ratio` device pixels to one.
    ScreenMaker(const DocumentModel& doc, const QString& title, QSize size, qreal ratio);
    // Lays the whole document out once, on first need.
    const layout::ScreenPlan& plan();
    PreparedScreen make(int number);

private:
    const QList<layout::Page>& pagesOf(qsizetype section);

    const DocumentModel doc_;
    const QByteArray title_;
    const QSize size_; // in device pixels
    const qreal ratio_;
    const int top_; // where the page starts on the screen, in device pixels
    layout::PageLayouter layouter_;
    layout::ScreenPlan plan_;
    bool planned_ = false;
    std::optional<qsizetype> pagesOf_; // whose pages `pages_` holds: a section, -1 for the contents
    QList<layout::Page> pages_;
};

// Hands out screens, each prepared ahead where it could be. Memory: at most the shown screen and
// its two neighbours.
class ScreenPreparer {
public:
    ScreenPreparer(const DocumentModel& doc, const QString& title, QSize size, qreal ratio = 1);
    ~ScreenPreparer(); // waits for the worker
    ScreenPreparer(const ScreenPreparer&) = delete;
    ScreenPreparer& operator=(const ScreenPreparer&) = delete;

    const layout::ScreenPlan& plan() const { return plan_; }
    // Screen `number`, made now unless it was prepared; any other screen but its neighbours is
    // forgotten.
    PreparedScreen show(int number);
    // Has the neighbours of screen `number` prepared on the worker.
    void prepareAround(int number);
    // Whether the screen is made and waiting.
    bool isPrepared(int number) const;
    // Waits until the worker has nothing more to do (for tests and benchmarks).
    void waitForWorker();

private:
    void prepare(int number);

    QThreadPool pool_;
    std::shared_ptr<ScreenMaker> maker_;
    std::shared_ptr<std::atomic<int>> shown_;
    layout::ScreenPlan plan_;
    std::map<int, QFuture<PreparedScreen>> screens_;
};

} // namespace qorlith
