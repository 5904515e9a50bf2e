#pragma once
// Draws a document onto A4 pages with cairo's PDF surface and Pango: a contents page, then one
// run of pages per section. Pictures go in as their stored JPEG bytes; nothing is decoded.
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

// Receives the PDF bytes in order; returning false stops the drawing.
using WriteFn = std::function<bool(QByteArrayView)>;

// `title` is the document's name: the contents page's heading and the PDF's title.
RenderResult renderDocument(const DocumentModel& doc, const QString& title, const WriteFn& write);

} // namespace qorlith::pdf
