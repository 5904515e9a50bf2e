#pragma once
// Draws a document onto A4 pages with cairo's PDF surface and Pango: a contents page, then one
// run of pages per section. Each picture goes in as a placeholder: a JPEG frame header of the
// picture's size and colours with a comment naming its slot, which the final pass (pdffinish.h)
// replaces by the stored bytes. So the pictures' data is neither decoded nor written twice.
#include "coreUnit.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <functional>

namespace qorlith::pdf {

// A clickable area of a contents entry, in PDF units (origin at the page's bottom left).
struct LinkArea {
    int page = 0;       // the contents page holding the entry, counted from 0
    int targetPage = 0; // the first page of the section, counted from 0
    double left = 0, bottom = 0, right = 0, top = 0;
};

struct RenderResult {
    bool ok = false;
    QList<LinkArea> links;
};

// The comment that opens a placeholder, followed by the slot number in decimal.
inline constexpr char kPlaceholderComment[] = "qorlith picture ";

// Receives the PDF bytes in order; returning false stops the drawing.
using WriteFn = std::function<bool(QByteArrayView)>;

// `title` is the document's name: the contents page's heading and the PDF's title.
RenderResult renderDocument(const DocumentModel& doc, const QString& title, const WriteFn& write);

} // namespace qorlith::pdf
