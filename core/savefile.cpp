// Saving a file so that it stays the same file: normally a new file renamed over the old one, and
// the old file written in place where a rename would change what it is. Before an in-place write
// the old content is copied to a backup, which puts it back when the write fails.
#include "core/savefile.h"
#include "core/fileio/processlock.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qorlith {

namespace {

// One large write to a nearly full disk may come back short without an error; each chunk is
// written in pieces and every count is checked.
constexpr qsizetype kPiece = qsizetype(64) << 20;
// The buffer a backup is copied through, both ways.
constexpr qsizetype kCopyBuffer = qsizetype(1) << 20;

// The rename path's new file: "." + the file's name + "." + a random part + ".saving". Only names
// of exactly this form are ever removed as leftovers of killed saves.
constexpr std::string_view kTemporarySuffix = ".saving";
// Base-36 digits of a 32-bit number, zeros in front.
constexpr qsizetype kRandomWidth = 7;

FileCallsForTesting g_calls;

ssize_t writeCall(int fd, const void* data, std::size_t size) {
    return g_calls.write ? g_calls.write(fd, data, size) : ::write(fd, data, size);
}

int fsyncCall(int fd) {
    return g_calls.fsync ? g_calls.fsync(fd) : ::fsync(fd);
}

int renameCall(const char* from, const char* to) {
    return g_calls.rename ? g_calls.rename(from, to) : ::rename(from, to);
}

int unlinkCall(const char* path) {
    return g_calls.unlink ? g_calls.unlink(path) : ::unlink(path);
}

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
            const ssize_t written = writeCall(fd, chunk.data() + done, std::size_t(piece));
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

// A new file of a unique name in `folder` (`prefix`, a random part, `suffix`), open with `access`:
// its name, or empty with errno set.
QString createUnique(const QString& folder, const QString& prefix, const QString& suffix,
                     int access, int mode, int* fd) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = folder + QLatin1Char('/') + prefix +
                             QString::number(QRandomGenerator::global()->generate(), 36)
                                 .rightJustified(kRandomWidth, QLatin1Char('0')) +
                             suffix;
        *fd = ::open(QFile::encodeName(name).constData(), access | O_CREAT | O_EXCL | O_CLOEXEC,
                     mode);
        if (*fd >= 0)
            return name;
        if (errno != EEXIST)
            return {};
    }
    return {};
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether `name` in the folder open as `folder` is still the file open as `fd`.
bool stillNamed(int folder, const char* name, int fd) {
    struct stat named {
    }, opened{};
    return ::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(fd, &opened) == 0 &&
           sameFile(named, opened);
}

// The rename path's new file beside `target`, open for writing and locked, so that other saves see
// it in use: its name, or empty with errno set. A file removed as a leftover between its creation
// and its lock (by a save that found it unlocked) is given up for another. Where the folder cannot
// lock, the file goes unlocked; other saves then leave it alone as one whose lock is untestable.
QString createTemporary(const QString& target, int mode, int* fd) {
    const QFileInfo info(target);
    const QString suffix = QString::fromLatin1(kTemporarySuffix.data(), kTemporarySuffix.size());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name =
            createUnique(info.path(), QLatin1Char('.') + info.fileName() + QLatin1Char('.'), suffix,
                         O_WRONLY, mode, fd);
        if (name.isEmpty())
            return {};
        if (tryLockFile(*fd) != LockTry::Held &&
            stillNamed(AT_FDCWD, QFile::encodeName(name).constData(), *fd))
            return name;
        ::close(*fd); // taken for a leftover by another save, which removes it
    }
    errno = EEXIST;
    return {};
}

