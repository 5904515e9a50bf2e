#pragma once
// The second pass over the PDFs that cairo drew: writes the rest of the final file (after its
// header and the pictures written ahead, see pdfpictures.h) straight to its sink, one drawn part
// after the other (each read in place with PartReader, its pages and what they use copied with new
// object numbers, then let go), each placeholder a reference to its picture's one object (a
// picture not written ahead goes out when its placeholder is met; arithmetic-coded data converted
// to Huffman coding, see huffmanjpeg.h), adds the outline and what cairo 1.16 cannot write soundly
// (the contents entries' links, the decode arrays of Adobe CMYK pictures), then the page tree and
// the cross-reference table. Memory follows the drawn parts' bytes, not the whole file.
#include "pdf/pdfoutput.h"
#include "pdf/pdfpictures.h"
#include "pdf/pdfrender.h"

#include <QString>
#include <functional>

namespace qorlith::pdf {

// A bookmark: a section's title (UTF-8) and its first page, counted from 0.
struct OutlineItem {
    QByteArray title;
    int page = 0;
};

// Writes the file's header: the first of its bytes, before the pictures written ahead.
void startPdf(PdfOutput& out);

// `parts` are the drawn PDFs in page order, `pages` pages in all; each is let go once copied.
// Link and outline pages count across all of them. `out` has been started (startPdf); pictures
// not yet written go out as their placeholders are met. Once the whole file has gone to `out`'s
// sink, `commit` is called (it syncs and keeps the file). False when the pass failed, was stopped
// or `commit` failed; `error` then says why (empty when stopped or when the commit failed).
bool finishPdf(QList<QByteArray>& parts, int pages, const QList<LinkArea>& links,
               const QList<OutlineItem>& outline, PdfOutput& out, Pictures& pictures,
               const std::function<bool()>& commit, QString* error);

} // namespace qorlith::pdf
