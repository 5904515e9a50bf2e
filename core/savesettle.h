#pragma once
// Settling a save of a file that was interrupted while it wrote the file in place (a kill, a power
// cut, a disk that kept failing): the file gets its old content back from the backup, or keeps the
// new content where it holds it whole, and the backup goes (savebackup.h).
#include <QString>

#include <cstdint>

namespace qorlith {

enum class Settled {
    Nothing,  // no backup of the file: nothing was interrupted
    Removed,  // the backup went: it was cut short, or the file holds the new content whole
    Restored, // the file holds its content from before the interrupted save, and the backup went
    Busy,     // a save of the file still runs (or its lock cannot be tested): nothing was done
    Failed,   // the old content could not be put back: the backup stays
};

// Settles an interrupted save of the file at `path` (its symbolic links followed), holding the
// backup's lock throughout. `why` gets the reason of Busy and Failed.
Settled settleInterruptedSave(const QString& path, QString* why = nullptr);

namespace saving {

// Writes the `length` bytes of old content after the header of the backup open as `backup` over
// the file open as `fd`, cuts the file to them and syncs it: 0, or the errno.
int restoreFromBackup(int backup, std::uint64_t length, int fd);

} // namespace saving

} // namespace qorlith
