// flock(2) rather than record locks: it belongs to the open file description, not to the process,
// so a second open in the same process sees it and closing another descriptor of the file does not
// drop it.
#include "core/fileio/processlock.h"

#include <cerrno>
#include <sys/file.h>

namespace qorlith {

LockTry tryLockFile(int fd) {
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return LockTry::Taken;
        if (errno == EINTR)
            continue;
        return errno == EWOULDBLOCK ? LockTry::Held : LockTry::Untestable;
    }
}

} // namespace qorlith
