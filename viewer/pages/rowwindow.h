#pragma once
// What the pages share for making only the rows in and near the view: the span of content to
// make rows for, the mark of a found text kept for a row not made, and the rows kept made for
// assistive technology.
#include <QList>
#include <QRect>

#include <cstddef>
#include <functional>

namespace qorlith {

class ScrollClient;

// The span of content, in content coordinates, whose rows a page makes: the view and half of
// its height above and below it.
struct RowSpan {
    int top = 0;
    int bottom = 0; // exclusive
    bool holds(int rowTop, int rowHeight) const {
        return rowTop < bottom && rowTop + rowHeight > top;
    }
};
RowSpan rowSpanOf(const ScrollClient* client);

// The mark of a found text in one row (see TextLabel::setMark), or none.
struct RowMark {
    int row = -1;
    int offset = 0;
    int length = 0;
};

// The rows last asked for by assistive technology, kept made for it: a few, the newest last.
class KeptRows {
public:
    void keep(int row);
    bool holds(int row) const { return rows_.contains(row); }
    void clear() { rows_.clear(); }

private:
    QList<int> rows_;
};

// Runs `work(begin, end)` over [0, count) in at most min(cores, 8) parts, each on a thread of
// its own, and returns when all are done; a small count runs on the caller's thread. `work`
// measures text: each part makes its own fonts.
void inParts(std::size_t count, const std::function<void(std::size_t, std::size_t)>& work);

} // namespace qorlith
