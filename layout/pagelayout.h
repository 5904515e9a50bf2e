#pragma once
// Lays a document out on pages before anything is drawn: for a page size, margins and fonts, the
// boxes of every page, each an item (or some lines of a text) with its rectangle. The PDF export
// draws these boxes; a full-screen presentation can lay out for a screen's shape with sizes of its
// own. GUI-free: Pango sets the text, and the lines it sets are kept for drawing, so no text is
// measured twice.
//
// What belongs together stays on one page: a picture with its caption, and a header (a section's
// title too) with the start of the item after it. A picture with its caption taller than a page is
// scaled down to fit one. A text that does not fit goes on to the next page between two lines. A
// caption stands under its picture and ends at the picture's right edge.
#include "core/coreUnit.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

namespace qorlith::layout {

class TextSetter;

enum class Align { Left, Center, Right };

struct FontStyle {
    double size = 11; // in page units
    bool bold = false;
    Align align = Align::Left;
};

// The page and what is set on it, in page units (points for the PDF). The defaults are the PDF's:
// A4 portrait with 2 cm margins.
struct PageStyle {
    double width = 595.276;
    double height = 841.890;
    double margin = 56.693;
    double gap = 6; // before each item; half of it between a picture and its caption
    // A picture is never shown larger than this many units per pixel (150 dpi on paper).
    double unitsPerPixel = 72.0 / 150.0;
    QByteArray family = "Liberation Sans";
    FontStyle documentTitle{22, true, Align::Center};
    FontStyle contentsEntry{12, false, Align::Left};
    FontStyle sectionTitle{18, true, Align::Left};
    FontStyle header{14, true, Align::Center};
    FontStyle text{11, false, Align::Left};
    FontStyle caption{10, false, Align::Right};
    // Put after a section's title at the top of each further page of the section (UTF-8); none: the
    // title stands on the section's first page only.
    QByteArray continued;

    double textWidth() const { return width - 2 * margin; }
    double top() const { return margin; }
    double bottom() const { return height - margin; }
};

// From the page's top left, y going down.
struct Rect {
    double x = 0, y = 0, width = 0, height = 0;
    double right() const { return x + width; }
    double bottom() const { return y + height; }
};

enum class BoxKind { DocumentTitle, ContentsEntry, SectionTitle, Header, Text, Picture, Caption };

// One thing on a page. A text's box spans the text area's width (a caption's, from the text area's
// left to its picture's right edge) and the height of its lines.
struct PageBox {
    BoxKind kind = BoxKind::Text;
    // The item within its section (a picture and its caption share it); for a section title or a
    // contents entry, the section; -1 for the document's title.
    qsizetype index = -1;
    Rect rect;
    int slot = -1;                  // a picture: the slot shown; -1 for a framed box in its place
    int text = -1;                  // a text: which of the layout's texts (see PageLayouter::lines)
    int firstLine = 0, endLine = 0; // a text: its lines [firstLine, endLine) that this box holds
};

struct Page {
    QList<PageBox> boxes;
};

// A line as Pango set it, by its size. Drawn with its top where the box's lines before it end.
struct SetLine {
    double x = 0; // its left edge from the text area's left
    double width = 0;
    double height = 0;
    double ascent = 0; // from its top to its baseline
};

// What stands for a picture item: the slot and its size in pixels, or no slot for the framed box
// that stands in for a picture that cannot be shown.
struct PictureShape {
    int slot = -1;
    int width = 0, height = 0;
};
using PictureFn = std::function<PictureShape(const DocumentItem&)>;

// The document's name as its contents page shows it: the file name of its path without the
// extension.
QString documentName(const QString& documentPath);

// Document text as UTF-8 for Pango, which sets it as plain text. Control characters other than
// line breaks and tabs have no visible form and are left out, as on the viewer's pages.
QByteArray utf8ForPango(const QString& text);

// Lays out the contents pages and each section's pages. One layouter per thread: it has a Pango
// font map of its own. The pages it gives, and their lines, stay valid until its next layout.
class PageLayouter {
public:
    // `picture` is asked once per picture item laid out.
    PageLayouter(const DocumentModel& doc, const PageStyle& style, PictureFn picture);
    ~PageLayouter();
    PageLayouter(const PageLayouter&) = delete;
    PageLayouter& operator=(const PageLayouter&) = delete;

    const PageStyle& style() const;
    qsizetype sectionCount() const;
    // The document's title (in UTF-8: utf8ForPango) and one entry per section, each kept whole on a
    // page unless it is taller than one.
    QList<Page> contents(const QByteArray& title);
    // A section from a new page: its title, then its headers, texts and pictures with their
    // captions; other kinds of item have no place on a page. At least one page.
    QList<Page> section(qsizetype index);
    // The lines of a text box, from its first.
    const SetLine* lines(const PageBox& box) const;
    // The part of its text a text box shows.
    QString textOf(const PageBox& box) const;
    // The texts as set, for drawing their lines (textsetter.h, inside the library).
    const TextSetter& texts() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace qorlith::layout
