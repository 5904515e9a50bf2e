#pragma once
// The files a save makes beside its target: of a unique name, and, for the rename path, locked
// while they are written, so that a later save removes them only when their saver was killed.
#include <QString>
#include <string_view>

namespace qorlith::saving {

// A new file of a unique name in `folder` (`prefix`, a random part, `suffix`), open with `access`:
// its name, or empty with errno set.
QString createUnique(const QString& folder, const QString& prefix, const QString& suffix,
                     int access, int mode, int* fd);

// The rename path's new file beside `target`, open for writing and locked, so that other saves see
// it in use: its name, or empty with errno set. A file removed as a leftover between its creation
// and its lock (by a save that found it unlocked) is given up for another. Where the folder cannot
// lock, the file goes unlocked; other saves then leave it alone as one whose lock is untestable.
QString createTemporary(const QString& target, int mode, int* fd);

// Whether `name` is that of a rename path's new file, and of one made for the file named
// `document` (in the same folder) when `document` is given.
bool isTemporaryName(std::string_view name);
bool isTemporaryOf(std::string_view name, std::string_view document);

// Removes the new files that saves into `folder` left behind when they were killed. Files of other
// names or kinds, those whose save still runs and those whose lock cannot be tested stay.
void removeLeftovers(const QString& folder);

} // namespace qorlith::saving
