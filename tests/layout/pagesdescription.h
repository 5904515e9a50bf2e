#pragma once
// Pages laid out, one line a box, for the message of a failed check.
#include "layout/pagelayout.h"

#include <QString>

namespace qorlith::test {

inline QString describe(const QList<layout::Page>& pages) {
    QString all;
    for (int p = 0; p < pages.size(); ++p)
        for (const layout::PageBox& b : pages[p].boxes)
            all += QStringLiteral("page %1 kind %2 item %3 lines %4-%5 y %6 h %7\n")
                       .arg(p)
                       .arg(int(b.kind))
                       .arg(b.index)
                       .arg(b.firstLine)
                       .arg(b.endLine)
                       .arg(b.rect.y)
                       .arg(b.rect.height);
    return all;
}

} // namespace qorlith::test
