#pragma once
// An exclusive advisory lock that marks a file as in use by a running process, with the system
// alone. The lock belongs to one open of the file: it lasts while that descriptor, or a copy of it
// (also in a forked child), stays open, and the system drops it when its holder dies, so a file
// left behind by a killed process is free again at once.
namespace qorlith {

enum class LockTry {
    Taken,      // this open of the file now holds the lock
    Held,       // another open of the file holds it: a running process uses the file
    Untestable, // the file system cannot say (some network folders)
};

#ifdef __unix__
// Tries to take the lock on the file open as `fd`, without waiting. A descriptor open for writing
// works everywhere; some network file systems refuse the lock to one open for reading only.
LockTry tryLockFile(int fd);

// Whether the file open as `fd` is in use: its lock is held by a running process, or cannot be
// tested, which counts the same. Where the file is free, `fd` holds the lock afterwards, so
// nobody takes the file over while the caller removes or recovers it.
inline bool lockedByRunningProcess(int fd) {
    return tryLockFile(fd) != LockTry::Taken;
}
#endif

} // namespace qorlith
