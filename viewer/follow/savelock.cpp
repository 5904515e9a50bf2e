#include "viewer/follow/savelock.h"

#include "core/fileio/processlock.h"
#include "core/fileio/savebackup.h"
#include "core/savetemporaries.h"

#include <QFile>
#include <QFileInfo>

#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace qorlith {

namespace {

// Whether the plain file `name` (in the folder open as `folder`, or absolute) is locked by a
// running process. The lock is only tried, never waited for, and let go at once.
bool lockedFile(int folder, const char* name) {
    const int fd =
        ::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    const bool held =
        ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && tryLockFile(fd) == LockTry::Held;
    ::close(fd);
    return held;
}

bool newFileLocked(const QString& folder, const QString& document) {
    const QByteArray name = QFile::encodeName(document);
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return false;
    bool held = false;
    while (const dirent* entry = ::readdir(dir)) {
        if (saving::isTemporaryOf(entry->d_name, std::string_view(name.constData(), name.size())) &&
            lockedFile(::dirfd(dir), entry->d_name)) {
            held = true;
            break;
        }
    }
    ::closedir(dir);
    return held;
}

bool backupLocked(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    if (lockedFile(AT_FDCWD, backup::besideName(native.toStdString()).c_str()))
        return true;
    struct stat st {};
    if (::stat(native.constData(), &st) != 0)
        return false;
    const std::string cached =
        backup::cacheName(std::uint64_t(st.st_dev), std::uint64_t(st.st_ino));
    return !cached.empty() && lockedFile(AT_FDCWD, cached.c_str());
}

} // namespace

bool saveRunning(const QString& path) {
    // A save writes the file a link points to, beside it.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    const QFileInfo target(canonical.isEmpty() ? path : canonical);
    return backupLocked(target.filePath()) || newFileLocked(target.path(), target.fileName());
}

} // namespace qorlith
