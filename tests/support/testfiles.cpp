/*
 * Opens, transfers and closes a file within one call; a write that stores fewer bytes than given
 * counts as failed.
 */
#include "tests/support/testfiles.h"

#include <QFile>

namespace qorlith::test {

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace qorlith::test
