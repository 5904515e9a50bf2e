#pragma once
// Whether a save of a document is running now, as a reader that writes nothing can tell: the
// designer's saves hold the lock of the new file they write beside the document (until it is
// renamed into place) or of the backup they make before writing over it in place.
#include <QString>

namespace qorlith {

// True while a running process holds the lock of a save's new file for `path` (".NAME.*.saving"
// beside it) or of its in-place backup (beside it or in the cache folder). A lock that cannot be
// tested counts as free, so that a file system without locks never holds a reload back; the
// reading's own identity check still refuses a file that changes while it is read.
bool saveRunning(const QString& path);

} // namespace qorlith
