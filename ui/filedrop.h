#pragma once
// What a drag from a file manager carries, as the two programs take it.
#include <QString>
#include <QStringList>
#include <optional>

class QMimeData;

namespace qorlith {

// Whether a file is named as a JPEG file (*.jpg, *.jpeg, in any case): the only files taken as
// pictures.
bool namedAsJpeg(const QString& path);
// The document a drop carries: exactly one local file named *.qorlix; nothing otherwise.
std::optional<QString> droppedDocument(const QMimeData* data);
// The local files a drop carries, in order, when there are some and every one is named as a JPEG
// file (*.jpg, *.jpeg); empty otherwise.
QStringList droppedJpegFiles(const QMimeData* data);

} // namespace qorlith
