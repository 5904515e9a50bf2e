#pragma once
// Saving a picture's stored JPEG bytes to a file the user picks, as both programs do it: the
// designer's picture dialog and the viewer's picture window.
#include "core/picture.h"

#include <QString>
#include <optional>

class QWidget;

namespace qorlith {

// The name proposed for a picture captioned `caption`: the caption, with ".jpg" appended unless
// its last four characters, lower-cased, are ".jpg", and with every character a file name cannot
// hold (path separators, Windows' reserved characters, control characters) made "_".
QString proposedPictureName(const QString& caption);

// Asks for a target with the save dialog (filter "JPEG|*.jpg", a picture preview, opening in the
// pictures' folder and remembering the one chosen), appends ".jpg" to the chosen path unless it
// ends so, asks before replacing an existing file, and writes the stored bytes there unchanged,
// atomically. The path written, or nothing when the user stopped or
// there is no picture. A failed write raises CoreError.
std::optional<QString> exportPicture(QWidget* parent, const Picture& picture,
                                     const QString& caption);

} // namespace qorlith
