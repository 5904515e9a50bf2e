#pragma once
// Writes of writeFileAtomically that fail on purpose: on the file being saved (known by its device
// and inode) or on any other file (the backup), once a number of bytes went through, with an error
// or with a short write followed by one that writes nothing. Children forked while it is installed
// inherit it.
#include "bytes.h"
#include "fileidentity.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace qorlith::test {

enum class WriteFault { Eio, NoSpace, Short };

enum class FaultOn {
    Target,           // the in-place write; putting the old content back goes through
    TargetAndRestore, // every write to the file once the first one failed
    Backup,           // the copy of the old file
};

class FaultyWrites {
public:
    // Installs the fault for writes to `target` (or to other files), from byte `after` on.
    FaultyWrites(const QString& target, FaultOn on, WriteFault fault, qint64 after) {
        const int fd = ::open(QFile::encodeName(target).constData(), O_PATH | O_CLOEXEC);
        const std::optional<FileIdentity> identity = fd < 0 ? std::nullopt : fileIdentity(fd);
        if (fd >= 0)
            ::close(fd);
        state() = {identity.value_or(FileIdentity()), on, fault, after, 0, false};
        setWriteCallForTesting(&FaultyWrites::write);
    }
    ~FaultyWrites() { setWriteCallForTesting(nullptr); }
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
        if (!aimed || (s.tripped && s.on == FaultOn::Target))
            return ::write(fd, data, size);
        const qint64 left = s.tripped ? 0 : s.after - s.written;
        if (left > 0) {
            const ssize_t done = ::write(fd, data, std::min(size, std::size_t(left)));
            if (done > 0)
                s.written += done;
            return done;
        }
        s.tripped = true;
        if (s.fault == WriteFault::Short)
            return 0;
        errno = s.fault == WriteFault::Eio ? EIO : ENOSPC;
        return -1;
    }
};

} // namespace qorlith::test
