#pragma once
// Whole-file reads and writes for test fixtures.
#include <QByteArray>
#include <QString>

namespace qorlith::test {

// The file's bytes; empty when it cannot be read.
QByteArray readAll(const QString& path);
// Writes the bytes, replacing the file; false on any failure.
bool writeAll(const QString& path, const QByteArray& bytes);

} // namespace qorlith::test
