#pragma once
// Exports a document as a PDF: a contents page, one run of A4 pages per section, an outline entry
// per section, real (selectable) text with embedded fonts, and every picture as its stored JPEG
// bytes. GUI-free; the viewer and qorlith2pdf both use it.
#include "core/coreUnit.h"

#include <QString>
#include <functional>

namespace qorlith::pdf {

// Told `done` of about `total` units of work; returning false cancels the export.
using ProgressFn = std::function<bool(qint64 done, qint64 total)>;

enum class ExportStatus { Ok, Cancelled, Failed };

struct ExportResult {
    ExportStatus status = ExportStatus::Failed;
    QString error; // why it failed
    // Failed because a picture read from the document's file when needed could not be read as it
    // was, or the file changed before the PDF was kept (error: "Файл изменился во время чтения").
    bool documentChanged = false;
};

// Writes the PDF to `outputPath` atomically: on failure or cancel the old file, if any, stays as
// it was and no temporary file is left. Pictures the document reads when needed are read while
// the file is written, each once; the PDF is kept only if the document's file stayed as it was.
// `title` heads the contents page and is the PDF's title. The sections are drawn in up to `parts`
// parts at the same time; 0 means the usual number.
ExportResult exportPdf(const DocumentModel& doc, const QString& title, const QString& outputPath,
                       const ProgressFn& progress = {}, int parts = 0);

} // namespace qorlith::pdf
