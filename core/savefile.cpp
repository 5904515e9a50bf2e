// Saving a file so that it stays the same file: normally a new file renamed over the old one, and
// the old file written in place where a rename would change what it is.
#include "bytes.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qorlith {

namespace {

// One large write to a nearly full disk may come back short without an error; each chunk is
// written in pieces and every count is checked.
constexpr qsizetype kPiece = qsizetype(64) << 20;

QString errnoText(int code) {
    return code == 0 ? QStringLiteral("short write") : qt_error_string(code);
}

// The file a path stands for: a symbolic link is followed to its target, which is what gets
// written, so the link stays a link. A relative link stays relative to the link's folder, so that a
// relative path keeps working where the folders above the current one cannot be searched.
QString resolveLinks(const QString& path) {
    QString current = path;
    for (int depth = 0; depth < 128; ++depth) {
        char target[4096];
        const ssize_t length =
            ::readlink(QFile::encodeName(current).constData(), target, sizeof target);
        if (length < 0)
            return current; // not a link (or nothing there): this is the file
        if (size_t(length) == sizeof target)
            return path;
        const QString next = QFile::decodeName(QByteArray(target, length));
        current = next.startsWith(QLatin1Char('/'))
                      ? next
                      : QFileInfo(current).path() + QLatin1Char('/') + next;
    }
    return path;
}

// Writes every chunk, in order, from the current position. 0 on success, else the errno (EIO for a
// write that wrote nothing and gave no error).
int writeChunks(int fd, const std::vector<QByteArrayView>& chunks) {
    for (QByteArrayView chunk : chunks) {
        for (qsizetype done = 0; done < chunk.size();) {
            const qsizetype piece = qMin(kPiece, chunk.size() - done);
            const ssize_t written = ::write(fd, chunk.data() + done, std::size_t(piece));
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                return written < 0 ? errno : EIO;
            done += written;
        }
    }
    return 0;
}

qint64 totalSize(const std::vector<QByteArrayView>& chunks) {
    qint64 total = 0;
    for (QByteArrayView chunk : chunks)
        total += chunk.size();
    return total;
}

int closeChecked(int fd) {
    return ::close(fd) == 0 || errno == EINTR ? 0 : errno;
}

// A new file beside `target`, open for writing: its name, or empty with errno set.
QString createSibling(const QString& target, int mode, int* fd) {
    const QFileInfo info(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = info.path() + QLatin1Char('/') + QLatin1Char('.') + info.fileName() +
                             QLatin1Char('.') +
                             QString::number(QRandomGenerator::global()->generate(), 36);
        *fd = ::open(QFile::encodeName(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                     mode);
        if (*fd >= 0)
            return name;
        if (errno != EEXIST)
            return {};
    }
    return {};
}

// Gives the new file the old one's owner and group, where allowed: any owner for root; for the
// owner of the new file, keeping the owner, any group they belong to. True when the new file ends
// up with both.
bool takeOwnership(int fd, const struct stat& old) {
    struct stat now {};
    if (::fstat(fd, &now) != 0)
        return false;
    if (now.st_uid == old.st_uid && now.st_gid == old.st_gid)
        return true;
    if (::fchown(fd, old.st_uid, old.st_gid) != 0)
        return false;
    return ::fstat(fd, &now) == 0 && now.st_uid == old.st_uid && now.st_gid == old.st_gid;
}

enum class Renamed { Done, Failed, NotPossible };

// The normal path: a new file in the same folder, written, synced, given the old file's owner,
// group and mode, and renamed over the target. NotPossible (nothing left behind) when the folder
// refuses the new file or the old owner and group cannot be given to it.
Renamed saveByRename(const QString& target, const struct stat* old,
                     const std::vector<QByteArrayView>& chunks, QString* why) {
    int fd = -1;
    // An existing file's content stays private to its readers until the mode is copied over.
    const QString temp = createSibling(target, old ? 0600 : 0666, &fd);
    if (temp.isEmpty()) {
        const int code = errno;
        if (old && (code == EACCES || code == EPERM))
            return Renamed::NotPossible;
        *why = errnoText(code);
        return Renamed::Failed;
    }
    const QByteArray tempName = QFile::encodeName(temp);
    auto discard = [&](Renamed result) {
        ::close(fd);
        ::unlink(tempName.constData());
        return result;
    };
    if (old && !takeOwnership(fd, *old))
        return discard(Renamed::NotPossible);
    int code = writeChunks(fd, chunks);
    if (code == 0 && ::fsync(fd) != 0)
        code = errno;
    // After the owner: changing the owner clears the set-user and set-group bits.
    if (code == 0 && old && ::fchmod(fd, old->st_mode & 07777) != 0)
        code = errno;
    if (code != 0) {
        *why = errnoText(code);
        return discard(Renamed::Failed);
    }
    code = closeChecked(fd);
    if (code == 0 && ::rename(tempName.constData(), QFile::encodeName(target).constData()) != 0)
        code = errno;
    if (code != 0) {
        ::unlink(tempName.constData());
        *why = errnoText(code);
        return Renamed::Failed;
    }
    return Renamed::Done;
}

// Writes over the existing file and cuts it to the new length. This cannot be undone half way, so
// what can be checked beforehand is: the file size limit and the disk space for the new length.
bool saveInPlace(const QString& target, const std::vector<QByteArrayView>& chunks, QString* why) {
    const qint64 total = totalSize(chunks);
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        quint64(total) > quint64(limit.rlim_cur)) {
        *why = errnoText(EFBIG);
        return false;
    }
    const int fd = ::open(QFile::encodeName(target).constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        *why = errnoText(errno);
        return false;
    }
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
    if (code == 0 && ::fsync(fd) != 0)
        code = errno;
    if (code == 0)
        code = closeChecked(fd);
    else
        ::close(fd);
    if (code != 0)
        *why = errnoText(code);
    return code == 0;
}

} // namespace

bool writeFileAtomically(const QString& path, const std::vector<QByteArrayView>& chunks,
                         QString* error) {
    QString why;
    const QString target = resolveLinks(path);
    struct stat old {};
    const bool exists = ::stat(QFile::encodeName(target).constData(), &old) == 0;
    // Only a regular file is kept as it was; anything else in its place is replaced.
    const struct stat* oldFile = exists && S_ISREG(old.st_mode) ? &old : nullptr;
    bool saved = false;
    if (exists && !(old.st_mode & S_IWUSR)) {
        why = QStringLiteral("the file is read-only");
    } else {
        // Another name of the file would keep the old content after a rename.
        const Renamed renamed = oldFile && old.st_nlink > 1
                                    ? Renamed::NotPossible
                                    : saveByRename(target, oldFile, chunks, &why);
        saved = renamed == Renamed::Done ||
                (renamed == Renamed::NotPossible && saveInPlace(target, chunks, &why));
    }
    if (!saved && error)
        *error = why;
    return saved;
}

} // namespace qorlith
