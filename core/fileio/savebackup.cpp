/*
 * Finds the backup an interrupted save left and decides whether a document must be read from it.
 * ContentSource opens the document and calls findBackup, which has inspect look beside the
 * document and then in the cache folder. inspect checks the file, takes its lock, decodes the
 * header and verifies the old content by checksum before contentOf measures the document against
 * that header. The backup's descriptor carries the lock, so whoever receives a Found with an open
 * fd must close it.
 */
#include "core/fileio/savebackup.h"

#include "core/fileio/processlock.h"
#include "core/fileio/readrange.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace qorlith::backup {

namespace {

constexpr char kMagic[16] = {'q', 'o', 'r', 'l', 'i', 't', 'h', ' ',
                             'b', 'a', 'c', 'k', 'u', 'p', '1', '\n'};
constexpr std::size_t kFields = 6;
constexpr std::size_t kReadBuffer = std::size_t(1) << 20;

// Lowest byte first whatever the machine's own order: 0x0102 is stored as 02 01 and six zeros.
// getWord reads it back the same way.
void putWord(unsigned char* to, std::uint64_t value) {
    for (int k = 0; k < 8; ++k)
        to[k] = static_cast<unsigned char>(value >> (8 * k));
}

std::uint64_t getWord(const unsigned char* from) {
    std::uint64_t value = 0;
    for (int k = 7; k >= 0; --k)
        value = (value << 8) | from[k];
    return value;
}

// Covers the 16 magic bytes and six 8-byte fields, 64 bytes in all; the sum itself is stored right
// after them and is not included.
std::uint64_t headerSum(const unsigned char* bytes) {
    Checksum sum;
    sum.add(bytes, sizeof kMagic + 8 * kFields);
    return sum.value();
}

bool sameFile(int fd, const Header& header) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && std::uint64_t(st.st_dev) == header.device &&
           std::uint64_t(st.st_ino) == header.inode;
}

// What the document open as `document` holds, measured against the backup's header.
Content contentOf(int document, const Header& header) {
    struct stat st {};
    if (::fstat(document, &st) != 0)
        return Content::Torn;
    std::uint64_t sum = 0;
    const std::uint64_t size = std::uint64_t(st.st_size);
    // The length is compared first, so a document of another size is not read through. New is
    // tested before Old, so a save that changed nothing counts as New. A failed read ends as Torn.
    if (size == header.newLength && checksumRange(document, 0, size, &sum) &&
        sum == header.newChecksum)
        return Content::New;
    if (size == header.oldLength && checksumRange(document, 0, size, &sum) &&
        sum == header.oldChecksum)
        return Content::Old;
    return Content::Torn;
}

// Whether the file open as `fd` may be a backup of the document open as `document`: a plain file
// of the saving user's or the document owner's (so that no one else can plant one beside a
// document in a shared folder), still under `name` (not removed or replaced since it was opened).
bool trusted(int fd, const std::string& name, int document) {
    struct stat opened {};
    struct stat named {};
    struct stat of {};
    // lstat does not follow links, so a symbolic link now under the name shows its own inode and
    // fails the comparison.
    return ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && ::fstat(document, &of) == 0 &&
           (opened.st_uid == ::geteuid() || opened.st_uid == of.st_uid) &&
           ::lstat(name.c_str(), &named) == 0 && named.st_dev == opened.st_dev &&
           named.st_ino == opened.st_ino;
}

