/*
 * Reads ranges of an open document file and vouches that the file is still the one that was
 * opened. read() looks in a cache shared by the whole process before it goes to the file;
 * readInPieces() goes past the cache. Both end in readInto(), which compares the file's identity
 * around each read, and both record a failure in failed_, which intact() reports. A file's cached
 * ranges are dropped when it is destroyed.
 */
#include "core/picturefile.h"

#include "core/fileio/readrange.h"

#include <list>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#ifdef __unix__
#include <unistd.h>
#endif

namespace qorlith {

namespace {

// Serials are not reused, as descriptors and addresses are, so a cached range cannot be taken for
// one of a later file. Atomic, as files may be opened on several threads.
std::atomic<std::uint64_t> nextSerial{1};

// The bytes of (file, offset), most recently used first.
class PictureCache {
public:
    using Key = std::pair<std::uint64_t, std::int64_t>;
    std::shared_ptr<const ByteBuffer> find(const Key& key) {
        const std::lock_guard lock(mutex_);
        const auto found = index_.find(key);
        if (found == index_.end())
            return nullptr;
        // Moves the entry to the front without copying it; the iterators in `index_` stay valid.
        order_.splice(order_.begin(), order_, found->second);
        return found->second->second;
    }
    void put(const Key& key, std::shared_ptr<const ByteBuffer> bytes) {
        const auto size = std::int64_t(bytes->size());
        // Larger than the whole cache, it would push out every other entry and then itself.
        if (size > kPictureCacheBytes)
            return;
        const std::lock_guard lock(mutex_);
        // Two threads may miss the same range and both read it; the first entry stays and `held_`
        // counts it once.
        if (index_.count(key) != 0)
            return;
        order_.emplace_front(key, std::move(bytes));
        index_.emplace(key, order_.begin());
        held_ += size;
        // The new entry stands in front and fits the limit by itself, so the loop ends before
        // reaching it. Bytes dropped here live on while a reader still shares them.
        while (held_ > kPictureCacheBytes)
            dropLast();
    }
    void forget(std::uint64_t serial) {
        const std::lock_guard lock(mutex_);
        // Keys sort by serial and then offset, so a file's entries lie together, and the lowest
        // possible offset finds the first of them.
        auto it = index_.lower_bound({serial, INT64_MIN});
        while (it != index_.end() && it->first.first == serial) {
            // The size is read through the list entry, so it is subtracted before the entry goes.
            held_ -= std::int64_t(it->second->second->size());
            order_.erase(it->second);
            it = index_.erase(it);
        }
    }
    std::int64_t held() {
        const std::lock_guard lock(mutex_);
        return held_;
    }

private:
    using Entry = std::pair<Key, std::shared_ptr<const ByteBuffer>>;
    // The caller holds the mutex. The key lives in the list entry, so the index is cleared before
    // the entry is removed.
    void dropLast() {
        held_ -= std::int64_t(order_.back().second->size());
        index_.erase(order_.back().first);
        order_.pop_back();
    }
    std::mutex mutex_;
    std::list<Entry> order_;
    std::map<Key, std::list<Entry>::iterator> index_;
    std::int64_t held_ = 0;
};

// Never destroyed: pictures of the process-global document may let go of their file after the
// statics are gone.
PictureCache& cache() {
    static auto* c = new PictureCache;
    return *c;
}

} // namespace

DocumentFile::DocumentFile(int fd, const FileIdentity& identity)
    : fd_(fd), identity_(identity), serial_(nextSerial++) {}

DocumentFile::~DocumentFile() {
    cache().forget(serial_);
#ifdef __unix__
    if (fd_ >= 0)
        ::close(fd_);
#endif
}

std::shared_ptr<const ByteBuffer> DocumentFile::read(std::int64_t offset,
                                                     std::int64_t length) const {
    // The key has no length, so a range of another length at the same offset counts as a miss.
    if (auto held = cache().find({serial_, offset}); held && std::int64_t(held->size()) == length)
        return held;
    auto bytes = readNow(offset, length);
    if (!bytes) {
        // Never cleared here: one failed read makes intact() false from then on.
        failed_ = true;
        return nullptr;
    }
    cache().put({serial_, offset}, bytes);
    return bytes;
}

std::shared_ptr<const ByteBuffer> DocumentFile::readNow(std::int64_t offset,
                                                        std::int64_t length) const {
    if (offset < 0 || length < 0 || offset + length > identity_.size)
        return nullptr;
    std::shared_ptr<ByteBuffer> buffer = ByteBuffer::allocate(std::size_t(length));
    return readInto(buffer->data(), offset, length) ? buffer : nullptr;
}

bool DocumentFile::readInPieces(std::int64_t offset, std::int64_t length,
                                const std::function<void(QByteArrayView)>& write) const {
    // Pieces of 1 MiB: a range of 2.5 MiB is handed over as 1, 1 and 0.5 MiB. A length of 0
    // succeeds without calling `write`.
    constexpr std::int64_t kPiece = std::int64_t(1) << 20;
    if (offset < 0 || length < 0 || offset + length > identity_.size) {
        failed_ = true;
        return false;
    }
    std::vector<char> piece(std::size_t(qMin(kPiece, length)));
    for (std::int64_t done = 0; done < length;) {
        const std::int64_t n = qMin(kPiece, length - done);
        // The identity is checked again for each piece, so a change midway stops the reading after
        // the pieces already handed over.
        if (!readInto(piece.data(), offset + done, n)) {
            failed_ = true;
            return false;
        }
        write(QByteArrayView(piece.data(), qsizetype(n)));
        done += n;
    }
    return true;
}

// Reads with the file's identity checked before and after: bytes of a file written meanwhile may
// be half old and half new.
bool DocumentFile::readInto(char* to, std::int64_t offset, std::int64_t length) const {
#ifdef __unix__
    const std::optional<FileIdentity> before = fileIdentity(fd_);
    if (!before || *before != identity_)
        return false;
    runReadHook(fd_);
    int error = 0;
    const std::size_t got = readRange(fd_, to, std::size_t(offset), std::size_t(length), &error);
    const std::optional<FileIdentity> after = fileIdentity(fd_);
    // A short read counts as a failure even without an error code, as the rest of the buffer would
    // not be filled.
    return error == 0 && got == std::size_t(length) && after && *after == identity_;
#else
    (void)to;
    (void)offset;
    (void)length;
    return false;
#endif
}

bool DocumentFile::intact() const {
#ifdef __unix__
    const std::optional<FileIdentity> now = fileIdentity(fd_);
    // False after an earlier failed read too, even if the file matches its identity now.
    return !failed_ && now && *now == identity_;
#else
    return !failed_;
#endif
}

std::int64_t pictureCacheBytes() {
    return cache().held();
}

} // namespace qorlith
