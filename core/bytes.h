#pragma once
// Shared, immutable byte storage. A file read whole lives in one buffer; the pictures cut from it
// keep the buffer alive and point into it, so a loaded document holds its JPEG data only once.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstddef>
#include <memory>
#include <sys/types.h>
#include <vector>

class QSaveFile;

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

// Writes the chunks, in order, to a new file in the target's folder, checks every write's byte
// count, flushes the file to disk and renames it over `path`, giving it the old file's owner, group
// and mode. Where that rename would change the file's identity (the folder refuses a new file, the
// new file cannot take the old owner and group, the file has other hard links) the old file is
// written over in place and cut to the new length instead, after copying it to a synced backup,
// mode 0600: beside it, or where the folder refuses new files in the suite's folder of the user's
// cache folder ($XDG_CACHE_HOME, else ~/.cache). Without a backup nothing is written. A symbolic
// link is followed and its target written. The new file is locked while it is written (see
// processlock.h) and its name is synced into the folder after the rename; a save first removes the
// new files that saves into the same folder left behind when they were killed, and only those. On a
// failure the old file stays byte for byte as it was: the rename path never touches it, and a
// failed in-place write is undone from the backup, which is then removed, as it is after a
// successful save. Only where even that undoing fails the backup stays, and `keptBackup` gets its
// path (else it is cleared). `error` says why. An existing file whose owner may not write it counts
// as a failure, also for a user who could override that.
bool writeFileAtomically(const QString& path, const std::vector<QByteArrayView>& chunks,
                         QString* error = nullptr, QString* keptBackup = nullptr);

// The system calls of writeFileAtomically that tests watch or make fail. A member left null uses
// the real call; nullptr for the whole puts back every real one.
struct FileCallsForTesting {
    ssize_t (*write)(int fd, const void* data, std::size_t size) = nullptr;
    int (*fsync)(int fd) = nullptr; // of files and of folders
    int (*rename)(const char* from, const char* to) = nullptr;
    int (*unlink)(const char* path) = nullptr;
};
void setFileCallsForTesting(const FileCallsForTesting* calls);

// For a new file made from data produced piece by piece (an export): open(), write() as often as
// needed, commit(). The data goes to a temporary file beside the target, which the commit syncs
// and renames over it. Until the commit succeeds the old file stays as it was; a failed step,
// cancel() or dropping the writer removes the temporary file. An existing file whose owner may not
// write it counts as a failure.
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(const QString& path);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    bool open();
    bool write(QByteArrayView bytes);
    // Flushes and syncs the data, then renames it over the target.
    bool commit();
    void cancel();
    // Why the last step failed.
    const QString& errorString() const { return error_; }

private:
    bool fail(const QString& why);
    QString path_;
    QString error_;
    std::unique_ptr<QSaveFile> file_;
    qint64 written_ = 0;
    qint64 writtenBehind_ = 0; // bytes handed to the disk's write-back so far
};

} // namespace qorlith
