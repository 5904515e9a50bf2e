#pragma once
// A recovery journal read back from its path, as a test looks at what a designer wrote.
#include "core/recoveryjournal.h"

#include <QFile>
#include <QString>
#include <fcntl.h>
#include <optional>
#include <unistd.h>

namespace qorlith::test {

inline std::optional<JournalContents> readJournalFile(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::optional<JournalContents> contents = readJournal(fd);
    ::close(fd);
    return contents;
}

} // namespace qorlith::test
