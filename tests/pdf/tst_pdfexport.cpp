// The PDF export checked through the file it writes, with poppler-utils and qpdf: structure,
// outline and links, text, the embedded pictures' bytes and colours, and the atomic write.
#include "coreUnit.h"
#include "cp1251.h"
#include "jpegfixtures.h"
#include "pdfcheck.h"
#include "pdfexport.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace qorlith;
using namespace qorlith::test;

namespace {

DocText cp(const char* utf8) {
    return toCp1251(QString::fromUtf8(utf8));
}

// Document text that would do harm if it were ever taken as markup or PDF syntax.
const char kHostile[] = "<b>Жирный</b> &amp; A&B %PDF-1.4 ) ( \\ endstream /Type /Page >> <script>";

Picture picture(const QByteArray& jpeg) {
    return Picture::fromJpeg(jpeg);
}

DocumentModel makeDoc(const QList<QPair<DocText, QList<DocumentItem>>>& sections,
                      const QList<Picture>& pictures = {}) {
    DocumentModel doc;
    for (const auto& [title, items] : sections) {
        doc.SectionTitles.append(title);
        doc.SectionItems.append(items);
    }
    doc.Pictures = pictures;
    doc.PictureInUse = QList<bool>(pictures.size(), true);
    return doc;
}

} // namespace

class TestPdfExport : public QObject {
    Q_OBJECT
private slots:
    void init() { QVERIFY(dir_.isValid()); }

