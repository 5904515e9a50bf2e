/*
 * Cuts a path after its last separator.
 */
#include "ui/filenamepart.h"

namespace qorlith {

QString fileNamePart(const QString& path) {
#ifdef Q_OS_WIN
    const qsizetype cut =
        qMax(qMax(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char(':'))),
             path.lastIndexOf(QLatin1Char('/')));
#else
    const qsizetype cut = path.lastIndexOf(QLatin1Char('/'));
#endif
    // With no separator cut is -1, so mid(0) returns the whole path.
    return path.mid(cut + 1);
}

} // namespace qorlith
