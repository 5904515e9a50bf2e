#pragma once
// A document file held open while its pictures are read from it when needed (by the readers that
// write nothing: the viewer and qorlith2pdf), and the small cache of the pictures' bytes last read.
// The file is never mapped: every read is a positioned read, trusted only while the file's identity
// stays as it was when the document was read, so a file cut short or written over meanwhile gives
// no bytes rather than other ones.
#include "core/bytes.h"
#include "core/fileio/fileidentity.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace qorlith {

class DocumentFile {
public:
    // Takes over the open descriptor `fd` of a file whose identity was `identity` when its
    // records were read; the descriptor is closed with the last holder.
    DocumentFile(int fd, const FileIdentity& identity);
    ~DocumentFile();
    DocumentFile(const DocumentFile&) = delete;
    DocumentFile& operator=(const DocumentFile&) = delete;

    // `length` bytes from `offset` on, through the cache; null when they cannot be read as they
    // were: the file's identity now (before and after the read) differs, or the read fails or
    // comes up short. Safe from any thread.
    std::shared_ptr<const ByteBuffer> read(std::int64_t offset, std::int64_t length) const;
    // Hands the same bytes to `write` in pieces as they are read, past the cache, each piece
    // read as read() reads; false when a read failed (what came before was handed over).
    bool readInPieces(std::int64_t offset, std::int64_t length,
                      const std::function<void(QByteArrayView)>& write) const;
    // Whether every read so far found the file as it was, and it still is.
    bool intact() const;
    const FileIdentity& identity() const { return identity_; }

private:
    std::shared_ptr<const ByteBuffer> readNow(std::int64_t offset, std::int64_t length) const;
    bool readInto(char* to, std::int64_t offset, std::int64_t length) const;

    int fd_;
    FileIdentity identity_;
    std::uint64_t serial_; // the cache's name for this file, never given twice
    mutable std::atomic<bool> failed_{false};
};

// The cache of pictures' bytes read from document files: the most recently used, up to
// kPictureCacheBytes in all (a picture larger than that is read each time and not kept).
inline constexpr std::int64_t kPictureCacheBytes = std::int64_t(48) << 20;
// Bytes the cache holds now, for tests and benchmarks.
std::int64_t pictureCacheBytes();

} // namespace qorlith
