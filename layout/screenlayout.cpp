/*
 * Turns a document into numbered screens and draws them into the caller's pixels with cairo. The
 * plan lays out the contents and then each section, and keeps where each section starts, so that a
 * screen number leads back to a section and a page in it. Drawing goes in two steps: the page
 * first, which hands back its picture boxes, then each picture into its place. The caller moves
 * those rectangles down by the same offset as the page in between.
 */
#include "layout/screenlayout.h"

#include "layout/pagedraw.h"

#include <cmath>
#include <memory>

namespace qorlith::layout {

namespace {

struct CairoDeleter {
    void operator()(cairo_t* cr) const { cairo_destroy(cr); }
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, CairoDeleter>;

// The surface borrows the pixels and does not free them, so they must outlive it; the stride has
// to be one cairo accepts, or the surface comes back in an error state.
SurfacePtr surfaceOver(const Pixels& p) {
    return SurfacePtr(cairo_image_surface_create_for_data(p.data, CAIRO_FORMAT_RGB24, p.width,
                                                          p.height, int(p.stride)));
}

} // namespace

PixelRect screenArea(int width, int height) {
    width = qMax(1, width);
    height = qMax(1, height);
    // 1280 × 1024 gives 720, so the area starts at (1024 - 720) / 2 = 152; 1920 × 1080 gives 1080
    // and keeps the whole screen.
    const int wide = qMax(1, int(std::lround(width * 9.0 / 16.0)));
    if (wide >= height)
        return {0, 0, width, height};
    return {0, (height - wide) / 2, width, wide};
}

PageStyle screenStyle(int width, int height) {
    // Sizes are given for a 1080-pixel high screen.
    const double unit = qMax(1.0, qMin(double(height), width * 0.75)) / 1080.0;
    const PixelRect area = screenArea(width, height);
    PageStyle style;
    style.width = area.width;
    style.height = area.height;
    style.continued = " (продолжение)";
    style.margin = 60 * unit;
    style.gap = 14 * unit;
    // Pixels of a picture as large as a screen: every picture is enlarged to what fits.
    style.unitsPerPixel = 1e4;
    style.documentTitle.size = 66 * unit;
    style.contentsEntry.size = 40 * unit;
    style.sectionTitle.size = 58 * unit;
    style.header.size = 46 * unit;
    style.text.size = 38 * unit;
    style.caption.size = 32 * unit;
    return style;
}

ScreenPlan::ScreenPlan(PageLayouter& layouter, const QByteArray& title) {
    contents_ = int(layouter.contents(title).size());
    int next = contents_;
    const qsizetype sections = layouter.sectionCount();
    first_.reserve(sections);
    for (qsizetype i = 0; i < sections; ++i) {
        first_.append(next);
        next += int(layouter.section(i).size());
    }
    count_ = next;
}

ScreenSource ScreenPlan::source(int screen) const {
    if (screen < contents_)
        return {-1, qMax(0, screen)};
    // The last section starting at or before the screen.
    const auto after = std::upper_bound(first_.cbegin(), first_.cend(), screen);
    // With 2 contents screens and sections of 3 and 4 pages, first_ is {2, 5}: screen 6 gives
    // section 1, page 1. A section without pages shares its start with the next one, and the later
    // one is taken. Expects a screen below count().
    const qsizetype section = qsizetype(after - first_.cbegin()) - 1;
    return {section, screen - first_[section]};
}

int ScreenPlan::firstScreen(qsizetype section) const {
    return section >= 0 && section < first_.size() ? first_[section] : -1;
}

QStringList pageTexts(const PageLayouter& layouter, const Page& page) {
    QStringList texts;
    for (const PageBox& box : page.boxes) {
        if (box.kind != BoxKind::Picture && box.endLine > box.firstLine)
            texts.append(layouter.textOf(box));
    }
    return texts;
}

PixelRect pixelRect(const Rect& r) {
    // The edges are rounded, not the size: x 10.4 and width 20.3 end at 30.7, giving 10 to 31, 21
    // wide. Boxes that share an edge thus still meet.
    const int x = int(std::lround(r.x)), y = int(std::lround(r.y));
    return {x, y, qMax(1, int(std::lround(r.right())) - x),
            qMax(1, int(std::lround(r.bottom())) - y)};
}

std::optional<QList<PageBox>> drawScreen(const Pixels& target, const PageLayouter& layouter,
                                         const Page& page, int top) {
    const SurfacePtr surface = surfaceOver(target);
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        return std::nullopt;
    const std::unique_ptr<cairo_t, CairoDeleter> cr(cairo_create(surface.get()));
    cairo_set_source_rgb(cr.get(), 1, 1, 1);
    cairo_paint(cr.get());
    // Moved only after painting, so that the white also covers what lies above the page.
    cairo_translate(cr.get(), 0, top);
    QList<PageBox> pictures;
    drawPage(cr.get(), layouter, page, [&pictures](cairo_t* c, const PageBox& box) {
        if (box.slot < 0)
            drawFramedBox(c, box.rect);
        else
            pictures.append(box); // its place stays white until drawScreenPicture
    });
    cairo_surface_flush(surface.get());
    if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS)
        return std::nullopt;
    return pictures;
}

bool drawScreenPicture(const Pixels& target, const Rect& rect, const Pixels& pixels) {
    const SurfacePtr surface = surfaceOver(target);
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        return false;
    const std::unique_ptr<cairo_t, CairoDeleter> cr(cairo_create(surface.get()));
    // Without pixel data the pointer stays empty, and the framed box is drawn instead; that alone
    // does not make the result false.
    const SurfacePtr source = pixels.data ? surfaceOver(pixels) : SurfacePtr();
    if (!source || cairo_surface_status(source.get()) != CAIRO_STATUS_SUCCESS) {
        drawFramedBox(cr.get(), rect);
    } else {
        // At whole pixels and the picture's own size: a plain copy of its pixels.
        const PixelRect at = pixelRect(rect);
        drawSurfaceInto(cr.get(), source.get(),
                        {double(at.x), double(at.y), double(pixels.width), double(pixels.height)});
    }
    cairo_surface_flush(surface.get());
    return cairo_status(cr.get()) == CAIRO_STATUS_SUCCESS;
}

} // namespace qorlith::layout
