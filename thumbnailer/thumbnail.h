#pragma once
// The thumbnail of a document: its first picture in reading order, upright, fitted into a square.
// Only the section records and that one picture's bytes are read from the file.
#include <QByteArray>
#include <QImage>
#include <QString>

namespace qorlith {

class Picture;

// The JPEG data of the document's first picture: that of the first picture item of the first
// section holding one, else that of the first stored picture. Empty, with the reason in `why`,
// when the file cannot be read, is no document, is broken or holds no picture.
QByteArray readFirstPicture(const QString& path, QString* why = nullptr);

// The picture turned upright by its Exif orientation with its longer side `size` pixels, or its
// natural size when that is smaller. Null when it cannot be decoded.
QImage uprightThumbnail(const Picture& picture, int size);

// Both of the above: the document's thumbnail, null (and `why` set) when it has none.
QImage documentThumbnail(const QString& path, int size, QString* why = nullptr);

// Writes the image as a PNG to a temporary file beside `path` and renames it over `path`, so a
// reader never sees half a PNG. False, with the reason in `why`, when it cannot.
bool writePngAtomically(const QImage& image, const QString& path, QString* why = nullptr);

} // namespace qorlith
