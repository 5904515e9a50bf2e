// The pictures of an export, written to the file while its pages are drawn: exactly the pictures
// the pages show, each once, with the image dictionary the drawing gives its placeholder.
#include "core/coreUnit.h"
#include "core/cp1251.h"
#include "pdf/pdfexport.h"
#include "pdf/pdfpictures.h"
#include "pdf/pdfrender.h"
#include "tests/pdf/pdfcheck.h"
#include "tests/support/jpegfixtures.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

using namespace qorlith;
using namespace qorlith::test;

namespace {

// The model holds its texts in CP1251, so the UTF-8 literals used for titles and captions are
// converted here first.
DocText cp(const char* utf8) {
    return toCp1251(QString::fromUtf8(utf8));
}

// The slot goes in unchecked, which lets a row ask for slots such as 3 or -1 that a document with
// one picture does not have.
DocumentItem shows(int slot) {
    return {ikPicture, cp("подпись"), slot};
}

// Every object of a PDF, by number, as qpdf reads it (streams without their data).
QMap<int, QJsonObject> objects(const QString& pdf) {
    const ToolRun run = runTool(QStringLiteral("qpdf"),
                                {QStringLiteral("--json=2"), QStringLiteral("--json-key=qpdf"),
                                 QStringLiteral("--json-stream-data=none"), pdf});
    // In version 2 of qpdf's JSON the "qpdf" value is an array whose second element maps object
    // names to objects. If qpdf fails or prints no valid JSON, the array is empty and so is the
    // result, which the callers' counts of images then report.
    const QJsonArray parts =
        QJsonDocument::fromJson(run.out).object()[QStringLiteral("qpdf")].toArray();
    QMap<int, QJsonObject> found;
    const QJsonObject all = parts.size() > 1 ? parts[1].toObject() : QJsonObject();
    for (auto at = all.begin(); at != all.end(); ++at) {
        QString key = at.key(); // "obj:N 0 R"
        // The trailer has a key without this prefix and is left out. For "obj:12 0 R", mid(4)
        // leaves "12 0 R" and the part before the first space gives 12.
        if (key.startsWith(QStringLiteral("obj:")))
            found.insert(key.mid(4).section(QLatin1Char(' '), 0, 0).toInt(), at.value().toObject());
    }
    return found;
}

// The dictionaries of the image streams among `all`, by object number.
QMap<int, QJsonObject> imageDictionaries(const QMap<int, QJsonObject>& all) {
    QMap<int, QJsonObject> images;
    for (auto at = all.begin(); at != all.end(); ++at) {
        // An object that is not a stream yields an empty dictionary here, because a missing JSON
        // key reads as an empty object. It then has no /Subtype and is skipped.
        const QJsonObject dict =
            at.value()[QStringLiteral("stream")].toObject()[QStringLiteral("dict")].toObject();
        if (dict[QStringLiteral("/Subtype")].toString() == QStringLiteral("/Image"))
            images.insert(at.key(), dict);
    }
    return images;
}

// A dictionary's entries as PDF tokens, but those the final file sets itself.
QMap<QString, QString> entries(const QJsonObject& dict) {
    QMap<QString, QString> text;
    for (auto at = dict.begin(); at != dict.end(); ++at) {
        if (QStringList{"/Length", "/Filter", "/Decode", "/DecodeParms"}.contains(at.key()))
            continue;
        const QJsonValue v = at.value();
        // Names are strings in the JSON already and pass as they are; numbers and booleans are
        // turned back into PDF tokens, so 40 becomes "40". An array or dictionary would become an
        // empty string.
        text.insert(at.key(), v.isBool()     ? QString::fromLatin1(v.toBool() ? "true" : "false")
                              : v.isDouble() ? QString::number(v.toDouble())
                                             : v.toString());
    }
    return text;
}

// "/Key value " entries, as imageKeys gives them.
QMap<QString, QString> entries(const QByteArray& keys) {
    // Tokens are paired in turn: "/Width 40 /Height 30 " gives 40 and 30 under their keys. A value
    // with a space inside would shift the pairs after it. No key is skipped here, so a /Length
    // among these keys would make the comparison with the drawn dictionary fail.
    const QStringList tokens =
        QString::fromLatin1(keys).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QMap<QString, QString> text;
    for (qsizetype k = 0; k + 1 < tokens.size(); k += 2)
        text.insert(tokens[k], tokens[k + 1]);
    return text;
}

// Gives each section a title, and marks every picture as in use even if no section shows it. A
// picture missing from the export is therefore missing because of what the pages show, not because
// of this flag.
DocumentModel makeDoc(const QList<QList<DocumentItem>>& sections, const QList<QByteArray>& jpegs) {
    DocumentModel doc;
    for (qsizetype i = 0; i < sections.size(); ++i) {
        doc.SectionTitles.append(cp("Раздел ") + QByteArray::number(i));
        doc.SectionItems.append(sections[i]);
    }
    for (const QByteArray& jpeg : jpegs)
        doc.Pictures.append(Picture::fromJpeg(jpeg));
    doc.PictureInUse = QList<bool>(doc.Pictures.size(), true);
    return doc;
}

} // namespace

class TestPdfPictures : public QObject {
    Q_OBJECT
private slots:
    void init() { QVERIFY(dir_.isValid()); }

