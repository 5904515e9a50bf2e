/*
 * Fills a buffer with repeated pread calls, carrying on after short reads and interrupts, without
 * moving the descriptor's own file position.
 */
#include "core/fileio/readrange.h"

#ifdef __unix__
#include <cerrno>
#include <unistd.h>

namespace qorlith {

std::size_t readRange(int fd, char* to, std::size_t offset, std::size_t length, int* error) {
    std::size_t done = 0;
    while (done < length) {
        const ssize_t n = pread(fd, to + done, length - done, off_t(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            *error = errno;
            return done;
        }
        // End of file leaves `error` untouched, so callers notice it by the short count.
        if (n == 0)
            break;
        done += std::size_t(n);
    }
    return done;
}

} // namespace qorlith
#endif