// The backup at `name`, when it is one of the document open as `document`.
Found inspect(const std::string& name, int document, bool forWriting) {
    Found found;
    // Not blocking on a FIFO or a device planted under the name; such a file is no backup.
    const int fd = ::open(name.c_str(), (forWriting ? O_RDWR : O_RDONLY) | O_NOFOLLOW | O_CLOEXEC |
                                            O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return found;
    if (!trusted(fd, name, document)) {
        ::close(fd);
        return found;
    }
    // From here on the descriptor is handed out in `found`, also for Running and Incomplete.
    found.path = name;
    found.fd = fd;
    // The header is not read while a save may still be writing it, so header and content stay
    // unset for Running.
    if (lockedByRunningProcess(fd)) {
        found.state = State::Running;
        return found;
    }
    // Locked now: a save that removed this backup before the lock was had may have made another
    // under the same name, which is not this one's to judge.
    if (!trusted(fd, name, document)) {
        ::close(fd);
        return Found();
    }
    unsigned char bytes[kHeaderSize];
    int error = 0;
    struct stat st {};
    const bool headed =
        readRange(fd, reinterpret_cast<char*>(bytes), 0, kHeaderSize, &error) == kHeaderSize &&
        decodeHeader(bytes, &found.header);
    // Only a readable header can show that the backup belongs to another file; with a broken one
    // it is reported as Incomplete.
    if (headed && !sameFile(document, found.header)) {
        ::close(fd); // another file's backup
        return Found();
    }
    // The size must match exactly: a file cut short or with extra bytes after the old content is
    // not whole.
    std::uint64_t sum = 0;
    const bool whole = headed && ::fstat(fd, &st) == 0 &&
                       std::uint64_t(st.st_size) == kHeaderSize + found.header.oldLength &&
                       checksumRange(fd, kHeaderSize, found.header.oldLength, &sum) &&
                       sum == found.header.oldChecksum;
    found.state = whole ? State::Complete : State::Incomplete;
    if (whole)
        found.content = contentOf(document, found.header);
    return found;
}

} // namespace

void Checksum::mix(std::uint64_t word) {
    state_ = (state_ ^ word) * 0x9e3779b97f4a7c15ull;
    state_ ^= state_ >> 29;
}

// The result does not depend on how the data is split. Adding 3 bytes and then 13 first completes
// a word with 5 of the 13 and mixes the other 8 directly, the same two words as 16 bytes at once.
void Checksum::add(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    length_ += size;
    while (size > 0 && pendingBytes_ != 0) {
        pending_ |= std::uint64_t(*bytes++) << (8 * pendingBytes_);
        --size;
        if (++pendingBytes_ == 8) {
            mix(pending_);
            pending_ = 0;
            pendingBytes_ = 0;
        }
    }
    for (; size >= 8; size -= 8, bytes += 8)
        mix(getWord(bytes));
    // Any bytes left here number at most 7 and start an empty pending word, since the first loop
    // stops early only when the data runs out.
    for (; size > 0; --size)
        pending_ |= std::uint64_t(*bytes++) << (8 * pendingBytes_++);
}

// Leaves the state alone, so more data may follow. Mixing in the length tells trailing zero bytes
// apart: one byte, and the same byte plus a zero, have equal pending_ but lengths 1 and 2.
std::uint64_t Checksum::value() const {
    std::uint64_t h = (state_ ^ pending_) * 0xff51afd7ed558ccdull;
    h ^= length_ * 0xc4ceb9fe1a85ec53ull;
    return h ^ (h >> 33);
}

void encodeHeader(const Header& header, unsigned char out[kHeaderSize]) {
    std::memcpy(out, kMagic, sizeof kMagic);
    const std::uint64_t fields[kFields] = {header.oldLength,   header.oldChecksum, header.newLength,
                                           header.newChecksum, header.device,      header.inode};
    for (std::size_t k = 0; k < kFields; ++k)
        putWord(out + sizeof kMagic + 8 * k, fields[k]);
    // Written last, as it sums the bytes filled in above.
    putWord(out + sizeof kMagic + 8 * kFields, headerSum(out));
}

