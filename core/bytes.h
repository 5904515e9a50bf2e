#pragma once
// Shared, immutable byte storage. A file read whole lives in one buffer; the pictures cut from it
// keep the buffer alive and point into it, so a loaded document holds its JPEG data only once.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstddef>
#include <memory>

namespace qorlith {

class ByteBuffer {
public:
    // An uninitialised buffer of the given size, backed by huge pages where the system offers them.
    static std::shared_ptr<ByteBuffer> allocate(std::size_t size);
    static std::shared_ptr<ByteBuffer> fromByteArray(const QByteArray& bytes);
    ~ByteBuffer();
    ByteBuffer(const ByteBuffer&) = delete;
    ByteBuffer& operator=(const ByteBuffer&) = delete;

    char* data() { return data_; }
    const char* data() const { return data_; }
    std::size_t size() const { return size_; }

private:
    ByteBuffer() = default;
    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
    bool mapped_ = false;
};

// A slice of a shared buffer. Copies share the bytes.
class SharedBytes {
public:
    SharedBytes() = default;
    SharedBytes(std::shared_ptr<const ByteBuffer> owner, std::size_t offset, std::size_t size)
        : owner_(std::move(owner)), offset_(offset), size_(size) {}
    explicit SharedBytes(const QByteArray& bytes);

    const char* data() const { return owner_ ? owner_->data() + offset_ : nullptr; }
    std::size_t size() const { return size_; }
    bool isEmpty() const { return size_ == 0; }
    QByteArrayView view() const { return {data(), qsizetype(size_)}; }
    // True when both slices are the very same bytes in memory (not merely equal bytes).
    bool sharesWith(const SharedBytes& other) const {
        return owner_ == other.owner_ && offset_ == other.offset_ && size_ == other.size_;
    }

private:
    std::shared_ptr<const ByteBuffer> owner_;
    std::size_t offset_ = 0;
    std::size_t size_ = 0;
};

// Reads a whole file into one shared buffer. Returns null when the file cannot be opened or read,
// or when it changed while it was read (its size, modification time or identity differ after the
// read from before it, or it came up short); `error` then says why.
std::shared_ptr<const ByteBuffer> readWholeFile(const QString& path, QString* error = nullptr);

// Reads a document's content whole, as readWholeFile does: from the file, or, where a save of it
// was interrupted and left the file neither old nor new, the old content from the save's backup
// (savebackup.h). Nothing is written.
std::shared_ptr<const ByteBuffer> readDocumentFile(const QString& path, QString* error = nullptr);

} // namespace qorlith
