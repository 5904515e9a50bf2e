// Saving a file so that it stays the same file: normally a new file renamed over the old one, and
// the old file written in place where a rename would change what it is (saveinplace.h).
#include "core/savefile.h"

#include "core/savecalls.h"
#include "core/saveinplace.h"
#include "core/savesettle.h"
#include "core/savetemporaries.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace qorlith {

using namespace saving;

namespace {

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

} // namespace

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
    // An interrupted save of the file is settled first, so that no stale backup outlives this one.
    const Settled settled = oldFile ? settleInterruptedSave(target, &why) : Settled::Nothing;
    if (settled == Settled::Busy || settled == Settled::Failed) {
        // nothing is written over a file whose old content may still be needed
    } else if (exists && !(old.st_mode & S_IWUSR)) {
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