// Whether `name` has the form createTemporary gives: "." + at least one character + "." + the
// random part + the suffix.
bool isTemporaryName(std::string_view name) {
    if (name.size() < 3 + kRandomWidth + kTemporarySuffix.size() || name.front() != '.' ||
        !name.ends_with(kTemporarySuffix))
        return false;
    name.remove_suffix(kTemporarySuffix.size());
    const std::string_view random = name.substr(name.size() - kRandomWidth);
    return name[name.size() - kRandomWidth - 1] == '.' &&
           std::all_of(random.begin(), random.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'); });
}

// Removes `name` from the folder open as `folder` (at `path`) when it is a regular file whose lock
// is free: its saver was killed. The lock is held while the file goes, so a save just starting on
// it sees it gone and takes another name.
void removeIfAbandoned(int folder, const QByteArray& path, const char* name) {
    struct stat named {};
    if (::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode))
        return;
    // Open for writing: some network file systems lock nothing else.
    const int fd = ::openat(folder, name, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return;
    if (stillNamed(folder, name, fd) && !lockedByRunningProcess(fd))
        unlinkCall((path + '/' + name).constData());
    ::close(fd);
}

// Removes the new files that saves into `folder` left behind when they were killed. Files of other
// names or kinds, those whose save still runs and those whose lock cannot be tested stay.
void removeLeftovers(const QString& folder) {
    const QByteArray path = QFile::encodeName(folder);
    DIR* dir = ::opendir(path.constData());
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir)) {
        if (isTemporaryName(entry->d_name))
            removeIfAbandoned(::dirfd(dir), path, entry->d_name);
    }
    ::closedir(dir);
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

// Makes a new name in `folder` last through a crash; where the folder cannot be synced, the file's
// own sync is all there is.
void syncFolder(const QString& folder) {
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsyncCall(fd);
        ::close(fd);
    }
}

enum class Renamed { Done, Failed, NotPossible };

// The normal path: a new file in the same folder, locked, written, synced, given the old file's
// owner, group and mode, and renamed over the target, and the folder synced. The lock is held until
// the rename is done. NotPossible (nothing left behind) when the folder refuses the new file or the
// old owner and group cannot be given to it.
Renamed saveByRename(const QString& target, const struct stat* old,
                     const std::vector<QByteArrayView>& chunks, QString* why) {
    int fd = -1;
    // An existing file's content stays private to its readers until the mode is copied over.
    const QString temp = createTemporary(target, old ? 0600 : 0666, &fd);
    if (temp.isEmpty()) {
        const int code = errno;
        if (old && (code == EACCES || code == EPERM))
            return Renamed::NotPossible;
        *why = errnoText(code);
        return Renamed::Failed;
    }
    const QByteArray tempName = QFile::encodeName(temp);
    auto discard = [&](Renamed result) {
        unlinkCall(tempName.constData());
        ::close(fd);
        return result;
    };
    if (old && !takeOwnership(fd, *old))
        return discard(Renamed::NotPossible);
    int code = writeChunks(fd, chunks);
    if (code == 0 && fsyncCall(fd) != 0)
        code = errno;
    // After the owner: changing the owner clears the set-user and set-group bits.
    if (code == 0 && old && ::fchmod(fd, old->st_mode & 07777) != 0)
        code = errno;
    if (code == 0 && renameCall(tempName.constData(), QFile::encodeName(target).constData()) != 0)
        code = errno;
    if (code != 0) {
        *why = errnoText(code);
        return discard(Renamed::Failed);
    }
    // The sync above is what reports the file's write errors; closing only drops the lock.
    ::close(fd);
    syncFolder(QFileInfo(target).path());
    return Renamed::Done;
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

// Writes over the existing file and cuts it to the new length, after copying it to a backup. A
// write that fails part way puts the backup's bytes back; where even that fails, the backup stays
// and `keptBackup` says where. Without a backup nothing is written.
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

} // namespace

void setFileCallsForTesting(const FileCallsForTesting* calls) {
    g_calls = calls ? *calls : FileCallsForTesting{};
}

bool replaceFileContent(const QString& path, const std::vector<QByteArrayView>& chunks,
                        QString* error, QString* keptBackup) {
    QString why;
    if (keptBackup)
        keptBackup->clear();
    const QString target = resolveLinks(path);
    struct stat old {};
    const bool exists = ::stat(QFile::encodeName(target).constData(), &old) == 0;
    // Only a regular file is kept as it was; anything else in its place is replaced.
    const struct stat* oldFile = exists && S_ISREG(old.st_mode) ? &old : nullptr;
    bool saved = false;
    removeLeftovers(QFileInfo(target).path());
    if (exists && !(old.st_mode & S_IWUSR)) {
        why = QStringLiteral("the file is read-only");
    } else {
        // Another name of the file would keep the old content after a rename.
        const Renamed renamed = oldFile && old.st_nlink > 1
                                    ? Renamed::NotPossible
                                    : saveByRename(target, oldFile, chunks, &why);
        saved = renamed == Renamed::Done ||
                (renamed == Renamed::NotPossible && saveInPlace(target, chunks, &why, keptBackup));
    }
    if (!saved && error)
        *error = why;
    return saved;
}

} // namespace qorlith
