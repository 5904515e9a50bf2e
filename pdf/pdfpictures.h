#pragma once
// The document's pictures in the final PDF: each written once, as one object holding its stored
// JPEG bytes, in place of all the placeholders that stand for it in the drawn parts. Those the
// pages will show are written before the parts are copied (while they are still being drawn), so
// that reading and writing the pictures' bytes goes on beside the drawing.
#include "core/coreUnit.h"
#include "pdf/pdfoutput.h"

#include <QList>
#include <map>
#include <utility>

namespace qorlith::pdf {

class Pictures {
public:
    Pictures(const DocumentModel& doc, PdfOutput& out) : doc_(doc), out_(out) {}
    // The object standing for picture `slot`, and whether it is new (not yet written).
    std::pair<int, bool> number(int slot);
    // Writes picture `slot` as object `id`; `keys` are the image dictionary's entries but its
    // length and filter (and decode array, which this sets where needed).
    void write(int id, int slot, const QByteArray& keys);
    // Writes picture `slot`, which the pages show (see drawnAsPicture), with the dictionary
    // entries its placeholder gets when drawn; once, however often it is asked for.
    void writeAhead(int slot);

private:
    const DocumentModel& doc_;
    PdfOutput& out_;
    std::map<int, int> ids_;
};

// The image dictionary's entries but its length and filter, as the drawing gives them to a
// placeholder of picture `facts`: "/Key value " each.
QByteArray imageKeys(const JpegFacts& facts);

} // namespace qorlith::pdf
