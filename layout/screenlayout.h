#pragma once
// A document laid out for a screen, for the full-screen presentation: the page layout
// (pagelayout.h) with a page of the screen's size in pixels, sizes that follow the screen's height
// and pictures enlarged to fit, and the screens numbered through the document. GUI-free: it draws
// into pixels with the drawing of the boxes the PDF uses too (pagedraw.h).
#include "layout/pagelayout.h"

#include <QStringList>
#include <optional>

namespace qorlith::layout {

// A picture box's rectangle in whole pixels, the size its picture is to be made at.
struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
};
PixelRect pixelRect(const Rect& r);

// Where on a screen `width` × `height` pixels its page goes: the whole of a screen of 16:9 or
// wider; on a narrower one (5:4, 4:3, portrait) a 16:9 area across its width, centred vertically,
// so that the page stands in the middle and what it shows stays at its top from step to step.
PixelRect screenArea(int width, int height);

// The presentation's style for a screen `width` × `height` pixels: a page of its screenArea's
// size. Sizes follow the screen's height, so that a document looks the same on any landscape
// screen; a screen narrower than 4:3 (a portrait one too) is sized by its width, as a 4:3 screen
// of that width would be. A picture is enlarged up to what fits. A section's further screens
// repeat its title.
PageStyle screenStyle(int width, int height);

// Where a screen comes from: a contents page (section -1) or a page of a section.
struct ScreenSource {
    qsizetype section = -1;
    int page = 0;
};

// The screens of a document: its contents pages, then every section's pages. Lays the whole
// document out once to count them.
class ScreenPlan {
public:
    ScreenPlan() = default;
    ScreenPlan(PageLayouter& layouter, const QByteArray& title);

    int count() const { return count_; } // at least one: the first contents screen
    qsizetype sections() const { return first_.size(); }
    ScreenSource source(int screen) const;
    // The first screen of a section; -1 for none.
    int firstScreen(qsizetype section) const;

private:
    int contents_ = 1;
    QList<int> first_; // the first screen of each section
    int count_ = 1;
};

// The texts on a page, each box's part of its text as laid out there, in order.
QStringList pageTexts(const PageLayouter& layouter, const Page& page);

// 32-bit pixels 0xFFRRGGBB in native byte order, rows `stride` bytes apart.
struct Pixels {
    unsigned char* data = nullptr;
    int width = 0, height = 0;
    qsizetype stride = 0;
};

// Draws a page onto white `target`, its top left `top` pixels down: its texts, and the framed box
// for a picture box without a slot. The places of its pictures are left white for
// drawScreenPicture, so that a screen can be shown before its pictures are decoded; it gives those
// picture boxes, in the page's order (their rectangles as on the page, not moved down). None when
// cairo could not draw into it.
std::optional<QList<PageBox>> drawScreen(const Pixels& target, const PageLayouter& layouter,
                                         const Page& page, int top = 0);

// Draws a picture into its place `rect` on `target` (a picture box's rectangle, moved down as
// the page was): `pixels`, of its pixelRect's size, or the framed box when there are none.
bool drawScreenPicture(const Pixels& target, const Rect& rect, const Pixels& pixels);

} // namespace qorlith::layout
