// The mark is written and read with the system calls, so that the lock of processlock.h is held on
// the very descriptor the mark was written through, and so that a mark is only ever removed by the
// designer whose mark it still is (the same file, checked by its identity).
#include "core/authorlock.h"

#include "core/fileio/fileidentity.h"
#include "core/fileio/processlock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSysInfo>
#include <cerrno>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace qorlith {

namespace {

constexpr qint64 kLongestMark = 4096;

// Whether `path` names the file open as `fd` (and not a file put in its place since).
bool isAt(int fd, const QByteArray& path) {
    struct stat there {};
    const std::optional<FileIdentity> open = fileIdentity(fd);
    return open && ::lstat(path.constData(), &there) == 0 &&
           open->sameFile(
               {.inode = std::uint64_t(there.st_ino), .device = std::uint64_t(there.st_dev)});
}

bool writeWhole(int fd, const QByteArray& text) {
    if (::ftruncate(fd, 0) != 0)
        return false;
    qint64 done = 0;
    while (done < text.size()) {
        const ssize_t n =
            ::pwrite(fd, text.constData() + done, std::size_t(text.size() - done), off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

QByteArray readSome(int fd) {
    QByteArray text(kLongestMark, '\0');
    qint64 done = 0;
    while (done < kLongestMark) {
        const ssize_t n =
            ::pread(fd, text.data() + done, std::size_t(kLongestMark - done), off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    text.truncate(done);
    return text;
}

// Opens the mark at `path` for taking it; a mark of another user's that this one may not write is
// removed first, where the folder lets it.
int openForTaking(const QByteArray& path) {
    const int flags = O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW;
    int fd = ::open(path.constData(), flags, 0644);
    if (fd < 0 && errno == EACCES && ::unlink(path.constData()) == 0)
        fd = ::open(path.constData(), flags, 0644);
    return fd;
}

} // namespace

QString authorLockPath(const QString& documentPath) {
    // A symbolic link's target is the file saved, so the mark is beside that.
    const QString target = QFileInfo(documentPath).canonicalFilePath();
    const QFileInfo document(target.isEmpty() ? documentPath : target);
    return document.dir().filePath(QLatin1Char('.') + document.fileName() +
                                   QStringLiteral(".qorlith-lock"));
}

QString authorLockUser() {
    if (const passwd* entry = ::getpwuid(::geteuid()); entry && entry->pw_name)
        return QString::fromLocal8Bit(entry->pw_name);
    const QString fromEnvironment = qEnvironmentVariable("USER");
    return fromEnvironment.isEmpty() ? QString::number(::geteuid()) : fromEnvironment;
}

QString authorLockHost() {
    return QSysInfo::machineHostName();
}

QByteArray authorLockText(const AuthorLockOwner& owner) {
    return "user=" + owner.user.toUtf8() + "\nhost=" + owner.host.toUtf8() +
           "\npid=" + QByteArray::number(owner.pid) +
           "\ntime=" + owner.time.toUTC().toString(Qt::ISODate).toUtf8() + '\n';
}

std::optional<AuthorLockOwner> parseAuthorLock(const QByteArray& text) {
    AuthorLockOwner owner;
    int seen = 0;
    for (const QByteArray& line : text.split('\n')) {
        const qsizetype equals = line.indexOf('=');
        if (equals <= 0)
            continue;
        const QByteArray key = line.left(equals);
        const QString value = QString::fromUtf8(line.mid(equals + 1));
        bool ok = true;
        if (key == "user")
            owner.user = value;
        else if (key == "host")
            owner.host = value;
        else if (key == "pid")
            owner.pid = value.toLongLong(&ok);
        else if (key == "time")
            ok = (owner.time = QDateTime::fromString(value, Qt::ISODate)).isValid();
        else
            continue;
        if (!ok)
            return std::nullopt;
        ++seen;
    }
    if (seen != 4 || owner.user.isEmpty() || owner.host.isEmpty())
        return std::nullopt;
    return owner;
}

AuthorLock::AuthorLock(AuthorLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

AuthorLock& AuthorLock::operator=(AuthorLock&& other) noexcept {
    if (this != &other) {
        release();
        fd_ = std::exchange(other.fd_, -1);
        path_ = std::move(other.path_);
    }
    return *this;
}

bool AuthorLock::acquire(const QString& documentPath) {
    release();
    const QString path = authorLockPath(documentPath);
    const QByteArray name = QFile::encodeName(path);
    const QByteArray text = authorLockText({.user = authorLockUser(),
                                            .host = authorLockHost(),
                                            .pid = qint64(::getpid()),
                                            .time = QDateTime::currentDateTime()});
    for (int attempt = 0; attempt < 4; ++attempt) {
        const int fd = openForTaking(name);
        if (fd < 0)
            return false; // the folder refuses the mark
        const LockTry locked = tryLockFile(fd);
        if (locked == LockTry::Held || !isAt(fd, name)) {
            // A live mark the user chose to replace, or one replaced while it was opened.
            if (locked == LockTry::Held)
                ::unlink(name.constData());
            ::close(fd);
            continue;
        }
        if (!writeWhole(fd, text)) {
            ::unlink(name.constData());
            ::close(fd);
            return false;
        }
        fd_ = fd;
        path_ = path;
        return true;
    }
    return false;
}

void AuthorLock::release() {
    if (fd_ < 0)
        return;
    const QByteArray name = QFile::encodeName(path_);
    if (isAt(fd_, name))
        ::unlink(name.constData());
    ::close(fd_);
    fd_ = -1;
    path_.clear();
}

bool AuthorLock::holds(const QString& documentPath) const {
    return fd_ >= 0 && isAt(fd_, QFile::encodeName(authorLockPath(documentPath)));
}

std::optional<AuthorLockOwner> otherAuthor(const QString& documentPath, const AuthorLock& own) {
    if (own.holds(documentPath))
        return std::nullopt;
    const QByteArray name = QFile::encodeName(authorLockPath(documentPath));
    int fd = ::open(name.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0 && (errno == EACCES || errno == EROFS)) // another user's mark, or a read-only disk
        fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return std::nullopt;
    std::optional<AuthorLockOwner> owner = parseAuthorLock(readSome(fd));
    // Another host's designer cannot be tested from here: its mark stays live.
    if (owner && owner->host == authorLockHost() && !lockedByRunningProcess(fd))
        owner.reset();
    ::close(fd); // and with it the lock a free mark's test took
    return owner;
}

} // namespace qorlith
