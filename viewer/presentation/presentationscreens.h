#pragma once
// The screens of a presentation as pixels: laid out for the screen's size (screenlayout.h), their
// pictures decoded at the size shown, and drawn. The next and the previous screen are prepared
// while one is shown, so that a step only paints pixels already made. Nothing waits for them: a
// screen is laid out and its texts drawn on a worker thread, its pictures decoded on the shared
// decode threads (picturedecode.h), and it is handed over in those two stages as they are done.
#include "ui/screenrender.h"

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
