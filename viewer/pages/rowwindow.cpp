#include "viewer/pages/rowwindow.h"

#include "viewer/pages/pagewidgets.h"

#include <QScrollBar>

namespace qorlith {

namespace {

constexpr qsizetype kKeptRows = 32;

} // namespace

RowSpan rowSpanOf(const ScrollClient* client) {
    const int view = client->viewport()->height();
    const int top = client->verticalScrollBar()->value();
    return {top - view / 2, top + view + view / 2};
}

void KeptRows::keep(int row) {
    rows_.removeOne(row);
    rows_.append(row);
    while (rows_.size() > kKeptRows)
        rows_.removeFirst();
}

} // namespace qorlith
