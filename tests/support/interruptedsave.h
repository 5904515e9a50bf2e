#pragma once
// What an in-place save leaves when it is interrupted, made by hand: the file holding `now` and a
// backup of `old` beside it (or at `backupPath`) whose header announces `fresh`; a backup cut short
// loses its last bytes.
#include "core/fileio/savebackup.h"
#include "tests/support/testfiles.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace qorlith::test {

inline std::uint64_t checksumOf(const QByteArray& bytes) {
    backup::Checksum sum;
    sum.add(bytes.constData(), std::size_t(bytes.size()));
    return sum.value();
}

// The backup's bytes for the file at `path` (which must exist).
inline QByteArray backupBytes(const QString& path, const QByteArray& old, const QByteArray& fresh) {
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    const backup::Header header{std::uint64_t(old.size()),   checksumOf(old),
                                std::uint64_t(fresh.size()), checksumOf(fresh),
                                std::uint64_t(st.st_dev),    std::uint64_t(st.st_ino)};
    unsigned char bytes[backup::kHeaderSize];
    backup::encodeHeader(header, bytes);
    return QByteArray(reinterpret_cast<const char*>(bytes), qsizetype(sizeof bytes)) + old;
}

// The name of the backup beside the file at `path`.
inline QString besideBackup(const QString& path) {
    return QFile::decodeName(backup::besideName(QFile::encodeName(path).toStdString()).c_str());
}

// Leaves the file at `path` holding `now` after a save of `fresh` over `old` was interrupted.
inline bool interruptSave(const QString& path, const QByteArray& old, const QByteArray& fresh,
                          const QByteArray& now, bool cutShort = false,
                          const QString& backupPath = {}) {
    if (!writeAll(path, now))
        return false;
    QByteArray bytes = backupBytes(path, old, fresh);
    if (cutShort)
        bytes.chop(1);
    return writeAll(backupPath.isEmpty() ? besideBackup(path) : backupPath, bytes);
}

} // namespace qorlith::test
