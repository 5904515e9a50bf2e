#include "tests/support/changewhileread.h"

#include "core/fileio/fileidentity.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qorlith::test {

namespace {

struct Pending {
    std::string bytes;
    bool changed = false;
    int passBy = 0;
};

Pending& pending() {
    static Pending state;
    return state;
}

// Changes the file once: later reads, of it or of other files, find them as they are.
void changeFile(int fd) {
    if (pending().passBy > 0) {
        --pending().passBy;
        return;
    }
    setReadHookForTesting(nullptr);
    pending().changed = replaceOpenFile(fd, pending().bytes);
}

} // namespace

bool replaceOpenFile(int fd, const std::string& bytes) {
    // The descriptor's own file, opened anew for writing: the reader's descriptor stays as it is.
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    const int out = ::open(self.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (out < 0)
        return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(out, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            break;
        done += std::size_t(n);
    }
    return ::close(out) == 0 && done == bytes.size();
}

bool backdate(const char* path) {
    struct stat info {};
    if (::stat(path, &info) != 0)
        return false;
    const timespec times[2] = {info.st_atim, {info.st_mtim.tv_sec - 3600, info.st_mtim.tv_nsec}};
    return ::utimensat(AT_FDCWD, path, times, 0) == 0;
}

ChangeWhileRead::ChangeWhileRead(std::string bytes, int passBy) {
    pending() = {std::move(bytes), false, passBy};
    setReadHookForTesting(&changeFile);
}

ChangeWhileRead::~ChangeWhileRead() {
    setReadHookForTesting(nullptr);
}

bool ChangeWhileRead::changed() const {
    return pending().changed;
}

} // namespace qorlith::test
