// qorlith-thumbnailer -s SIZE INPUT OUTPUT: writes the document's thumbnail as a PNG to OUTPUT, as
// file managers run thumbnailers. Exits with 1, writing nothing, when the document has no picture
// to show or cannot be read; with 2 on a wrong command line. Needs no display.
#include "thumbnail.h"

#include <QCoreApplication>
#include <QString>

#include <cstdio>
#include <cstring>

namespace {

int usage(const char* program) {
    std::fprintf(stderr, "usage: %s -s SIZE INPUT OUTPUT\n", program);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 5 || std::strcmp(argv[1], "-s") != 0)
        return usage(argv[0]);
    bool ok = false;
    const int size = QString::fromLocal8Bit(argv[2]).toInt(&ok);
    if (!ok || size <= 0 || size > 4096)
        return usage(argv[0]);
    const QString input = QString::fromLocal8Bit(argv[3]);
    const QString output = QString::fromLocal8Bit(argv[4]);

    // PNG is built into the toolkit: no plugin folder is searched, which would cost more than the
    // thumbnail itself and load code the thumbnailer does not need.
    QCoreApplication::setLibraryPaths({});
    QString why;
    const QImage thumbnail = qorlith::documentThumbnail(input, size, &why);
    if (thumbnail.isNull()) {
        std::fprintf(stderr, "%s: %s\n", argv[3], qPrintable(why));
        return 1;
    }
    if (!qorlith::writePngAtomically(thumbnail, output, &why)) {
        std::fprintf(stderr, "%s: %s\n", argv[4], qPrintable(why));
        return 1;
    }
    return 0;
}
