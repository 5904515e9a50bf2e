#pragma once
// Drawing of page boxes with cairo and Pango, shared by the PDF and the presentation's screens:
// the same lines in the same fonts and colours, whatever the surface.
#include "layout/pagelayout.h"

#include <cairo.h>

#include <functional>

namespace qorlith::layout {

// Draws what stands in a picture box's place; each kind of output has its own.
using DrawPictureFn = std::function<void(cairo_t* cr, const PageBox& box)>;

// Draws a page's boxes in order: its texts, and its picture boxes through `picture`.
void drawPage(cairo_t* cr, const PageLayouter& layouter, const Page& page,
              const DrawPictureFn& picture);
// Links and captions in the viewer's blue, everything else black.
void setBoxColour(cairo_t* cr, BoxKind kind);
// A text box's lines, one under the other from its top.
void drawTextBox(cairo_t* cr, const PageLayouter& layouter, const PageBox& box);
// The framed box that stands in for a picture that cannot be shown.
void drawFramedBox(cairo_t* cr, const Rect& r);
// Paints `surface` scaled into `r`, its pixels turned upright by the Exif `orientation` (see
// orientation.h) through the painting's matrix.
void drawSurfaceInto(cairo_t* cr, cairo_surface_t* surface, const Rect& r, int orientation = 1);

} // namespace qorlith::layout