    // What the drawing gives a placeholder is what a picture written ahead of the drawing gets.
    void aheadDictionaryIsTheDrawnOne_data() {
        QTest::addColumn<QByteArray>("jpeg");
        QTest::newRow("colour") << makeJpeg(40, 30);
        QTest::newRow("grey") << makeJpeg(17, 9, Qt::gray, JpegKind::Greyscale);
        QTest::newRow("CMYK") << makeJpeg(24, 24, Qt::red, JpegKind::Cmyk);
        QTest::newRow("progressive") << makeJpeg(31, 64, Qt::blue, JpegKind::Progressive);
        QTest::newRow("stored turned") << makeOrientedJpeg(6, {48, 64});
    }
    void aheadDictionaryIsTheDrawnOne() {
        QFETCH(QByteArray, jpeg);
        const DocumentModel doc = makeDoc({{shows(0)}}, {jpeg});
        pdf::EmbeddablePictures embeddable(doc);
        QByteArray drawn;
        // The callback gets the PDF in pieces and joins them in memory; the whole is saved
        // afterwards because qpdf reads a file.
        const pdf::RenderResult result =
            pdf::renderPart(doc, QStringLiteral("d"), pdf::PartPlan{0, 1, false}, embeddable,
                            [&drawn](QByteArrayView piece) {
                                drawn += piece;
                                return true;
                            });
        QVERIFY(result.ok);
        const QString part = dir_.filePath(QStringLiteral("part.pdf"));
        QFile file(part);
        // Comparing the size catches a short write, and close() flushes the buffer, without which
        // qpdf could see a file cut short.
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(drawn) == drawn.size());
        file.close();
        const QMap<int, QJsonObject> placeholders = imageDictionaries(objects(part));
        // This count must come before first(), which needs a map that is not empty.
        QCOMPARE(placeholders.size(), 1);
        QCOMPARE(entries(pdf::imageKeys(doc.Pictures[0].facts())), entries(placeholders.first()));
    }

    // The file holds an image object for each picture a page shows, once however often it is
    // shown, and none that no page shows.
    void picturesShownAreWrittenOnce_data() {
        QTest::addColumn<QList<QList<DocumentItem>>>("sections");
        QTest::addColumn<QList<QByteArray>>("jpegs");
        QTest::addColumn<int>("pastTheTitles"); // sections of items that have no title
        QTest::addColumn<int>("images");
        const QByteArray a = makeJpeg(40, 30), b = makeJpeg(30, 40, Qt::green);
        // The row with this picture, 32768 pixels wide, expects the export to succeed with one
        // image, that of the ordinary picture beside it.
        const QByteArray beyond = makeJpeg(32768, 1, Qt::gray, JpegKind::Greyscale);
        QTest::newRow("one") << QList<QList<DocumentItem>>{{shows(0)}} << QList{a} << 0 << 1;
        // Three showings of two pictures: the first picture is on both pages but counts once, so
        // two images are expected.
        QTest::newRow("shown on two pages")
            << QList<QList<DocumentItem>>{{shows(0)}, {shows(1), shows(0)}} << QList{a, b} << 0
            << 2;
        QTest::newRow("one not shown")
            << QList<QList<DocumentItem>>{{shows(1)}} << QList{a, b} << 0 << 1;
        QTest::newRow("one past the stand-in limit")
            << QList<QList<DocumentItem>>{{shows(0), shows(1)}} << QList{beyond, a} << 0 << 1;
        QTest::newRow("one empty")
            << QList<QList<DocumentItem>>{{shows(0), shows(1)}} << QList{QByteArray(), a} << 0 << 1;
        // Slots 3 and -1 match no picture in a list of one. They must add no image and must not
        // make the export fail.
        QTest::newRow("a slot beyond the pictures")
            << QList<QList<DocumentItem>>{{shows(3), shows(-1), shows(0)}} << QList{a} << 0 << 1;
        // Two sections keep one title, so the second section's picture is not expected in the file
        // although it is marked as in use.
        QTest::newRow("items of a section without a title")
            << QList<QList<DocumentItem>>{{shows(0)}, {shows(1)}} << QList{a, b} << 1 << 1;
    }
    void picturesShownAreWrittenOnce() {
        QFETCH(QList<QList<DocumentItem>>, sections);
        QFETCH(QList<QByteArray>, jpegs);
        QFETCH(int, pastTheTitles);
        QFETCH(int, images);
        DocumentModel doc = makeDoc(sections, jpegs);
        // Only the titles are cut; the items stay, which leaves the last sections with items but
        // no title.
        doc.SectionTitles.resize(doc.SectionTitles.size() - pastTheTitles);
        const QString out = dir_.filePath(QStringLiteral("shown.pdf"));
        QCOMPARE(pdf::exportPdf(doc, QStringLiteral("s"), out).status, pdf::ExportStatus::Ok);
        QCOMPARE(qpdfProblems(out), QString());
        const QList<int> written = imageDictionaries(objects(out)).keys();
        QCOMPARE(written.size(), images);
        // Each of them is drawn on a page.
        const QList<int> used = imageObjects(out);
        // Sets are compared because a picture on several pages may be listed more than once. An
        // image object that no page uses makes the sets differ.
        QCOMPARE(QSet<int>(used.begin(), used.end()), QSet<int>(written.begin(), written.end()));
    }

private:
    QTemporaryDir dir_;
};

QTEST_GUILESS_MAIN(TestPdfPictures)
#include "tst_pdfpictures.moc"
