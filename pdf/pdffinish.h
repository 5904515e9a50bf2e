#pragma once
// The second pass over the PDFs that cairo drew, with qpdf: joins the drawn parts, puts each
// picture's stored JPEG bytes in place of its placeholders (once, however often it is shown;
// arithmetic-coded data converted to Huffman coding, see huffmanjpeg.h), adds the outline and what
// cairo 1.16 cannot write soundly (the contents entries' links, the decode arrays of Adobe CMYK
// pictures) and writes the final file.
#include "pdf/pdfrender.h"

#include <QString>
#include <functional>

namespace qorlith::pdf {

// Receives the final file's bytes in order; returning false stops the pass.
using SinkFn = std::function<bool(QByteArrayView)>;

// A bookmark: a section's title (UTF-8) and its first page, counted from 0.
struct OutlineItem {
    QByteArray title;
    int page = 0;
};

// `parts` are the drawn PDFs in page order; link and outline pages count across all of them.
// Once the whole file has gone to `sink`, `commit` is called (it syncs and keeps the file).
// False when the pass failed, was stopped or `commit` failed; `error` then says why (empty when
// stopped or when the commit failed).
bool finishPdf(const QList<QByteArray>& parts, const DocumentModel& doc,
               const QList<LinkArea>& links, const QList<OutlineItem>& outline, const SinkFn& sink,
               const std::function<bool()>& commit, QString* error);

} // namespace qorlith::pdf