bool decodeHeader(const unsigned char in[kHeaderSize], Header* header) {
    if (std::memcmp(in, kMagic, sizeof kMagic) != 0 ||
        getWord(in + sizeof kMagic + 8 * kFields) != headerSum(in))
        return false;
    // Filled by position, so this order must stay that of the fields array in encodeHeader. On
    // failure `header` is left as it was.
    const unsigned char* at = in + sizeof kMagic;
    *header = {getWord(at),      getWord(at + 8),  getWord(at + 16),
               getWord(at + 24), getWord(at + 32), getWord(at + 40)};
    return true;
}

std::string besideName(const std::string& path) {
    // Resolving links puts the name beside the real file, so every link to a document leads to the
    // same backup. If that fails, the path is used as given.
    char* real = ::realpath(path.c_str(), nullptr);
    const std::string file = real ? std::string(real) : path;
    std::free(real);
    const std::size_t slash = file.rfind('/');
    const std::string folder =
        slash == std::string::npos ? std::string(".") : file.substr(0, slash);
    const std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
    // "a" gives "./.a" and "/a" gives "/.a", each followed by the suffix.
    return (folder.empty() ? std::string() : folder) + "/." + name + kBackupSuffix;
}

std::string cacheFolder() {
    const char* base = std::getenv("XDG_CACHE_HOME");
    if (base && base[0] == '/')
        return std::string(base) + "/qorlith";
    const char* home = std::getenv("HOME"); // a relative setting counts as none
    return home && home[0] == '/' ? std::string(home) + "/.cache/qorlith" : std::string();
}

// Named by file rather than path, so a renamed document still finds it: device 5 and inode 12 give
// "5-12" and the suffix. Empty without a cache folder.
std::string cacheName(std::uint64_t device, std::uint64_t inode) {
    const std::string folder = cacheFolder();
    if (folder.empty())
        return {};
    return folder + '/' + std::to_string(device) + '-' + std::to_string(inode) + kBackupSuffix;
}

bool checksumRange(int fd, std::uint64_t offset, std::uint64_t length, std::uint64_t* sum) {
    // The extra byte keeps the buffer from being empty when length is 0; larger ranges go through
    // in pieces of 1 MiB.
    std::vector<char> buffer(std::size_t(std::min<std::uint64_t>(kReadBuffer, length + 1)));
    Checksum checksum;
    for (std::uint64_t done = 0; done < length;) {
        const std::size_t want = std::size_t(std::min<std::uint64_t>(buffer.size(), length - done));
        int error = 0;
        const std::size_t got =
            readRange(fd, buffer.data(), std::size_t(offset + done), want, &error);
        if (got != want)
            return false;
        checksum.add(buffer.data(), got);
        done += got;
    }
    *sum = checksum.value();
    return true;
}

Found findBackup(const std::string& path, int document, bool forWriting) {
    Found found = inspect(besideName(path), document, forWriting);
    // A backup beside the document ends the search even when it is Running or Incomplete.
    if (found.state != State::None)
        return found;
    struct stat st {};
    if (::fstat(document, &st) != 0)
        return found;
    const std::string cached = cacheName(std::uint64_t(st.st_dev), std::uint64_t(st.st_ino));
    return cached.empty() ? found : inspect(cached, document, forWriting);
}

ContentSource::ContentSource(const char* path) {
    documentFd_ = ::open(path, O_RDONLY | O_CLOEXEC);
    if (documentFd_ < 0)
        return;
    // The search may change errno although the document opened, so its value is put back at the
    // end. When the open fails, errno still tells why.
    const int code = errno;
    Found found = findBackup(path, documentFd_, false);
    // The backup stands in only for a document that is neither old nor new; otherwise its
    // descriptor is closed, which also drops the lock.
    if (found.state == State::Complete && found.content == Content::Torn) {
        backupFd_ = found.fd;
        length_ = found.header.oldLength;
    } else if (found.fd >= 0) {
        ::close(found.fd);
    }
    errno = code;
}

ContentSource::~ContentSource() {
    if (backupFd_ >= 0)
        ::close(backupFd_);
    if (documentFd_ >= 0)
        ::close(documentFd_);
}

} // namespace qorlith::backup
