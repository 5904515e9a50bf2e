#include "core/saveinplace.h"

#include "core/fileio/processlock.h"
#include "core/fileio/savebackup.h"
#include "core/savecalls.h"
#include "core/savesettle.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qorlith::saving {

namespace {

// The buffer a backup is copied through, both ways.
constexpr qsizetype kCopyBuffer = qsizetype(1) << 20;

std::uint64_t totalBytes(const std::vector<QByteArrayView>& chunks) {
    std::uint64_t total = 0;
    for (QByteArrayView chunk : chunks)
        total += std::uint64_t(chunk.size());
    return total;
}

// Makes the suite's folder in the user's cache folder, private to the user, where it is missing.
void makeCacheFolder() {
    const QByteArray folder = QByteArray::fromStdString(backup::cacheFolder());
    if (folder.isEmpty())
        return;
    ::mkdir(folder.left(folder.lastIndexOf('/')).constData(), 0700);
    ::mkdir(folder.constData(), 0700);
}

// Copies `length` bytes (fewer when `from` ends first) from the start of `from` to the current
// position of `to`, adding them to `sum`. 0 on success, else the errno; `copied` gets the count.
int copyBytes(int from, int to, qint64 length, backup::Checksum* sum, qint64* copied) {
    std::vector<char> buffer(std::size_t(qMin(qint64(kCopyBuffer), qMax(length, qint64(1)))));
    *copied = 0;
    while (*copied < length) {
        const ssize_t got =
            ::pread(from, buffer.data(), std::size_t(qMin(qint64(buffer.size()), length - *copied)),
                    off_t(*copied));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return errno;
        if (got == 0)
            return 0;
        sum->add(buffer.data(), std::size_t(got));
        const int code = writeChunks(to, {QByteArrayView(buffer.data(), got)});
        if (code != 0)
            return code;
        *copied += got;
    }
    return 0;
}

// Whether `name` is still the file open as `fd`.
bool stillNamed(const std::string& name, int fd) {
    struct stat named {
    }, opened{};
    return ::lstat(name.c_str(), &named) == 0 && ::fstat(fd, &opened) == 0 &&
           named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
}

// Takes the lock of the new file open as `fd`, waiting a little for a reader that looked at it
// just then; false when another holds it on.
bool lockNew(int fd) {
    for (int attempt = 0; attempt < 200; ++attempt) {
        if (tryLockFile(fd) != LockTry::Held)
            return true;
        ::usleep(1000);
    }
    return false;
}

// The backup's file, new and locked: beside the document, or in the cache folder where its folder
// refuses new files. Its path, or empty with errno set.
std::string createBackupFile(const std::string& document, const struct stat& st, int* fd) {
    for (int attempt = 0; attempt < 10; ++attempt) {
        std::string name = backup::besideName(document);
        *fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (*fd < 0 && (errno == EACCES || errno == EPERM)) {
            makeCacheFolder();
            name = backup::cacheName(std::uint64_t(st.st_dev), std::uint64_t(st.st_ino));
            *fd = name.empty() ? -1
                               : ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (name.empty())
                errno = ENOENT;
        }
        if (*fd < 0)
            return {};
        if (!lockNew(*fd)) {
            ::close(*fd);
            *fd = -1;
            errno = EBUSY;
            return {};
        }
        if (stillNamed(name, *fd))
            return name;
        ::close(*fd);
        *fd = -1; // removed as cut short by a look that came just before the lock
    }
    errno = EEXIST;
    return {};
}

// A synced copy of the old file, private to the saving user and locked while the save runs, kept
// until the new content is safely written over the old (savebackup.h).
class Backup {
public:
    Backup() = default;
    Backup(const Backup&) = delete;
    Backup& operator=(const Backup&) = delete;
    ~Backup() {
        if (fd_ >= 0)
            ::close(fd_);
    }

    // Copies `target` to its backup, whose header records the new content too. 0 on success, else
    // the errno (nothing is left behind).
    int make(const QString& target, const std::vector<QByteArrayView>& chunks) {
        const int source = ::open(QFile::encodeName(target).constData(), O_RDONLY | O_CLOEXEC);
        if (source < 0)
            return errno;
        struct stat st {};
        int code = ::fstat(source, &st) == 0 ? 0 : errno;
        if (code == 0)
            path_ = createBackupFile(QFile::encodeName(target).toStdString(), st, &fd_);
        if (code == 0 && path_.empty())
            code = errno;
        if (code == 0)
            code = fill(source, st, chunks);
        ::close(source);
        if (code != 0 && fd_ >= 0) {
            discard();
        } else if (code == 0) {
            syncFolder(QFileInfo(QFile::decodeName(path_.c_str())).path());
        }
        return code;
    }

