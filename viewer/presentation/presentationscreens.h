#pragma once
// The screens of a presentation as pixels: laid out for the screen's size (screenlayout.h), their
// pictures decoded at the size shown, and drawn. The next and the previous screen are prepared
// while one is shown, so that a step only paints pixels already made. Nothing waits for them: a
// screen is laid out and its texts drawn on a worker thread, its pictures decoded on the shared
// decode threads (picturedecode.h), and it is handed over in those two stages as they are done.
#include "core/coreUnit.h"
#include "layout/screenlayout.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QImage>
#include <QObject>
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
    // Whether its pictures are drawn; until then their places are left the page's white.
    bool complete = false;
};

// A picture still to be drawn onto its screen: what to decode, and its place on the screen's
// image in device pixels.
struct ScreenPicture {
    Picture picture;
    layout::Rect rect;
};

// The picture decoded at its place's size, on the calling thread.
QImage decodeForPlace(const ScreenPicture& place);
// Draws `pixels`, the picture decoded at its place's size, into its place on `screen`; the
// framed box when there are none.
void drawScreenPicture(QImage& screen, const ScreenPicture& place, const QImage& pixels);

// Lays out and draws one screen at a time of its own copy of a document (sharing the pictures'
// bytes), on the thread that asks. Used by one thread at a time.
class ScreenRenderer {
public:
    // `size` in device-independent pixels; screens are made at `ratio` device pixels to one.
    ScreenRenderer(const DocumentModel& doc, const QString& title, QSize size, qreal ratio);
    // Lays the whole document out once, on first need.
    const layout::ScreenPlan& plan();
    // Screen `number` drawn without decoding anything: its texts, its pictures' places left
    // white. `pictures` gets the pictures still to be drawn; with none the screen is complete.
    PreparedScreen draft(int number, QList<ScreenPicture>& pictures);
    // The whole screen, its pictures decoded on the calling thread.
    PreparedScreen make(int number);

private:
    const QList<layout::Page>& pagesOf(qsizetype section);
    // The page's contents entries: where each can be clicked on the screen, and its section.
    QList<std::pair<QRect, qsizetype>> links(const layout::Page& page) const;
    // Draws the page's texts onto the screen's image and gives its pictures still to be drawn;
    // a picture with nothing to decode gets its framed box at once.
    void drawTexts(PreparedScreen& screen, const layout::Page& page,
                   QList<ScreenPicture>& pictures) const;

    const DocumentModel doc_;
    const QByteArray title_;
    const QSize size_; // in device pixels
    const qreal ratio_;
    const int top_; // where the page starts on the screen, in device pixels
    layout::PageLayouter layouter_;
    std::optional<layout::ScreenPlan> plan_; // once the whole document is laid out
    std::optional<qsizetype> pagesOf_; // whose pages `pages_` holds: a section, -1 for the contents
    QList<layout::Page> pages_;
};

// Hands out screens, each prepared ahead where it could be, without ever waiting for one: a
// ScreenRenderer lays them out and draws their texts on a worker thread of its own, their pictures
// are decoded on the shared decode threads. Memory: at most the shown screen and its two
// neighbours.
class ScreenPrefetcher : public QObject {
    Q_OBJECT
public:
    ScreenPrefetcher(const DocumentModel& doc, const QString& title, QSize size, qreal ratio = 1);
    ~ScreenPrefetcher() override; // waits for the worker's layout, never for a decode
    ScreenPrefetcher(const ScreenPrefetcher&) = delete;
    ScreenPrefetcher& operator=(const ScreenPrefetcher&) = delete;

    const layout::ScreenPlan& plan() const { return plan_; }
    // Screen `number` as far as it is made, its making started unless it is on its way: complete,
    // a draft whose pictures are still being decoded, or nothing yet (number -1); `updated` tells
    // when more of it comes. Any other screen but its neighbours is forgotten.
    PreparedScreen show(int number);
    // What is made of screen `number` so far.
    PreparedScreen screen(int number) const;
    // Has the neighbours of screen `number` prepared.
    void prepareAround(int number);
    // Whether the screen is made whole and waiting.
    bool isPrepared(int number) const;
    // For tests, benchmarks and tools: handles events until nothing is being prepared and what
    // was made is handed over; false when that takes longer than `timeoutMs`.
    bool waitForWorker(int timeoutMs = 30000);
    // For tests and tools: show(number), handling events until the screen is whole.
    PreparedScreen showComplete(int number, int timeoutMs = 30000);

signals:
    // More of screen `number` is made: its draft, or the whole of it.
    void updated(int number);

private:
    struct Entry {
        QFuture<PreparedScreen> future; // its draft, then (with pictures) the whole screen
        std::unique_ptr<QFutureWatcher<PreparedScreen>> watcher;
    };
    void prepare(int number);
    void ended(int number);

    QThreadPool pool_;
    std::shared_ptr<ScreenRenderer> renderer_;
    std::shared_ptr<std::atomic<int>> shown_;
    layout::ScreenPlan plan_;
    std::map<int, Entry> screens_;
};

} // namespace qorlith
