/*
 * Works out which stretch of content needs labels, remembers a bounded set of further rows and
 * spreads measuring over threads.
 */
#include "viewer/pages/rowwindow.h"

#include "viewer/pages/pagewidgets.h"

#include <QScrollBar>

#include <algorithm>
#include <thread>
#include <vector>

namespace qorlith {

namespace {

constexpr qsizetype kKeptRows = 32;
constexpr std::size_t kPartMinimum = 2000; // fewer rows are measured at once
constexpr std::size_t kMostParts = 8;

} // namespace

RowSpan rowSpanOf(const ScrollClient* client) {
    const int view = client->viewport()->height();
    const int top = client->verticalScrollBar()->value();
    // A view 400 high scrolled to 1000 gives 800 to 1600; near the top the span may start below
    // zero, which matches no extra rows.
    return {top - view / 2, top + view + view / 2};
}

void KeptRows::keep(int row) {
    // A row asked for again moves to the newest end, so the row dropped is the one unasked for
    // longest.
    rows_.removeOne(row);
    rows_.append(row);
    while (rows_.size() > kKeptRows)
        rows_.removeFirst();
}

void inParts(std::size_t count, const std::function<void(std::size_t, std::size_t)>& work) {
    // 5000 rows allow two parts at most: the caller takes 0 to 2500, one thread the rest. An
    // unknown core count, reported as 0, becomes one part.
    const std::size_t parts = std::clamp<std::size_t>(
        std::min<std::size_t>(std::thread::hardware_concurrency(), kMostParts), 1,
        std::max<std::size_t>(1, count / kPartMinimum));
    if (parts <= 1) {
        work(0, count);
        return;
    }
    std::vector<std::thread> threads;
    const std::size_t step = (count + parts - 1) / parts;
    for (std::size_t begin = step; begin < count; begin += step)
        threads.emplace_back(work, begin, std::min(count, begin + step));
    work(0, std::min(count, step));
    for (std::thread& thread : threads)
        thread.join();
}

} // namespace qorlith
