#pragma once
// Inside the layout library: the placement of measured texts and pictures on pages. It works on
// sizes only (those the TextSetter measured, and the pictures' as fitted) and keeps the state of
// the pages being filled: the pages, where the next thing goes, and the title a section's further
// pages repeat.
#include "layout/pagelayout.h"
#include "layout/textsetter.h"

#include <optional>
#include <vector>

namespace qorlith::layout {

// Slack for sums of heights that are meant to fit exactly.
inline constexpr double kEpsilon = 1e-6;

// An item of a section as it goes on the pages, measured: a text, or a picture with its caption.
struct MeasuredEntry {
    BoxKind kind = BoxKind::Text;
    qsizetype index = 0;
    double gap = 0;   // before it, unless it starts a page
    int text = -1;    // a text, or a picture's caption
    int slot = -1;    // a picture
    double width = 0; // a picture as shown
    double height = 0;
    double naturalWidth = 0, naturalHeight = 0; // a picture at its largest
};

inline bool isHeading(BoxKind kind) {
    return kind == BoxKind::SectionTitle || kind == BoxKind::Header;
}

// The width from the text area's left to the picture's right edge, where its caption ends: a
// picture is centred, the framed box stands at the right.
inline double captionWidth(const MeasuredEntry& e, const PageStyle& style) {
    return e.slot >= 0 ? (style.textWidth() + e.width) / 2 : style.textWidth();
}

// A picture with its caption, or a text in full.
double fullHeight(const MeasuredEntry& e, const TextSetter& texts, const PageStyle& style);

// The section's title as each further page of it repeats it: which text, the section, and the room
// the title keeps on every page of the section.
struct RepeatedTitle {
    int text = -1;
    qsizetype section = -1;
    double room = 0;
};

class PagePlacer {
public:
    // Starts the first page; with `repeated`, its title stands on each further page.
    PagePlacer(const PageStyle& style, const TextSetter& texts,
               std::optional<RepeatedTitle> repeated = std::nullopt);

    // The height anything may take on a page: what is under a repeated title.
    double available() const;
    // What of an entry must stay on the page with what comes before it: a picture with its
    // caption (its first line when the caption is too tall to go with it), a text's first line.
    double leadHeight(const MeasuredEntry& e) const;

    // A section's title at the top of the page, above the room that every page of it keeps.
    void putTitle(int text);
    // A text from `gap` below the last thing, going on to a new page where a line does not fit.
    void placeText(BoxKind kind, qsizetype index, int text, double gap, double width = -1);
    // A text kept whole on a page unless it is taller than one.
    void placeKeptWhole(BoxKind kind, qsizetype index, int text, double gap);
    // A section's entries in order, headings kept with what follows them.
    void placeEntries(const std::vector<MeasuredEntry>& entries);

    QList<Page> takePages() { return std::move(pages_); }

private:
    bool fits(double gap, double h) const;
    void newPage();
    void makeRoom(double gap, double h);
    void keepHeadingsWithNext(const std::vector<MeasuredEntry>& entries, std::size_t p);
    void placePicture(const MeasuredEntry& e);

    const PageStyle& style_;
    const TextSetter& texts_;
    const std::optional<RepeatedTitle> repeated_;
    QList<Page> pages_;
    double y_ = 0;
    bool empty_ = true; // nothing on the last page yet
};

} // namespace qorlith::layout
