#include "core/saveinplace.h"

#include "core/savecalls.h"
#include "core/savetemporaries.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qorlith::saving {

namespace {

// The buffer a backup is copied through, both ways.
constexpr qsizetype kCopyBuffer = qsizetype(1) << 20;

qint64 totalSize(const std::vector<QByteArrayView>& chunks) {
    qint64 total = 0;
    for (QByteArrayView chunk : chunks)
        total += chunk.size();
    return total;
}

// The folder of the suite's own in the user's cache folder ($XDG_CACHE_HOME, else ~/.cache),
// made private to the user where it is missing; empty when there is no such place.
QString cacheFolder() {
    QByteArray base = qgetenv("XDG_CACHE_HOME");
    if (!base.startsWith('/')) { // a relative setting counts as none
        const QByteArray home = qgetenv("HOME");
        if (!home.startsWith('/'))
            return {};
        base = home + "/.cache";
    }
    const QByteArray folder = base + "/qorlith";
    ::mkdir(base.constData(), 0700);
    ::mkdir(folder.constData(), 0700);
    return QFile::decodeName(folder);
}

// Copies `length` bytes (fewer when `from` ends first, unless `exact`) from the start of `from` to
// the current position of `to`. 0 on success, else the errno; `copied` gets the count.
int copyBytes(int from, int to, qint64 length, bool exact, qint64* copied) {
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
            return exact ? EIO : 0;
        const int code = writeChunks(to, {QByteArrayView(buffer.data(), got)});
        if (code != 0)
            return code;
        *copied += got;
    }
    return 0;
}

// A synced copy of the old file, private to the saving user, kept until the new content is safely
// written over the old.
class Backup {
public:
    Backup() = default;
    Backup(const Backup&) = delete;
    Backup& operator=(const Backup&) = delete;
    ~Backup() {
        if (fd_ >= 0)
            ::close(fd_);
    }

    // Copies `target` beside it, or into the cache folder when its folder refuses new files. 0 on
    // success, else the errno (nothing is left behind).
    int make(const QString& target) {
        const int source = ::open(QFile::encodeName(target).constData(), O_RDONLY | O_CLOEXEC);
        if (source < 0)
            return errno;
        const QFileInfo info(target);
        path_ = createUnique(info.path(), QLatin1Char('.') + info.fileName() + QLatin1Char('.'),
                             QStringLiteral(".backup"), O_RDWR, 0600, &fd_);
        if (path_.isEmpty() && (errno == EACCES || errno == EPERM)) {
            const QString cache = cacheFolder();
            if (cache.isEmpty())
                errno = ENOENT;
            else
                path_ = createUnique(cache, info.fileName() + QLatin1Char('.'),
                                     QStringLiteral(".backup"), O_RDWR, 0600, &fd_);
        }
        if (path_.isEmpty()) {
            const int code = errno;
            ::close(source);
            return code;
        }
        struct stat st {};
        int code = ::fstat(source, &st) == 0 ? 0 : errno;
#ifdef FALLOC_FL_KEEP_SIZE
        // Space is claimed first, so that a full disk refuses the backup rather than cutting it.
        if (code == 0 && st.st_size > 0 && ::fallocate(fd_, 0, 0, st.st_size) != 0 &&
            errno != EOPNOTSUPP && errno != ENOSYS)
            code = errno;
#endif
        if (code == 0)
            code = copyBytes(source, fd_, st.st_size, false, &length_);
        if (code == 0 && ::ftruncate(fd_, off_t(length_)) != 0)
            code = errno;
        if (code == 0 && fsyncCall(fd_) != 0)
            code = errno;
        ::close(source);
        if (code != 0) {
            discard();
            return code;
        }
        syncFolder(QFileInfo(path_).path());
        return 0;
    }

    // Writes the old content back over the file open as `fd` and cuts it to the old length.
    bool restore(int fd) const {
        qint64 copied = 0;
        return ::lseek(fd, 0, SEEK_SET) == 0 && copyBytes(fd_, fd, length_, true, &copied) == 0 &&
               ::ftruncate(fd, off_t(length_)) == 0 && fsyncCall(fd) == 0;
    }

    void discard() {
        ::close(fd_);
        fd_ = -1;
        unlinkCall(QFile::encodeName(path_).constData());
    }

    // Leaves the copy where it is and says where that is, wherever the process runs.
    QString keep() {
        ::close(fd_);
        fd_ = -1;
        return QFileInfo(path_).absoluteFilePath();
    }

private:
    QString path_;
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
    const qint64 total = totalSize(chunks);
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
    int code = backup.make(target);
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
