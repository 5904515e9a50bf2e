#pragma once
// A picture handed to other programs: through the clipboard, or dragged out as a file.
#include "core/picture.h"

#include <QImage>
#include <QString>

class QMimeData;

namespace qorlith {

// The picture decoded upright at full size, or at the largest DCT scale whose pixels stay within
// Picture::kMaxDecodedBytes; null when it cannot be decoded.
QImage largestUprightImage(const Picture& picture);

// The picture for the clipboard: the upright image (which editors and chat programs paste), and
// the stored bytes as "image/jpeg".
QMimeData* pictureMimeData(const Picture& picture);

// A file holding the stored bytes, named after the caption as a save proposes it, in a temporary
// folder of the process that is removed when the process ends; empty when it cannot be written.
QString pictureDragFile(const Picture& picture, const QString& caption);

} // namespace qorlith
