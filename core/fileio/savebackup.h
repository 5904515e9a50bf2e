#pragma once
// The backup an in-place save makes of a document before it writes over it, with the system alone:
// its format, where it lies and what it says about the document. A backup starts with a header
// recording the old content's length and checksum, the new content's, and the document's device and
// inode; the old content follows. It is complete when the bytes after the header are the old
// content whole. It lies beside the document as "." + the file's name + kBackupSuffix, or, where
// the folder refuses new files, in the suite's folder of the user's cache folder as DEVICE-INODE +
// kBackupSuffix, so that any name of the file finds it. The saving process holds its lock
// (processlock.h) while the save runs.
#include <cstddef>
#include <cstdint>
#include <string>

namespace qorlith::backup {

inline constexpr char kBackupSuffix[] = ".qorlith-backup";
inline constexpr std::size_t kHeaderSize = 72;

struct Header {
    std::uint64_t oldLength = 0;
    std::uint64_t oldChecksum = 0;
    std::uint64_t newLength = 0;
    std::uint64_t newChecksum = 0;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
};

// A 64-bit checksum of bytes given in pieces of any size; the same bytes give the same value
// however they are cut.
class Checksum {
public:
    void add(const void* data, std::size_t size);
    std::uint64_t value() const;

private:
    std::uint64_t state_ = 0x243f6a8885a308d3ull;
    std::uint64_t pending_ = 0;
    std::size_t pendingBytes_ = 0;
    std::uint64_t length_ = 0;
    void mix(std::uint64_t word);
};

void encodeHeader(const Header& header, unsigned char out[kHeaderSize]);
// False when `in` is no backup header (another file, or a header cut short).
bool decodeHeader(const unsigned char in[kHeaderSize], Header* header);

// The backup's name beside the document at `path` (its symbolic links followed).
std::string besideName(const std::string& path);
// The suite's folder in the user's cache folder ($XDG_CACHE_HOME, else ~/.cache, + "/qorlith");
// empty when there is no such place. Nothing is made.
std::string cacheFolder();
// The backup's name in the cache folder for the file of `device` and `inode`; empty without one.
std::string cacheName(std::uint64_t device, std::uint64_t inode);

// The checksum of `length` bytes from `offset` on in `fd`; false when fewer can be read.
bool checksumRange(int fd, std::uint64_t offset, std::uint64_t length, std::uint64_t* sum);

enum class State {
    None,       // no backup of this document
    Running,    // its save still runs, or its lock cannot be tested
    Incomplete, // cut short: the document was not written yet
    Complete,   // the old content whole: the save was interrupted after it began writing
};
// What the document holds next to a complete backup.
enum class Content { Torn, Old, New };

struct Found {
    State state = State::None;
    Content content = Content::Torn;
    Header header;
    int fd = -1; // open and locked, for Incomplete and Complete
    std::string path;
};

// Looks for a backup of the document open as `document` (at `path`): beside it, then in the cache
// folder. A file there that is no backup of this very file (device and inode) does not count. The
// caller closes `fd`, which holds the backup's lock. `forWriting` opens it for reading and writing.
Found findBackup(const std::string& path, int document, bool forWriting);

// Where a reader that writes nothing finds a document's content: the file itself, or, after an
// interrupted save that left the file neither old nor new, the old content in the backup. The
// backup's lock is held while the source lives.
class ContentSource {
public:
    explicit ContentSource(const char* path);
    ~ContentSource();
    ContentSource(const ContentSource&) = delete;
    ContentSource& operator=(const ContentSource&) = delete;

    int fd() const { return backupFd_ >= 0 ? backupFd_ : documentFd_; } // -1: errno tells
    bool fromBackup() const { return backupFd_ >= 0; }
    std::int64_t offset() const { return fromBackup() ? std::int64_t(kHeaderSize) : 0; }
    // The content's length; only from the backup (the file's own is its size).
    std::int64_t backupLength() const { return std::int64_t(length_); }

private:
    int documentFd_ = -1;
    int backupFd_ = -1;
    std::uint64_t length_ = 0;
};

} // namespace qorlith::backup
