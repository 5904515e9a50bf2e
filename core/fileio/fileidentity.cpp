/*
 * Takes a file's identity with fstat, from an open descriptor or from a path opened briefly for
 * the purpose, and keeps the hook that runReadHook calls between a reader's steps.
 */
#include "core/fileio/fileidentity.h"

#ifdef __unix__
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qorlith {

namespace {
ReadHook readHook = nullptr;
} // namespace

std::optional<FileIdentity> fileIdentity(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return std::nullopt;
    FileIdentity identity;
    identity.size = std::int64_t(info.st_size);
    identity.modifiedSeconds = std::int64_t(info.st_mtim.tv_sec);
    identity.modifiedNanoseconds = std::int64_t(info.st_mtim.tv_nsec);
    identity.inode = std::uint64_t(info.st_ino);
    identity.device = std::uint64_t(info.st_dev);
    return identity;
}

std::optional<FileIdentity> fileIdentityAt(const char* path) {
    // O_NOCTTY keeps a terminal under this name from becoming the process's controlling terminal,
    // and O_CLOEXEC keeps the descriptor out of programs started meanwhile.
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    const std::optional<FileIdentity> identity = fileIdentity(fd);
    ::close(fd);
    return identity;
}

void setReadHookForTesting(ReadHook hook) {
    readHook = hook;
}

void runReadHook(int fd) {
    if (readHook)
        readHook(fd);
}

} // namespace qorlith
#endif
