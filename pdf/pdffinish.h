#pragma once
// The second pass over the PDFs that cairo drew: writes the final file straight to its sink, one
// drawn part after the other (each read in place with PartReader, its pages and what they use
// copied with new object numbers, then let go), puts each picture's stored JPEG bytes in place of
// its placeholders (once, however often it is shown; arithmetic-coded data converted to Huffman
// coding, see huffmanjpeg.h), adds the outline and what cairo 1.16 cannot write soundly (the
// contents entries' links, the decode arrays of Adobe CMYK pictures), then the page tree and the
// cross-reference table. Memory follows one part, not the whole file.
#include "pdf/pdfoutput.h"
#include "pdf/pdfrender.h"

#include <QString>
#include <functional>

namespace qorlith::pdf {

// A bookmark: a section's title (UTF-8) and its first page, counted from 0.
struct OutlineItem {
    QByteArray title;
    int page = 0;
};

// `parts` are the drawn PDFs in page order, `pages` pages in all; each is let go once copied.
// Link and outline pages count across all of them. Once the whole file has gone to `sink`,
// `commit` is called (it syncs and keeps the file). False when the pass failed, was stopped or
// `commit` failed; `error` then says why (empty when stopped or when the commit failed).
bool finishPdf(QList<QByteArray>& parts, int pages, const DocumentModel& doc,
               const QList<LinkArea>& links, const QList<OutlineItem>& outline, const SinkFn& sink,
               const std::function<bool()>& commit, QString* error);

} // namespace qorlith::pdf
