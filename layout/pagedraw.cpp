/*
 * Paints laid-out boxes onto a cairo context: text through the layouter's kept lines, pictures
 * through the caller's function. Positions come from the boxes, so nothing is measured or moved
 * here. Colour and line width set for text and frames stay on the context, while painting a
 * surface restores its state.
 */
#include "layout/pagedraw.h"

#include "core/jpeg/orientation.h"
#include "layout/textsetter.h"

namespace qorlith::layout {

void drawPage(cairo_t* cr, const PageLayouter& layouter, const Page& page,
              const DrawPictureFn& picture) {
    for (const PageBox& box : page.boxes) {
        if (box.kind == BoxKind::Picture)
            picture(cr, box);
        else
            drawTextBox(cr, layouter, box);
    }
}

void setBoxColour(cairo_t* cr, BoxKind kind) {
    const bool blue = kind == BoxKind::ContentsEntry || kind == BoxKind::Caption;
    cairo_set_source_rgb(cr, 0, 0, blue ? 1 : 0);
}

void drawTextBox(cairo_t* cr, const PageLayouter& layouter, const PageBox& box) {
    setBoxColour(cr, box.kind);
    layouter.texts().draw(cr, box.text, box.firstLine, box.endLine, box.rect.x, box.rect.y);
}

void drawFramedBox(cairo_t* cr, const Rect& r) {
    cairo_set_source_rgb(cr, 0.5, 0.5, 0.5);
    cairo_set_line_width(cr, 1);
    // The stroke is centred on its path, so half a unit of inset keeps it inside `r`: for a width
    // of 100 it covers 0 to 100.
    cairo_rectangle(cr, r.x + 0.5, r.y + 0.5, r.width - 1, r.height - 1);
    cairo_stroke(cr);
}

void drawSurfaceInto(cairo_t* cr, cairo_surface_t* surface, const Rect& r, int orientation) {
    const int w = cairo_image_surface_get_width(surface);
    const int h = cairo_image_surface_get_height(surface);
    // The scale needs the turned size: 4000 × 3000 pixels on their side stand 3000 × 4000.
    const QSize upright = uprightSize(QSize(w, h), orientation);
    const OrientationMatrix m = orientationMatrix(orientation, w, h);
    cairo_matrix_t turn;
    cairo_matrix_init(&turn, m.m11, m.m12, m.m21, m.m22, m.dx, m.dy);
    cairo_save(cr);
    // Cairo applies the latest transformation first, so pixels are turned, then scaled, then moved
    // to `r`; another order would misplace them.
    cairo_translate(cr, r.x, r.y);
    cairo_scale(cr, r.width / upright.width(), r.height / upright.height());
    cairo_transform(cr, &turn);
    cairo_set_source_surface(cr, surface, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
}

} // namespace qorlith::layout
