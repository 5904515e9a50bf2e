#pragma once
// What tells one state of a file from another while it is open: its size, its modification time
// and which file it is (inode and device). A reader takes it before and after reading and trusts
// its bytes only when both agree; the same notion serves anything that must know whether a file
// stayed as it was. The standard library and the system alone.
#include <cstdint>
#include <optional>

namespace qorlith {

struct FileIdentity {
    std::int64_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;
    std::uint64_t inode = 0;
    std::uint64_t device = 0;

    bool operator==(const FileIdentity&) const = default;
    // The same file, whatever its content now.
    bool sameFile(const FileIdentity& other) const {
        return inode == other.inode && device == other.device;
    }
};

#ifdef __unix__
// The identity of the open file `fd` (fstat); none, with errno set, when it cannot be taken.
std::optional<FileIdentity> fileIdentity(int fd);
// The identity of the file at `path` now, opened for reading without waiting on it (a FIFO) and
// closed again; none when it cannot be opened.
std::optional<FileIdentity> fileIdentityAt(const char* path);

// Called by the readers that check a file's identity once they took it, just before their last
// read (of the whole file, or of a document's picture after its records), so that tests can
// change the file just then; none by default, nullptr puts that back.
using ReadHook = void (*)(int fd);
void setReadHookForTesting(ReadHook hook);
void runReadHook(int fd);
#endif

} // namespace qorlith
