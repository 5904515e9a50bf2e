#pragma once
// Writes of replaceFileContent that fail on purpose: on the file being saved (known by its device
// and inode) or on any other file (the backup), once a number of bytes went through, with an error
// or with a short write followed by one that writes nothing. And a log of the calls a save makes,
// in order. Children forked while either is installed inherit it.
#include "core/fileio/fileidentity.h"
#include "core/fileio/savebackup.h"
#include "core/savefile.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qorlith::test {

enum class WriteFault { Eio, NoSpace, Short };

enum class FaultOn {
    Target,           // the in-place write; putting the old content back goes through
    TargetAndRestore, // every write to the file once the first one failed
    Backup,           // the copy of the old file
    // The in-place write, after the copy of the old file lost its second half (something else
    // changed it); putting the old content back goes through.
    TargetAfterBackupCut,
};

class FaultyWrites {
public:
    // Installs the fault for writes to `target` (or to other files), from byte `after` on.
    FaultyWrites(const QString& target, FaultOn on, WriteFault fault, qint64 after) {
        const int fd = ::open(QFile::encodeName(target).constData(), O_PATH | O_CLOEXEC);
        const std::optional<FileIdentity> identity = fd < 0 ? std::nullopt : fileIdentity(fd);
        if (fd >= 0)
            ::close(fd);
        state() = {identity.value_or(FileIdentity()), on, fault, after, 0, false, -1};
        FileCallsForTesting calls;
        calls.write = &FaultyWrites::write;
        setFileCallsForTesting(&calls);
    }
    ~FaultyWrites() { setFileCallsForTesting(nullptr); }
    FaultyWrites(const FaultyWrites&) = delete;
    FaultyWrites& operator=(const FaultyWrites&) = delete;

private:
    struct State {
        FileIdentity target;
        FaultOn on;
        WriteFault fault;
        qint64 after;
        qint64 written;
        bool tripped;
        int otherFd; // the last other file written to: the backup
    };
    static State& state() {
        static State s{};
        return s;
    }

    static ssize_t write(int fd, const void* data, std::size_t size) {
        State& s = state();
        const std::optional<FileIdentity> identity = fileIdentity(fd);
        const bool toTarget = identity && identity->sameFile(s.target);
        const bool aimed = s.on == FaultOn::Backup ? !toTarget : toTarget;
        if (!toTarget)
            s.otherFd = fd;
        if (!aimed || (s.tripped && s.on != FaultOn::TargetAndRestore && s.on != FaultOn::Backup))
            return ::write(fd, data, size);
        const qint64 left = s.tripped ? 0 : s.after - s.written;
        if (left > 0) {
            const ssize_t done = ::write(fd, data, std::min(size, std::size_t(left)));
            if (done > 0)
                s.written += done;
            return done;
        }
        s.tripped = true;
        struct stat backup {};
        if (s.on == FaultOn::TargetAfterBackupCut && ::fstat(s.otherFd, &backup) == 0 &&
            ::ftruncate(s.otherFd, backup.st_size / 2) != 0)
            return -1;
        if (s.fault == WriteFault::Short)
            return 0;
        errno = s.fault == WriteFault::Eio ? EIO : ENOSPC;
        return -1;
    }
};

// Every write, sync, rename and unlink of replaceFileContent while it is installed, in order, as
// "<call> <file>": the file is "doc" (the saved file, by its name), "temporary" (the rename path's
// new file), "backup", "folder" or "other". A call repeated on the same file is one entry.
class FileCallLog {
public:
    explicit FileCallLog(const QString& target) {
        log().clear();
        targetName() = QFileInfo(target).fileName();
        FileCallsForTesting calls;
        calls.write = [](int fd, const void* data, std::size_t size) {
            record(QStringLiteral("write ") + kindOf(fd));
            return ::write(fd, data, size);
        };
        calls.fsync = [](int fd) {
            record(QStringLiteral("sync ") + kindOf(fd));
            return ::fsync(fd);
        };
        calls.rename = [](const char* from, const char* to) {
            record(QStringLiteral("rename ") + kindOf(QFile::decodeName(from)) + QLatin1Char(' ') +
                   kindOf(QFile::decodeName(to)));
            return ::rename(from, to);
        };
        calls.unlink = [](const char* path) {
            record(QStringLiteral("unlink ") + kindOf(QFile::decodeName(path)));
            return ::unlink(path);
        };
        setFileCallsForTesting(&calls);
    }
    ~FileCallLog() { setFileCallsForTesting(nullptr); }
    FileCallLog(const FileCallLog&) = delete;
    FileCallLog& operator=(const FileCallLog&) = delete;

    QStringList calls() const { return log(); }

private:
    static QStringList& log() {
        static QStringList calls;
        return calls;
    }
    static QString& targetName() {
        static QString name;
        return name;
    }
    static void record(const QString& call) {
        if (log().isEmpty() || log().constLast() != call)
            log() << call;
    }
    static QString kindOf(const QString& path) {
        const QString name = QFileInfo(path).fileName();
        if (name == targetName())
            return QStringLiteral("doc");
        if (name.endsWith(QLatin1String(".saving")))
            return QStringLiteral("temporary");
        if (name.endsWith(QLatin1String(backup::kBackupSuffix)))
            return QStringLiteral("backup");
        return QStringLiteral("other");
    }
    static QString kindOf(int fd) {
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode))
            return QStringLiteral("folder");
        char link[64];
        std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        char target[4096];
        const ssize_t length = ::readlink(link, target, sizeof target);
        return length > 0 ? kindOf(QFile::decodeName(QByteArray(target, length)))
                          : QStringLiteral("other");
    }
};

} // namespace qorlith::test