    // Writes the old content back over the file open as `fd` and cuts it to the old length.
    bool restore(int fd) const { return restoreFromBackup(fd_, std::uint64_t(length_), fd) == 0; }

    // Removes the backup, its lock still held.
    void discard() {
        unlinkCall(path_.c_str());
        ::close(fd_);
        fd_ = -1;
    }

    // Leaves the copy where it is and says where that is, wherever the process runs.
    QString keep() {
        ::close(fd_);
        fd_ = -1;
        return QFileInfo(QFile::decodeName(path_.c_str())).absoluteFilePath();
    }

private:
    // The old content after the header, then the header, and the whole synced.
    int fill(int source, const struct stat& st, const std::vector<QByteArrayView>& chunks) {
        int code = 0;
#ifdef FALLOC_FL_KEEP_SIZE
        // Space is claimed first, so that a full disk refuses the backup rather than cutting it.
        if (::fallocate(fd_, 0, 0, off_t(backup::kHeaderSize) + st.st_size) != 0 &&
            errno != EOPNOTSUPP && errno != ENOSYS)
            code = errno;
#endif
        backup::Checksum old;
        if (code == 0 && ::lseek(fd_, off_t(backup::kHeaderSize), SEEK_SET) < 0)
            code = errno;
        if (code == 0)
            code = copyBytes(source, fd_, st.st_size, &old, &length_);
        if (code == 0 && ::ftruncate(fd_, off_t(backup::kHeaderSize) + off_t(length_)) != 0)
            code = errno;
        backup::Checksum fresh;
        for (QByteArrayView chunk : chunks)
            fresh.add(chunk.data(), std::size_t(chunk.size()));
        backup::Header header{std::uint64_t(length_),   old.value(),
                              totalBytes(chunks),       fresh.value(),
                              std::uint64_t(st.st_dev), std::uint64_t(st.st_ino)};
        unsigned char bytes[backup::kHeaderSize];
        backup::encodeHeader(header, bytes);
        if (code == 0 && ::lseek(fd_, 0, SEEK_SET) != 0)
            code = errno;
        if (code == 0)
            code = writeChunks(fd_, {QByteArrayView(reinterpret_cast<const char*>(bytes),
                                                    qsizetype(sizeof bytes))});
        if (code == 0 && fsyncCall(fd_) != 0)
            code = errno;
        return code;
    }

    std::string path_;
    int fd_ = -1;
    qint64 length_ = 0;
};

// Writes the chunks from the start of the file and cuts it to their length, on disk.
int writeOver(int fd, const std::vector<QByteArrayView>& chunks, qint64 total) {
    int code = 0;
#ifdef FALLOC_FL_KEEP_SIZE
    if (total > 0 && ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, off_t(total)) != 0 &&
        errno != EOPNOTSUPP && errno != ENOSYS)
        code = errno;
#endif
    if (code == 0)
        code = writeChunks(fd, chunks);
    if (code == 0 && ::ftruncate(fd, off_t(total)) != 0)
        code = errno;
    if (code == 0 && fsyncCall(fd) != 0)
        code = errno;
    return code;
}

} // namespace

bool saveInPlace(const QString& target, const std::vector<QByteArrayView>& chunks, QString* why,
                 QString* keptBackup) {
    const qint64 total = qint64(totalBytes(chunks));
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        quint64(total) > quint64(limit.rlim_cur)) {
        *why = errnoText(EFBIG);
        return false;
    }
    const QByteArray name = QFile::encodeName(target);
    int fd = ::open(name.constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        *why = errnoText(errno);
        return false;
    }
    Backup backup;
    int code = backup.make(target, chunks);
    if (code != 0) {
        ::close(fd);
        *why = errnoText(code);
        return false;
    }
    code = writeOver(fd, chunks, total);
    if (code == 0) {
        code = closeChecked(fd);
        fd = -1;
    }
    if (code == 0) {
        backup.discard();
        return true;
    }
    *why = errnoText(code);
    if (fd < 0) // the close reported the failure: the file is opened again to put it back
        fd = ::open(name.constData(), O_WRONLY | O_CLOEXEC);
    bool restored = fd >= 0 && backup.restore(fd);
    if (fd >= 0)
        restored = closeChecked(fd) == 0 && restored;
    if (restored) {
        backup.discard();
    } else {
        const QString kept = backup.keep();
        if (keptBackup)
            *keptBackup = kept;
    }
    return false;
}

} // namespace qorlith::saving
