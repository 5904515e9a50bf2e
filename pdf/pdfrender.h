#pragma once
// Draws a document's page layout (pagelayout.h: A4, a contents page, then one run of pages per
// section) with cairo's PDF surface and Pango. The sections are drawn in parts at the same time,
// each on a thread of its own and into a PDF of its own, which the final pass joins. Each picture
// goes in as a placeholder: a JPEG frame header of the picture's size and colours with a comment
// naming its slot, which the final pass (pdffinish.h) turns into a reference to the picture's one
// object holding the stored bytes (an arithmetic-coded picture's converted to Huffman coding). So
// the pictures' data is written once, and never decoded to pixels.
#include "core/coreUnit.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <functional>
#include <mutex>
#include <vector>

namespace qorlith::pdf {

// Whether a picture can go into a PDF, from the facts read with it: not empty, no stray bytes
// between its header's marker segments (a decoder skips them, a PDF reader need not), 8 bits per
// sample in 1, 3 or 4 components, decoding work within the budget (withinScanBudget), and, when
// arithmetic-coded, data that converts to Huffman coding (tried in full, nothing kept; see
// huffmanjpeg.h).
bool embeddable(const Picture& picture);

// Which of a document's pictures go into its PDF: those in use that are embeddable, each decided
// once, on first need, however many items and parts show it (the trial conversion of an
// arithmetic-coded picture takes as long as the conversion). The parts drawn at the same time
// share one.
class EmbeddablePictures {
public:
    explicit EmbeddablePictures(const DocumentModel& doc);
    bool operator()(int slot);

private:
    const DocumentModel& doc_;
    std::vector<std::once_flag> decided_;
    std::vector<char> embeddable_;
};

// Whether picture `slot` is drawn as itself, through its placeholder, rather than as the framed
// box: it is embeddable and within the size cairo's image surfaces take.
bool drawnAsPicture(const DocumentModel& doc, EmbeddablePictures& embeddable, int slot);

// The pictures the pages hold, each once, in the order they are first shown; those that are
// drawnAsPicture are shown as themselves.
QList<int> picturesOnPages(const DocumentModel& doc);

// The PDF version the parts are drawn in, which the final file declares.
inline constexpr char kPdfVersion[] = "1.4";

// A clickable area of a contents entry, in PDF units (origin at the page's bottom left).
struct LinkArea {
    int page = 0;          // the contents page holding the entry, counted from 0
    qsizetype section = 0; // the section it leads to
    int targetPage = 0;    // the first page of that section, counted from 0 (set once known)
    double left = 0, bottom = 0, right = 0, top = 0;
};

// A run of sections drawn together into a PDF of its own; the first run also draws the contents.
// The runs are drawn at the same time and joined by the final pass.
struct PartPlan {
    qsizetype first = 0, end = 0; // sections [first, end)
    bool contents = false;
};

// Splits the sections into at most `parts` runs of about equal drawing work, the contents
// counted with the first. There is always at least one run, and it draws the contents.
QList<PartPlan> planParts(const DocumentModel& doc, int parts);

struct RenderResult {
    bool ok = false;
    int pages = 0;
    QList<LinkArea> links;    // the contents entries, when the part drew the contents
    QList<int> sectionPages;  // the first page of each of the part's sections, from 0
    QList<QByteArray> titles; // each of the part's section titles, as UTF-8
};

// The comment that opens a placeholder, followed by the slot number in decimal.
inline constexpr char kPlaceholderComment[] = "qorlith picture ";

// Receives the PDF bytes in order; returning false stops the drawing.
using WriteFn = std::function<bool(QByteArrayView)>;

// Draws one run of sections. `title` is the document's name: the contents page's heading and the
// PDF's title. Pages are counted from the part's own first page.
RenderResult renderPart(const DocumentModel& doc, const QString& title, const PartPlan& plan,
                        EmbeddablePictures& embeddable, const WriteFn& write);

} // namespace qorlith::pdf
