#include "core/savetemporaries.h"

#include "core/fileio/processlock.h"
#include "core/savecalls.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace qorlith::saving {

namespace {

// The rename path's new file: "." + the file's name + "." + a random part + ".saving". Only names
// of exactly this form are ever removed as leftovers of killed saves.
constexpr std::string_view kTemporarySuffix = ".saving";
// Base-36 digits of a 32-bit number, zeros in front.
constexpr qsizetype kRandomWidth = 7;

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

} // namespace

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

namespace {

// Whether `name` has the form createTemporary gives: "." + at least one character + "." + the
// random part + the suffix.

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

} // namespace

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

bool isTemporaryOf(std::string_view name, std::string_view document) {
    return name.size() ==
               2 + document.size() + std::size_t(kRandomWidth) + kTemporarySuffix.size() &&
           name.substr(1, document.size()) == document && isTemporaryName(name);
}

} // namespace qorlith::saving