    void structureOutlineAndLinks() {
        const DocumentModel doc = makeDoc({
            {cp("Первый раздел"), {{ikHeader, cp("Заголовок"), 0}, {ikText, cp("Текст"), 0}}},
            {DocText(), {}},
            {cp(kHostile), {{7, cp("невидимый"), 0}}},
        });
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("doc.pdf"));
        QCOMPARE(pdf::exportPdf(doc, QStringLiteral("Мой документ"), out).status,
                 pdf::ExportStatus::Ok);
        QCOMPARE(qpdfProblems(out), QString());
        QCOMPARE(pageCount(out), 4); // the contents page, then one page per section
        QCOMPARE(pdfTitle(out), QStringLiteral("Мой документ"));
        const QList<OutlineEntry> expected{
            {QStringLiteral("Первый раздел"), 2}, {QString(), 3}, {QString::fromUtf8(kHostile), 4}};
        QCOMPARE(outline(out), expected);
        QCOMPARE(firstPageLinkTargets(out), (QList<int>{2, 3, 4}));
        QCOMPARE(fontsNotEmbedded(out), QStringList());
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"doc.pdf"});
    }

    void textIsTheDocumentsText() {
        const DocumentModel doc =
            makeDoc({{cp("Горы"),
                      {{ikHeader, cp("Кавказский хребет"), 0},
                       {ikText, cp("Первая строка\r\nВторая строка, ёЁ «кавычки» — тире"), 0},
                       {ikPicture, cp(kHostile), 0},
                       {5, cp("не показывается"), 0},
                       {ikText, cp("Конец"), 0}}},
                     {cp("Море"), {{ikText, DocText("\x01\x02 tab\there"), 0}}}},
                    {picture(makeJpeg(40, 30))});
        const QString out = dir_.filePath(QStringLiteral("text.pdf"));
        QCOMPARE(pdf::exportPdf(doc, QStringLiteral("Имя"), out).status, pdf::ExportStatus::Ok);
        const QString expected = collapsedWhitespace(
            QString::fromUtf8(
                "Имя Горы Море "
                "Горы Кавказский хребет Первая строка Вторая строка, ёЁ «кавычки» — тире ") +
            QString::fromUtf8(kHostile) + QString::fromUtf8(" Конец Море tab here"));
        const QString text = pdfText(out);
        QVERIFY2(text == expected, qPrintable(text + QLatin1Char('\n') + expected));
    }

    void longTextGoesOnToNewPages() {
        DocText lines;
        for (int i = 0; i < 150; ++i)
            lines += cp("Строка номер ") + DocText::number(i) + "\r\n";
        const DocumentModel doc =
            makeDoc({{cp("Длинный"), {{ikText, lines, 0}}}, {cp("Второй"), {}}});
        const QString out = dir_.filePath(QStringLiteral("long.pdf"));
        QCOMPARE(pdf::exportPdf(doc, QStringLiteral("long"), out).status, pdf::ExportStatus::Ok);
        QCOMPARE(qpdfProblems(out), QString());
        const int pages = pageCount(out);
        QVERIFY2(pages >= 5, qPrintable(QString::number(pages)));
        QCOMPARE(outline(out).last().page, pages); // the second section starts on the last page
        QCOMPARE(firstPageLinkTargets(out), (QList<int>{2, pages}));
        QVERIFY(pdfText(out).contains(QStringLiteral("Строка номер 149 Второй")));
    }

    void picturesAreTheStoredBytes() {
        const QList<QByteArray> jpegs{makeJpeg(64, 48, Qt::red, JpegKind::Baseline),
                                      makeJpeg(640, 480, Qt::green, JpegKind::Progressive),
                                      makeJpeg(30, 900, Qt::gray, JpegKind::Greyscale),
                                      makeJpeg(2000, 100, Qt::red, JpegKind::Cmyk)};
        QList<Picture> pictures;
        QList<DocumentItem> items;
        for (int k = 0; k < jpegs.size(); ++k) {
            pictures.append(picture(jpegs[k]));
            items.append({ikPicture, cp("Картинка ") + DocText::number(k), k});
        }
        items.append({ikPicture, cp("Снова первая"), 0}); // shown twice, stored once
        const DocumentModel doc = makeDoc({{cp("Картинки"), items}}, pictures);
        const QString out = dir_.filePath(QStringLiteral("pictures.pdf"));
        QCOMPARE(pdf::exportPdf(doc, QStringLiteral("p"), out).status, pdf::ExportStatus::Ok);
        QCOMPARE(qpdfProblems(out), QString());
        const QList<QByteArray> images = pdfImages(out); // one per drawing
        QCOMPARE(images.size(), jpegs.size() + 1);
        for (int k = 0; k < images.size(); ++k)
            QVERIFY2(images[k] == jpegs[k % jpegs.size()],
                     qPrintable(QStringLiteral("picture %1 differs").arg(k)));
        const QList<int> objects = imageObjects(out);
        QCOMPARE(objects.size(), images.size());
        QCOMPARE(objects.last(), objects.first());
        QCOMPARE(QSet<int>(objects.begin(), objects.end()).size(), jpegs.size());
    }

    // Adobe CMYK data is stored inverted; a reader must show the picture red, not nearly black.
    void cmykPictureKeepsItsColours() {
        const DocumentModel doc = makeDoc({{cp("CMYK"), {{ikPicture, cp("красный"), 0}}}},
                                          {picture(makeJpeg(300, 300, Qt::red, JpegKind::Cmyk))});
        const QString out = dir_.filePath(QStringLiteral("cmyk.pdf"));
        QCOMPARE(pdf::exportPdf(doc, QStringLiteral("c"), out).status, pdf::ExportStatus::Ok);
        const QImage page = renderPage(out, 2, 36);
        QVERIFY(!page.isNull());
        int red = 0, dark = 0;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x) {
                const QColor c = page.pixelColor(x, y);
                red += c.red() > 200 && c.green() < 80 && c.blue() < 80;
                dark += c.red() < 60 && c.green() < 60 && c.blue() < 60;
            }
        QVERIFY2(red > 1000, qPrintable(QStringLiteral("red %1, dark %2").arg(red).arg(dark)));
    }

    // A picture that cannot go into the PDF (empty, or its slot left out because its header could
    // not be read) becomes a framed box; its caption stays and the export succeeds.
    void unusablePictureBecomesABox() {
        DocumentModel doc = makeDoc(
            {{cp("Рамки"), {{ikPicture, cp("пустая"), 0}, {ikPicture, cp("без данных"), 1}}}},
            {Picture::fromJpeg(QByteArray()), Picture()});
        doc.PictureInUse[1] = false;
        const QString out = dir_.filePath(QStringLiteral("box.pdf"));
        QCOMPARE(pdf::exportPdf(doc, QStringLiteral("b"), out).status, pdf::ExportStatus::Ok);
        QCOMPARE(qpdfProblems(out), QString());
        QCOMPARE(pdfImages(out).size(), 0);
        QVERIFY(pdfText(out).endsWith(QStringLiteral("Рамки пустая без данных")));
    }

    void failedWriteKeepsTheOldFile_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<bool>("cancel");
        QTest::newRow("folder missing") << "missing/out.pdf" << false << false;
        QTest::newRow("read-only file") << "old.pdf" << true << false;
        QTest::newRow("cancelled") << "old.pdf" << false << true;
    }
    void failedWriteKeepsTheOldFile() {
        QFETCH(QString, name);
        QFETCH(bool, readOnly);
        QFETCH(bool, cancel);
        QTemporaryDir dir;
        const QString out = dir.filePath(name);
        const QByteArray old("old contents");
        if (!name.contains(QLatin1Char('/'))) {
            QVERIFY(writeAll(out, old));
            if (readOnly)
                QFile::setPermissions(out, QFile::ReadOwner);
        }
        const DocumentModel doc = makeDoc({{cp("Большая"), {{ikPicture, cp("шум"), 0}}}},
                                          {picture(makeNoiseJpeg(1200, 1000))});
        int reports = 0;
        const pdf::ExportResult result =
            pdf::exportPdf(doc, QStringLiteral("x"), out, [&](qint64, qint64) {
                ++reports;
                return !cancel;
            });
        QCOMPARE(result.status, cancel ? pdf::ExportStatus::Cancelled : pdf::ExportStatus::Failed);
        QCOMPARE(result.error.isEmpty(), cancel);
        if (cancel)
            QCOMPARE(reports, 1);
        QCOMPARE(readAll(out), name.contains(QLatin1Char('/')) ? QByteArray() : old);
        const QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        QCOMPARE(left, name.contains(QLatin1Char('/')) ? QStringList() : QStringList{"old.pdf"});
    }

    void progressRisesToTheEnd() {
        const DocumentModel doc = makeDoc({{cp("Большая"), {{ikPicture, cp("шум"), 0}}}},
                                          {picture(makeNoiseJpeg(1200, 1000))});
        QList<QPair<qint64, qint64>> reports;
        const QString out = dir_.filePath(QStringLiteral("progress.pdf"));
        QCOMPARE(pdf::exportPdf(doc, QStringLiteral("x"), out,
                                [&](qint64 done, qint64 total) {
                                    reports.append({done, total});
                                    return true;
                                })
                     .status,
                 pdf::ExportStatus::Ok);
        QVERIFY(reports.size() >= 3);
        for (qsizetype i = 1; i < reports.size(); ++i) {
            QVERIFY(reports[i].first >= reports[i - 1].first);
            QCOMPARE(reports[i].second, reports[0].second);
        }
        QCOMPARE(reports.last().first, reports.last().second);
        QVERIFY(QFile::remove(out));
    }

private:
    QTemporaryDir dir_;
};

QTEST_GUILESS_MAIN(TestPdfExport)
#include "tst_pdfexport.moc"
