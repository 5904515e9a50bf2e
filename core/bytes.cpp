#include "core/bytes.h"

#include "core/fileio/fileidentity.h"
#include "core/fileio/readrange.h"
#include "core/fileio/savebackup.h"
#include "core/runaside.h"

#include <QFile>
#include <cstdlib>
#include <cstring>
#include <new>

#ifdef __linux__
#include <sys/mman.h>
#endif
#ifdef __unix__
#include <cerrno>
#include <unistd.h>
#endif

namespace qorlith {

namespace {
constexpr std::size_t kHugePage = 2u << 20;

#ifdef __unix__
// Files from this size on are read in two halves at once.
constexpr qint64 kReadInHalves = qint64(32) << 20;
#endif
} // namespace

std::shared_ptr<ByteBuffer> ByteBuffer::allocate(std::size_t size) {
    std::shared_ptr<ByteBuffer> buffer(new ByteBuffer);
    const std::size_t wanted = size == 0 ? 1 : size;
#ifdef __linux__
    // Large buffers come straight from mmap with transparent huge pages asked for: first touch
    // of fresh memory dominates the cost of reading a big document otherwise.
    if (wanted >= kHugePage) {
        const std::size_t capacity = (wanted + kHugePage - 1) / kHugePage * kHugePage;
        void* p =
            mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            throw std::bad_alloc();
        madvise(p, capacity, MADV_HUGEPAGE);
        buffer->data_ = static_cast<char*>(p);
        buffer->capacity_ = capacity;
        buffer->mapped_ = true;
        buffer->size_ = size;
        return buffer;
    }
#endif
    buffer->data_ = static_cast<char*>(std::malloc(wanted));
    if (!buffer->data_)
        throw std::bad_alloc();
    buffer->capacity_ = wanted;
    buffer->size_ = size;
    return buffer;
}

std::shared_ptr<ByteBuffer> ByteBuffer::fromByteArray(const QByteArray& bytes) {
    auto buffer = allocate(std::size_t(bytes.size()));
    if (!bytes.isEmpty())
        std::memcpy(buffer->data(), bytes.constData(), std::size_t(bytes.size()));
    return buffer;
}

ByteBuffer::~ByteBuffer() {
#ifdef __linux__
    if (mapped_) {
        munmap(data_, capacity_);
        return;
    }
#endif
    std::free(data_);
}

SharedBytes::SharedBytes(const QByteArray& bytes)
    : owner_(ByteBuffer::fromByteArray(bytes)), offset_(0), size_(std::size_t(bytes.size())) {}

namespace {

#ifdef __unix__
// Reads the first `size` bytes of `fd` into `to`, large files in two halves at once: reading into
// fresh memory costs as much in first touching it as in copying, and both then go on two cores.
// Gives how many bytes came; `error` gets errno on a failure.
std::size_t readFromStart(int fd, char* to, std::size_t size, int* error, std::size_t offset = 0) {
    if (size < std::size_t(kReadInHalves))
        return readRange(fd, to, offset, size, error);
    const std::size_t half = size / 2;
    std::size_t second = 0;
    int secondError = 0;
    std::future<void> other = runAside(
        [&] { second = readRange(fd, to + half, offset + half, size - half, &secondError); });
    const std::size_t first = readRange(fd, to, offset, half, error);
    other.wait();
    if (*error == 0)
        *error = secondError;
    return first < half ? first : half + second;
}
#endif

QString systemError(int code) {
    return QString::fromLocal8Bit(std::strerror(code));
}

} // namespace

#ifdef __unix__
namespace {

// Reads `size` bytes from `offset` on of the open file `fd`, trusting them only when the file's
// identity stayed the same from before the read to after it.
std::shared_ptr<const ByteBuffer>
readCheckedRange(int fd, std::int64_t offset, std::optional<std::int64_t> size, QString* error) {
    const auto failed = [error](const QString& why) {
        if (error)
            *error = why;
        return nullptr;
    };
    // The file's identity before and after: bytes of a file that was written meanwhile may be
    // half old and half new, and are not taken.
    const std::optional<FileIdentity> before = fileIdentity(fd);
    if (!before)
        return failed(systemError(errno));
    runReadHook(fd);
    auto buffer = ByteBuffer::allocate(std::size_t(size.value_or(before->size)));
    int code = 0;
    const std::size_t got =
        readFromStart(fd, buffer->data(), buffer->size(), &code, std::size_t(offset));
    if (code != 0)
        return failed(systemError(code));
    const std::optional<FileIdentity> after = fileIdentity(fd);
    if (!after)
        return failed(systemError(errno));
    if (got != buffer->size() || *after != *before)
        return failed(QStringLiteral("Файл изменился во время чтения"));
    return buffer;
}

} // namespace

std::shared_ptr<const ByteBuffer> readDocumentFile(const QString& path, QString* error) {
    const backup::ContentSource source(QFile::encodeName(path).constData());
    if (source.fd() < 0) {
        if (error)
            *error = systemError(errno);
        return nullptr;
    }
    if (!source.fromBackup())
        return readCheckedRange(source.fd(), 0, std::nullopt, error);
    return readCheckedRange(source.fd(), source.offset(), source.backupLength(), error);
}
#else
std::shared_ptr<const ByteBuffer> readDocumentFile(const QString& path, QString* error) {
    return readWholeFile(path, error);
}
#endif

std::shared_ptr<const ByteBuffer> readWholeFile(const QString& path, QString* error) {
    const auto failed = [error](const QString& why) {
        if (error)
            *error = why;
        return nullptr;
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return failed(file.errorString());
#ifdef __unix__
    return readCheckedRange(file.handle(), 0, std::nullopt, error);
#else
    const qint64 size = file.size();
    if (size < 0)
        return failed(file.errorString());
    auto buffer = ByteBuffer::allocate(std::size_t(size));
    if (file.read(buffer->data(), size) != size)
        return failed(file.errorString());
    return buffer;
#endif
}

} // namespace qorlith
