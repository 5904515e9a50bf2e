// The save driver scripts/save-kill.py kills at random moments; not part of the suite's tests.
//   savedriver save DOCUMENT CONTENT   writes CONTENT's bytes over DOCUMENT as a save does, saying
//                                      "go" on standard output just before the save starts
//   savedriver read DOCUMENT COPY      reads DOCUMENT as the viewer does and writes it to COPY
//   savedriver settle DOCUMENT         settles an interrupted save, as the designer's open does
#include "core/bytes.h"
#include "core/savefile.h"
#include "core/savesettle.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdio>
#include <cstring>

using namespace qorlith;

namespace {

int save(const QString& document, const QString& content) {
    const auto bytes = readWholeFile(content);
    if (!bytes)
        return 2;
    const QByteArrayView all(bytes->data(), qsizetype(bytes->size()));
    const qsizetype third = all.size() / 3;
    std::puts("go");
    std::fflush(stdout);
    QString why;
    if (!replaceFileContent(
            document, {all.first(third), all.sliced(third, third), all.sliced(2 * third)}, &why)) {
        std::fprintf(stderr, "save failed: %s\n", qPrintable(why));
        return 1;
    }
    return 0;
}

int read(const QString& document, const QString& copy) {
    QString why;
    const auto bytes = readDocumentFile(document, &why);
    if (!bytes) {
        std::fprintf(stderr, "read failed: %s\n", qPrintable(why));
        return 1;
    }
    QFile out(copy);
    return out.open(QIODevice::WriteOnly) &&
                   out.write(bytes->data(), qint64(bytes->size())) == qint64(bytes->size())
               ? 0
               : 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "save") == 0)
        return save(QFile::decodeName(argv[2]), QFile::decodeName(argv[3]));
    if (argc == 4 && std::strcmp(argv[1], "read") == 0)
        return read(QFile::decodeName(argv[2]), QFile::decodeName(argv[3]));
    if (argc == 3 && std::strcmp(argv[1], "settle") == 0) {
        std::printf("%d\n", int(settleInterruptedSave(QFile::decodeName(argv[2]))));
        return 0;
    }
    std::fputs("usage: savedriver save|read|settle DOCUMENT [FILE]\n", stderr);
    return 2;
}
