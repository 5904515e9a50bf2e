/*
 * Ends an interrupted in-place save by comparing nothing itself: the backup lookup reports a state
 * and a content verdict, and these decide whether bytes are copied back. Control runs from opening
 * the file, through the lookup, to the settling step, which restores first and removes the backup
 * last. Both descriptors stay open until that step has returned.
 */
#include "core/savesettle.h"

#include "core/fileio/savebackup.h"
#include "core/savecalls.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace qorlith {

namespace saving {

int restoreFromBackup(int backup, std::uint64_t length, int fd) {
    constexpr std::uint64_t kBuffer = std::uint64_t(1) << 20;
    // The extra byte keeps the buffer non-empty for an empty old file: length 0 gives 1 byte,
    // length 5 gives 6.
    std::vector<char> buffer(std::size_t(std::min(kBuffer, length + 1)));
    if (::lseek(fd, 0, SEEK_SET) != 0)
        return errno;
    for (std::uint64_t done = 0; done < length;) {
        const ssize_t got =
            ::pread(backup, buffer.data(),
                    std::size_t(std::min<std::uint64_t>(buffer.size(), length - done)),
                    off_t(backup::kHeaderSize + done));
        if (got < 0 && errno == EINTR)
            continue;
        // End of file before `length` bytes means the backup is shorter than recorded, so it fails
        // with EIO before the cut.
        if (got <= 0)
            return got < 0 ? errno : EIO;
        const int code = writeChunks(fd, {QByteArrayView(buffer.data(), got)});
        if (code != 0)
            return code;
        done += std::uint64_t(got);
    }
    if (::ftruncate(fd, off_t(length)) != 0 || fsyncCall(fd) != 0)
        return errno;
    return 0;
}

} // namespace saving

namespace {

using namespace saving;

// Removes the backup while its lock is held, and makes its going last.
void removeBackup(const backup::Found& found) {
    unlinkCall(found.path.c_str());
    syncFolder(QFileInfo(QFile::decodeName(found.path.c_str())).path());
}

Settled settle(const backup::Found& found, int fd, QString* why) {
    switch (found.state) {
    case backup::State::None:
        return Settled::Nothing;
    case backup::State::Running:
        *why = QStringLiteral("another save of the file is under way");
        return Settled::Busy;
    case backup::State::Incomplete:
        removeBackup(found);
        return Settled::Removed;
    case backup::State::Complete:
        break;
    }
    // Only torn content is written over; if `fd` is read-only the restore fails and the backup
    // stays.
    if (found.content == backup::Content::Torn) {
        const int code = restoreFromBackup(found.fd, found.header.oldLength, fd);
        if (code != 0) {
            *why = errnoText(code);
            return Settled::Failed;
        }
    }
    removeBackup(found);
    // Content neither torn nor new counts as Restored without a write.
    return found.content == backup::Content::New ? Settled::Removed : Settled::Restored;
}

} // namespace

Settled settleInterruptedSave(const QString& path, QString* why) {
    QString reason;
    const QByteArray name = QFile::encodeName(resolveLinks(path));
    int fd = ::open(name.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0) // a file that cannot be written can still lose a stale backup
        fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return Settled::Nothing;
    const backup::Found found = backup::findBackup(name.toStdString(), fd, true);
    const Settled result = settle(found, fd, &reason);
    if (found.fd >= 0)
        ::close(found.fd);
    ::close(fd); // the restored content was synced, which reports its write errors
    // Results other than Busy and Failed leave an empty reason, clearing the caller's string.
    if (why)
        *why = reason;
    return result;
}

} // namespace qorlith
