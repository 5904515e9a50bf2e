#include "core/savecalls.h"

#include "core/savefile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace qorlith {

namespace {

FileCallsForTesting g_calls;

} // namespace

void setFileCallsForTesting(const FileCallsForTesting* calls) {
    g_calls = calls ? *calls : FileCallsForTesting{};
}

namespace saving {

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

int writeChunks(int fd, const std::vector<QByteArrayView>& chunks) {
    for (QByteArrayView chunk : chunks) {
        for (qsizetype done = 0; done < chunk.size();) {
            const qsizetype piece = qMin(kWritePiece, chunk.size() - done);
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

int closeChecked(int fd) {
    return ::close(fd) == 0 || errno == EINTR ? 0 : errno;
}

void syncFolder(const QString& folder) {
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsyncCall(fd);
        ::close(fd);
    }
}

} // namespace saving

} // namespace qorlith
