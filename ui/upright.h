#pragma once
// Turns decoded pixels upright by the Exif orientation their picture carries (orientation.h). Every
// window that shows a picture goes through here; the thumbnailer, which links no toolkit, turns
// its pixels by the same orientation map. The stored bytes are never touched.
#include "core/picture.h"

#include <QImage>
#include <QTransform>

namespace qorlith {

// `stored` turned and mirrored upright; an orientation outside 1 to 8 leaves it as it is.
QImage uprightImage(const QImage& stored, int orientation);

// The map from a picture's stored pixel coordinates (`stored` large) to its upright ones.
QTransform uprightTransform(int orientation, QSize stored);

// The picture decoded, turned upright and scaled to exactly `target` (a size of the upright
// picture); a null image when there is nothing to draw.
QImage renderPicture(const Picture& picture, QSize target);

} // namespace qorlith
