#pragma once
// A picture handed to other programs: through the clipboard, or dragged out as a file.
#include "core/picture.h"

#include <QImage>
#include <QString>

class QMimeData;

namespace qorlith {

// The size the picture is copied at, upright: its full size, or the largest DCT scale whose
// pixels stay within Picture::kMaxDecodedBytes; empty when it cannot be decoded. renderPicture at
// this size (on the decode threads, being costly) gives the image for the clipboard.
QSize largestUprightSize(const Picture& picture);

// The picture for the clipboard: `upright`, the image decoded at largestUprightSize (which
// editors and chat programs paste; left out when null), and the stored bytes as "image/jpeg".
QMimeData* pictureMimeData(const Picture& picture, const QImage& upright);

// A file holding the stored bytes, named after the caption as a save proposes it, in a temporary
// folder of the process that is removed when the process ends; empty when it cannot be written.
QString pictureDragFile(const Picture& picture, const QString& caption);

} // namespace qorlith
