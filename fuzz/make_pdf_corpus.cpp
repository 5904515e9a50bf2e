// Writes the PDF export fuzzer's seed corpus: small documents built field by field, so that they
// can also hold what the writer would refuse (pictures whose header cannot be read). One document
// per picture of the picture corpus (shown in two sections, so the PDF stores it once), one with
// all of them, captions of every byte value, a text running over pages, thousands of tiny sections,
// and pictures too wide, too tall or unreadable for a page.
#include "core/jpeg/jpegencode.h"
#include "tests/support/documentbytes.h"

#include <QDir>
#include <QFile>

#include <cstdio>
#include <vector>

using qorlith::test::documentFile;

namespace {

using qorlith::JpegSampling;

// A w × h flat grey picture at quality 50.
QByteArray jpeg(int w, int h, JpegSampling sampling) {
    const std::vector<unsigned char> pixels(std::size_t(w) * std::size_t(h) * 3, 160);
    return QByteArray::fromStdString(qorlith::encodeJpeg(
        pixels.data(), w, h, 0, qorlith::JpegPixels::Rgb, {.quality = 50, .sampling = sampling}));
}

// A JPEG header whose frame says w × h, cut off after the first scan's header: readable, never
// decodable.
QByteArray forgedHeader(int w, int h) {
    QByteArray bytes = jpeg(16, 16, JpegSampling::Chroma444);
    const qsizetype frame = bytes.indexOf("\xFF\xC0");
    const qsizetype scan = bytes.indexOf("\xFF\xDA");
    if (frame < 0 || scan < 0)
        return {};
    bytes[frame + 5] = char(h >> 8);
    bytes[frame + 6] = char(h & 0xFF);
    bytes[frame + 7] = char(w >> 8);
    bytes[frame + 8] = char(w & 0xFF);
    return bytes.left(scan + 14);
}

DocumentItem item(ItemKind kind, const QByteArray& caption, qint32 picture = 0) {
    return DocumentItem{kind, caption, picture};
}

bool write(const QDir& dir, const QString& name, const QByteArray& bytes) {
    QFile file(dir.filePath(name));
    const bool ok = !bytes.isEmpty() && file.open(QIODevice::WriteOnly) &&
                    file.write(bytes) == bytes.size() && file.flush();
    if (!ok)
        std::fprintf(stderr, "cannot write %s\n", qPrintable(name));
    return ok;
}

QList<QByteArray> sectionTitles(int count, const QByteArray& prefix) {
    QList<QByteArray> titles;
    for (int i = 0; i < count; ++i)
        titles.append(prefix + QByteArray::number(i));
    return titles;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s PICTURE_CORPUS FOLDER\n", argv[0]);
        return 2;
    }
    const QDir pictureDir(QString::fromLocal8Bit(argv[1]));
    const QDir dir(QString::fromLocal8Bit(argv[2]));
    bool ok = true;

    // Each picture in a document of its own, and all of them in one.
    QList<QByteArray> all;
    QList<QByteArray> allTitles;
    QList<QList<DocumentItem>> allItems;
    const QStringList names = pictureDir.entryList({QStringLiteral("*.jpg")}, QDir::Files);
    for (const QString& name : names) {
        QFile file(pictureDir.filePath(name));
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(name));
            return 1;
        }
        const QByteArray picture = file.readAll();
        const QByteArray caption = name.toLatin1();
        ok = write(dir, QStringLiteral("picture-%1.qorlix").arg(QFileInfo(name).completeBaseName()),
                   documentFile({caption, "again"},
                                {{item(ikHeader, "\xd1\xed\xe8\xec\xee\xea"),
                                  item(ikPicture, caption), item(ikText, "text")},
                                 {item(ikPicture, caption)}},
                                {picture})) &&
             ok;
        allItems.append({item(ikPicture, caption, qint32(all.size()))});
        allTitles.append(caption);
        all.append(picture);
    }
    ok =
        write(dir, QStringLiteral("pictures-all.qorlix"), documentFile(allTitles, allItems, all)) &&
        ok;

    // Captions of every byte value: each byte eight times in a caption of its own, and all 256 in
    // each kind of text.
    QByteArray every;
    for (int b = 0; b < 256; ++b)
        every.append(char(b));
    QList<DocumentItem> captions;
    for (int b = 0; b < 256; ++b)
        captions.append(item(ikPicture, QByteArray(8, char(b)), b % 2));
    ok = write(dir, QStringLiteral("captions-every-byte.qorlix"),
               documentFile(
                   {every, "bytes"},
                   {{item(ikHeader, every), item(ikText, every), item(ikPicture, every)}, captions},
                   {jpeg(8, 8, JpegSampling::Greyscale), QByteArray()})) &&
         ok;

    // A text over several pages, a word too long for a line, a header at a page's foot.
    QByteArray words;
    while (words.size() < 2500)
        words += "\xf1\xeb\xee\xe2\xee word \r\n";
    ok = write(dir, QStringLiteral("long-text.qorlix"),
               documentFile({"long"},
                            {{item(ikText, words), item(ikHeader, "h"),
                              item(ikText, QByteArray(600, 'W')), item(ikPicture, "p")}},
                            {jpeg(16, 16, JpegSampling::Chroma420)})) &&
         ok;

    // Thousands of tiny sections: contents pages and a page each.
    ok = write(dir, QStringLiteral("sections-2000.qorlix"),
               documentFile(QList<QByteArray>(2000), {}, {})) &&
         ok;
    QList<QList<DocumentItem>> tiny;
    for (int i = 0; i < 300; ++i)
        tiny.append({item(i % 3 + 1, "x", 0)});
    ok =
        write(dir, QStringLiteral("sections-300-items.qorlix"),
              documentFile(sectionTitles(300, "s"), tiny, {jpeg(8, 8, JpegSampling::Chroma444)})) &&
        ok;

    // Pictures a page cannot hold as they are: wider or taller than a page, headers claiming the
    // largest sizes, data with no readable header, an empty picture, odd kinds.
    ok = write(dir, QStringLiteral("pictures-odd-sizes.qorlix"),
               documentFile(
                   {"sizes", "forged"},
                   {{item(ikPicture, "wide", 0), item(ikPicture, "tall", 1),
                     item(ikPicture, "unreadable", 4), item(ikPicture, "empty", 5),
                     item(-1, "odd kind"), item(ikPicture, "wide again", 0)},
                    {item(ikPicture, "forged large", 2), item(ikPicture, "forged wide", 3)}},
                   {jpeg(2400, 8, JpegSampling::Chroma420), jpeg(8, 2400, JpegSampling::Chroma422),
                    forgedHeader(30000, 20000), forgedHeader(65000, 1),
                    QByteArray("\xFF\xD8 not a picture"), QByteArray()})) &&
         ok;
    return ok ? 0 : 1;
}
