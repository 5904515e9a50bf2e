#pragma once
// Pictures as people have them: a file of any common format (JPEG, PNG, WebP, TIFF, BMP, GIF,
// HEIC/HEIF, AVIF), recognised by its content, becomes the JPEG bytes a document stores. A JPEG is
// kept byte for byte; any other format is decoded once, stood upright, flattened onto white,
// converted to sRGB and written by the one encoder. Safe to call from any thread.
#include <QByteArray>
#include <QSize>
#include <QString>
#include <QStringList>

namespace qorlith {

enum class ImportFailure {
    None,
    NotPicture,  // "файл не является рисунком"
    Truncated,   // "файл обрезан"
    TooLarge,    // "рисунок слишком велик"
    Unsupported, // "формат не поддерживается"
};

struct ImportedPicture {
    ImportFailure failure = ImportFailure::None;
    QByteArray jpeg;      // the bytes to store; empty on failure
    QString sourceFormat; // "JPEG", "PNG", "WebP", "TIFF", "BMP", "GIF", "HEIF", "AVIF"
    QSize size;           // the stored picture's size, as it stands upright
    bool converted = false;
    bool ok() const { return failure == ImportFailure::None; }
};

// The picture in a file's bytes.
ImportedPicture importPicture(const QByteArray& fileBytes);
// The picture in a file; a file that cannot be read counts as no picture.
ImportedPicture importPictureFile(const QString& path);

// The reason shown for a failure, as above ("" for None).
QString importFailureText(ImportFailure failure);
// What the picture dialog's label says will be stored: "PNG 2560 × 1440 → JPEG, 1,2 МБ" or
// "JPEG 4000 × 3000, 3,4 МБ" (МБ = 1,048,576 bytes, one decimal).
QString importSummary(const ImportedPicture& picture);
// The open dialog's filters: "Рисунки (...)" with every extension of the formats above in both
// letter cases, then "JPEG (*.jpg *.jpeg)".
QStringList pictureFileFilters();

} // namespace qorlith
