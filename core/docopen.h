#pragma once
// Reading a document for the programs that show or export it and write nothing: its records and
// each picture's header are read from the open file, and its pictures' bytes stay there, read
// when needed (Picture::inFile, picturefile.h). The designer reads the whole file (LoadDocument).
#include "core/coreUnit.h"

#include <optional>

namespace qorlith {

// Reads the document at `path` into `out` as parseDocument reads a file image: the same results,
// the same errors (CoreError raised as it raises them). None when the file cannot be read, comes
// up short or changed while it was read; `error` then says why. Where an interrupted save left
// the file neither old nor new, the old content is read whole from the save's backup, which is
// then not held open, and parsed as parseDocument does.
std::optional<ParseStatus> readDocumentWhenNeeded(const QString& path, DocumentModel& out,
                                                  UnreadablePictures unreadable, QString* error);

// Whether every picture of `doc` read when needed could be read as it was, and its file still is
// as it was when the document was read.
bool picturesIntact(const DocumentModel& doc);

} // namespace qorlith
