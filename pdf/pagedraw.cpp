/*
 * Paints laid-out text lines, grey frames and images onto a cairo context, each placed by its
 * box's rectangle.
 */
#include "pagedraw.h"

#include <pango/pangocairo.h>

namespace qorlith::pdf {

void setBoxColour(cairo_t* cr, BoxKind kind) {
    const bool blue = kind == BoxKind::ContentsEntry || kind == BoxKind::Caption;
    cairo_set_source_rgb(cr, 0, 0, blue ? 1 : 0);
}

void drawTextBox(cairo_t* cr, const PageLayouter& layouter, const PageBox& box) {
    setBoxColour(cr, box.kind);
    const SetLine* line = layouter.lines(box);
    double top = box.rect.y;
    for (int k = box.firstLine; k < box.endLine; ++k, ++line) {
        // Pango draws a layout line from its baseline, so the ascent is added to the line's top.
        cairo_move_to(cr, box.rect.x + line->x, top + line->ascent);
        pango_cairo_show_layout_line(cr, line->line);
        top += line->height;
    }
}

void drawFramedBox(cairo_t* cr, const Rect& r) {
    cairo_set_source_rgb(cr, 0.5, 0.5, 0.5);
    cairo_set_line_width(cr, 1);
    // The half-unit inset keeps the stroke inside r: with x 10 and width 100 it covers 10 to 110.
    cairo_rectangle(cr, r.x + 0.5, r.y + 0.5, r.width - 1, r.height - 1);
    cairo_stroke(cr);
}

void drawSurfaceInto(cairo_t* cr, cairo_surface_t* surface, const Rect& r) {
    cairo_save(cr);
    cairo_translate(cr, r.x, r.y);
    cairo_scale(cr, r.width / cairo_image_surface_get_width(surface),
                r.height / cairo_image_surface_get_height(surface));
    cairo_set_source_surface(cr, surface, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
}

} // namespace qorlith::pdf
