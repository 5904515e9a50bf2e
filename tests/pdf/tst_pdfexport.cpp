// The PDF export checked through the file it writes, with poppler-utils and qpdf: structure,
// outline and links, text, the embedded pictures' bytes and colours, and the atomic write.
#include "core/coreUnit.h"
#include "core/cp1251.h"
#include "core/docopen.h"
#include "core/jpeg/jpegerrors.h"
#include "pdf/huffmanjpeg.h"
#include "pdf/pdfexport.h"
#include "pdf/pdfrender.h"
#include "tests/pdf/pdfcheck.h"
#include "tests/support/changewhileread.h"
#include "tests/support/documentbytes.h"
#include "tests/support/jpegfixtures.h"
#include "tests/support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>
#include <future>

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

// The picture as a document's reader takes it; a null picture when the reader leaves it out, as it
// does with data whose header it cannot read. Read on a thread of its own: after a header it
// refuses, the TurboJPEG decompressor of libjpeg-turbo 2.1 stays unusable, and the reader keeps
// one per thread.
Picture pictureAsTheReaderTakesIt(const QByteArray& jpeg) {
    return std::async(std::launch::async,
                      [&jpeg] {
                          try {
                              return Picture::fromJpeg(jpeg);
                          } catch (const CoreError&) {
                              return Picture();
                          }
                      })
        .get();
}

// The mean colour of a picture as the viewer decodes it.
QColor viewerColour(const QByteArray& jpeg) {
    const Picture p = Picture::fromJpeg(jpeg);
    QImage image(p.size(), QImage::Format_RGB32);
    if (!decodeJpeg(jpeg, 8, image.bits(), image.bytesPerLine()))
        return {};
    qint64 sum[3] = {};
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            sum[0] += qRed(c), sum[1] += qGreen(c), sum[2] += qBlue(c);
        }
    const qint64 n = qMax<qint64>(1, qint64(image.width()) * image.height());
    return QColor(int(sum[0] / n), int(sum[1] / n), int(sum[2] / n));
}

// Pixels within `tolerance` of `colour` in each channel.
int pixelsNear(const QImage& image, QColor colour, int tolerance) {
    int near = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            near += qAbs(c.red() - colour.red()) <= tolerance &&
                    qAbs(c.green() - colour.green()) <= tolerance &&
                    qAbs(c.blue() - colour.blue()) <= tolerance;
        }
    return near;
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
        QCOMPARE(ghostscriptProblems(out), QString());
        QCOMPARE(pageCount(out), 4); // the contents page, then one page per section
        QCOMPARE(pdfTitle(out), QStringLiteral("Мой документ"));
        const QList<OutlineEntry> expected{
            {QStringLiteral("Первый раздел"), 2}, {QString(), 3}, {QString::fromUtf8(kHostile), 4}};
        QCOMPARE(outline(out), expected);
        QCOMPARE(firstPageLinkTargets(out), (QList<int>{2, 3, 4}));
        QCOMPARE(fontsNotEmbedded(out), QStringList());
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"doc.pdf"});
    }

    // Sections are drawn in parts at the same time and joined: the pages follow on without a gap,
    // bookmarks and links lead across the joins, and a picture shown in several parts is stored
    // once.
    void partsJoinSeamlessly_data() {
        QTest::addColumn<int>("parts");
        for (int parts = 1; parts <= 4; ++parts)
            QTest::addRow("%d part(s)", parts) << parts;
    }
    void partsJoinSeamlessly() {
        QFETCH(int, parts);
        const QList<QByteArray> jpegs{makeJpeg(64, 48, Qt::red), makeJpeg(48, 64, Qt::blue),
                                      makeJpeg(30, 30, Qt::green, JpegKind::Cmyk)};
        QList<QPair<DocText, QList<DocumentItem>>> sections;
        QList<OutlineEntry> expectedOutline;
        QList<int> expectedTargets;
        QString expectedText = QStringLiteral("Части ");
        QString sectionsText;
        for (int i = 0; i < 12; ++i) {
            const DocText title = cp("Раздел ") + DocText::number(i);
            sections.append({title,
                             {{ikText, cp("Текст ") + DocText::number(i), 0},
                              {ikPicture, cp("Подпись"), i % 3}}});
            expectedOutline.append({fromCp1251(title), i + 2});
            expectedTargets.append(i + 2);
            expectedText += fromCp1251(title) + QLatin1Char(' ');
            sectionsText += QStringLiteral(" %1 Текст %2 Подпись").arg(fromCp1251(title)).arg(i);
        }
        QList<Picture> pictures;
        for (const QByteArray& jpeg : jpegs)
            pictures.append(picture(jpeg));
        const DocumentModel doc = makeDoc(sections, pictures);
        QCOMPARE(pdf::planParts(doc, parts).size(), parts);
        const QString out = dir_.filePath(QStringLiteral("parts.pdf"));
        QCOMPARE(pdf::exportPdf(doc, QStringLiteral("Части"), out, {}, parts).status,
                 pdf::ExportStatus::Ok);
        QCOMPARE(qpdfProblems(out), QString());
        QCOMPARE(ghostscriptProblems(out), QString());
        QCOMPARE(pageCount(out), 13);
        QCOMPARE(outline(out), expectedOutline);
        QCOMPARE(firstPageLinkTargets(out), expectedTargets);
        QCOMPARE(pdfTitle(out), QStringLiteral("Части"));
        QCOMPARE(fontsNotEmbedded(out), QStringList());
        const QString text = pdfText(out);
        expectedText = collapsedWhitespace(expectedText + sectionsText.mid(1));
        QVERIFY2(text == expectedText, qPrintable(text + QLatin1Char('\n') + expectedText));
        const QList<QByteArray> images = pdfImages(out);
        QCOMPARE(images.size(), 12);
        for (int i = 0; i < images.size(); ++i)
            QVERIFY2(images[i] == jpegs[i % 3], qPrintable(QStringLiteral("image %1").arg(i)));
        const QList<int> objects = imageObjects(out);
        QCOMPARE(QSet<int>(objects.begin(), objects.end()).size(), 3);
        for (int i = 3; i < objects.size(); ++i)
            QCOMPARE(objects[i], objects[i % 3]);
    }

    // Many sections over contents pages of their own and parts joined: every page comes once, in
    // order, each contents page's links lead to its entries' sections, every section has its
    // bookmark, and a picture shown in every part is stored once.
    void manySectionsKeepTheirStructure_data() {
        QTest::addColumn<int>("sections");
        QTest::addColumn<int>("parts");
        QTest::newRow("1500 sections, one part") << 1500 << 1;
        QTest::newRow("1500 sections, four parts") << 1500 << 4;
        QTest::newRow("701 sections, three parts") << 701 << 3;
    }
    void manySectionsKeepTheirStructure() {
        QFETCH(int, sections);
        QFETCH(int, parts);
        const int every = 97; // sections showing the picture
        QList<QPair<DocText, QList<DocumentItem>>> list;
        for (int i = 0; i < sections; ++i) {
            QList<DocumentItem> items;
            if (i % every == 0)
                items.append({ikPicture, DocText(), 0});
            list.append({cp("Раздел ") + DocText::number(i), items});
        }
        const QByteArray jpeg = makeJpeg(40, 30, Qt::red);
        const DocumentModel doc = makeDoc(list, {picture(jpeg)});
        const QString out = dir_.filePath(QStringLiteral("many.pdf"));
        QCOMPARE(pdf::exportPdf(doc, QStringLiteral("Много"), out, {}, parts).status,
                 pdf::ExportStatus::Ok);
        QCOMPARE(qpdfProblems(out), QString());
        QCOMPARE(ghostscriptProblems(out), QString());
        const int pages = pageCount(out);
        const int contentsPages = pages - sections; // one page a section
        QVERIFY2(contentsPages >= 2, qPrintable(QString::number(pages)));
        const QList<QList<int>> links = linkTargets(out);
        QCOMPARE(links.size(), pages);
        QList<int> expectedTargets;
        for (int i = 0; i < sections; ++i)
            expectedTargets.append(contentsPages + 1 + i);
        QList<int> targets;
        for (int p = 0; p < pages; ++p) {
            QVERIFY2(p < contentsPages ? !links[p].isEmpty() : links[p].isEmpty(),
                     qPrintable(QStringLiteral("page %1").arg(p + 1)));
            targets += links[p];
        }
        QCOMPARE(targets, expectedTargets);
        const QList<OutlineEntry> entries = outline(out);
        QCOMPARE(entries.size(), sections);
        for (int i = 0; i < sections; i += 50)
            QCOMPARE(entries[i],
                     (OutlineEntry{QStringLiteral("Раздел %1").arg(i), contentsPages + 1 + i}));
        QCOMPARE(entries.last().page, pages);
        const QList<QByteArray> images = pdfImages(out);
        QCOMPARE(images.size(), (sections + every - 1) / every);
        QCOMPARE(images.first(), jpeg);
        const QList<int> objects = imageObjects(out);
        QCOMPARE(QSet<int>(objects.begin(), objects.end()).size(), 1);
    }

    // The split covers every section once, in order, the contents with the first part, and
    // shares the work out so that the parts can finish together.
    void partsShareTheWork_data() {
        QTest::addColumn<int>("sections");
        QTest::addColumn<int>("parts");
        QTest::addColumn<int>("expectedParts");
        QTest::newRow("empty document") << 0 << 2 << 1;
        QTest::newRow("one section") << 1 << 4 << 1;
        QTest::newRow("two sections") << 2 << 2 << 2;
        QTest::newRow("three sections, four parts") << 3 << 4 << 3;
        QTest::newRow("many sections, two parts") << 1000 << 2 << 2;
        QTest::newRow("many sections, four parts") << 1000 << 4 << 4;
        QTest::newRow("one part asked for") << 50 << 1 << 1;
    }
    void partsShareTheWork() {
        QFETCH(int, sections);
        QFETCH(int, parts);
        QFETCH(int, expectedParts);
        QList<QPair<DocText, QList<DocumentItem>>> list;
        for (int i = 0; i < sections; ++i)
            list.append({cp("Раздел"), {{ikText, DocText(200, 'x'), 0}}});
        const QList<pdf::PartPlan> plan = pdf::planParts(makeDoc(list), parts);
        QCOMPARE(plan.size(), expectedParts);
        QVERIFY(plan[0].contents);
        qsizetype next = 0;
        for (const pdf::PartPlan& part : plan) {
            QCOMPARE(part.first, next);
            QVERIFY(part.end > part.first || sections == 0);
            QCOMPARE(part.contents, &part == &plan[0]);
            next = part.end;
        }
        QCOMPARE(next, qsizetype(sections));
        if (sections >= 1000) {
            // Equal sections: the first part, which draws the contents too, takes fewer of them,
            // and no part takes more than its share by much.
            QVERIFY(plan[0].end - plan[0].first < plan[1].end - plan[1].first);
            for (const pdf::PartPlan& part : plan)
                QVERIFY2(part.end - part.first <= 1.1 * sections / parts,
                         qPrintable(QString::number(part.end - part.first)));
        }
    }

    // Long titles and no items: the contents alone take more than a quarter of the work, so the
    // first part draws it with one section, and the others share the rest evenly.
    void heavyContentsLeavesTheRestEven() {
        QList<QPair<DocText, QList<DocumentItem>>> list;
        for (int i = 0; i < 1000; ++i)
            list.append({DocText(100, 'x'), {}});
        const QList<pdf::PartPlan> plan = pdf::planParts(makeDoc(list), 4);
        QCOMPARE(plan.size(), 4);
        QCOMPARE(plan[0].end - plan[0].first, 1);
        for (qsizetype k = 1; k < plan.size(); ++k)
            QVERIFY2(qAbs(plan[k].end - plan[k].first - 333) <= 1,
                     qPrintable(QString::number(plan[k].end - plan[k].first)));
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
        QCOMPARE(ghostscriptProblems(out), QString());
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

    // A camera's photo stands upright on the page, laid out by its upright size, and its stored
    // bytes go in unchanged.
    void pictureUpright_data() { addOrientationRows({240, 160}); }
    void pictureUpright() {
        QFETCH(QByteArray, jpeg);
        const DocumentModel doc =
            makeDoc({{cp("Фото"), {{ikPicture, DocText(), 0}}}}, {picture(jpeg)});
        const QString out = dir_.filePath(QStringLiteral("upright.pdf"));
        QCOMPARE(pdf::exportPdf(doc, QStringLiteral("u"), out).status, pdf::ExportStatus::Ok);
        QCOMPARE(pdfImages(out), QList<QByteArray>{jpeg});
        const QImage page = renderPage(out, 2, 72);
        QVERIFY(!page.isNull());
        // The picture is what the page holds in strong colours.
        QRect shown;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x) {
                const QColor c = page.pixelColor(x, y);
                const int spread = qMax(c.red(), qMax(c.green(), c.blue())) -
                                   qMin(c.red(), qMin(c.green(), c.blue()));
                if (spread > 150)
                    shown |= QRect(x, y, 1, 1);
            }
        QVERIFY2(qAbs(shown.width() * 2 - shown.height() * 3) <= 6,
                 qPrintable(QStringLiteral("%1 x %2").arg(shown.width()).arg(shown.height())));
        const QString problem = uprightCornersProblem(page, shown);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

    // A caption stands under its picture, ending at the picture's right edge, as the page shows
    // it.
    void captionEndsAtItsPicture_data() {
        QTest::addColumn<QSize>("pixels");
        QTest::newRow("portrait") << QSize(150, 400);
        QTest::newRow("landscape") << QSize(300, 200);
        QTest::newRow("wider than the page") << QSize(2400, 600);
    }
    void captionEndsAtItsPicture() {
        QFETCH(QSize, pixels);
        const DocumentModel doc =
            makeDoc({{cp("Фото"), {{ikPicture, cp("Подпись к фото"), 0}}}},
                    {picture(makeJpeg(pixels.width(), pixels.height(), Qt::red))});
        const QString out = dir_.filePath(QStringLiteral("caption.pdf"));
        QCOMPARE(pdf::exportPdf(doc, QStringLiteral("c"), out).status, pdf::ExportStatus::Ok);
        QCOMPARE(qpdfProblems(out), QString());
        const QImage page = renderPage(out, 2, 100);
        QVERIFY(!page.isNull());
        QRect shown, caption;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x) {
                const QColor c = page.pixelColor(x, y);
                if (c.red() > 200 && c.green() < 60 && c.blue() < 60)
                    shown |= QRect(x, y, 1, 1);
                else if (c.blue() - c.red() > 100 && c.blue() - c.green() > 100)
                    caption |= QRect(x, y, 1, 1);
            }
        const QString found = QStringLiteral("picture %1 to %2, caption %3 to %4 from %5")
                                  .arg(shown.left())
                                  .arg(shown.right())
                                  .arg(caption.left())
                                  .arg(caption.right())
                                  .arg(caption.top());
        QVERIFY2(!shown.isEmpty() && !caption.isEmpty() && caption.top() > shown.bottom(),
                 qPrintable(found));
        QVERIFY2(qAbs(caption.right() - shown.right()) <= 3, qPrintable(found));
    }

    // Adobe CMYK data is stored inverted; a reader must show the picture red, not nearly black.
    void cmykPictureKeepsItsColours() {
        const DocumentModel doc = makeDoc({{cp("CMYK"), {{ikPicture, cp("красный"), 0}}}},
                                          {picture(makeJpeg(300, 300, Qt::red, JpegKind::Cmyk))});
        const QString out = dir_.filePath(QStringLiteral("cmyk.pdf"));
        QCOMPARE(pdf::exportPdf(doc, QStringLiteral("c"), out).status, pdf::ExportStatus::Ok);
        for (const QImage& page : {renderPage(out, 2, 36), renderPageWithGhostscript(out, 2, 36)}) {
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
    }

    // An arithmetic-coded picture, which PDF's JPEG filter does not cover, goes in converted to
    // Huffman coding, once however often it is shown: the same pixels and the same segments (so a
    // CMYK picture keeps, or goes without, Adobe's inversion as stored), and the readers draw it
    // in the colours the viewer shows.
    void arithmeticPictureIsConverted_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("greyscale") << int(ArithmeticKind::Greyscale);
        QTest::newRow("YCbCr") << int(ArithmeticKind::YCbCr);
        QTest::newRow("CMYK, Adobe") << int(ArithmeticKind::CmykAdobe);
        QTest::newRow("CMYK, no Adobe segment") << int(ArithmeticKind::CmykPlain);
        QTest::newRow("progressive") << int(ArithmeticKind::Progressive);
    }
    void arithmeticPictureIsConverted() {
        QFETCH(int, kind);
        const QByteArray jpeg = makeArithmeticJpeg(240, 240, ArithmeticKind(kind));
        const DecodedJpeg stored = decodeWithLibjpeg(jpeg);
        QVERIFY(stored.ok);
        QVERIFY(stored.frameMarker == 0xC9 || stored.frameMarker == 0xCA);
        const DocumentModel doc =
            makeDoc({{cp("Арифметика"), {{ikPicture, cp("один"), 0}, {ikPicture, cp("два"), 0}}}},
                    {picture(jpeg)});
        const QString out = dir_.filePath(QStringLiteral("arithmetic.pdf"));
        QCOMPARE(pdf::exportPdf(doc, QStringLiteral("a"), out).status, pdf::ExportStatus::Ok);
        QCOMPARE(qpdfProblems(out), QString());
        QCOMPARE(ghostscriptProblems(out), QString());
        const QList<QByteArray> images = pdfImages(out);
        QCOMPARE(images.size(), 2);
        QCOMPARE(images[1], images[0]);
        const QList<int> objects = imageObjects(out);
        QCOMPARE(objects.size(), 2);
        QCOMPARE(objects[1], objects[0]);

        const DecodedJpeg converted = decodeWithLibjpeg(images[0]);
        QVERIFY(converted.ok);
        QCOMPARE(converted.warnings, 0);
        QVERIFY2(converted.frameMarker >= 0xC0 && converted.frameMarker <= 0xC2,
                 qPrintable(QString::number(converted.frameMarker, 16)));
        QCOMPARE(converted.width, stored.width);
        QCOMPARE(converted.height, stored.height);
        QCOMPARE(converted.components, stored.components);
        QVERIFY(converted.samples == stored.samples);
        QCOMPARE(converted.adobe, stored.adobe);
        QCOMPARE(converted.adobeTransform, stored.adobeTransform);
        QCOMPARE(converted.segments, stored.segments);

        const QColor shown = viewerColour(jpeg);
        QVERIFY(shown.isValid());
        // Nearly all of both drawings, each 240 pixels square at 150 per inch, seen at 36 dpi.
        const double side = 240 * 36 / 150.0;
        const int drawn = int(2 * side * side * 0.9);
        const QList<QPair<const char*, QImage>> pages{
            {"poppler", renderPage(out, 2, 36)}, {"gs", renderPageWithGhostscript(out, 2, 36)}};
        for (const auto& [reader, page] : pages) {
            const int near = pixelsNear(page, shown, 64);
            QVERIFY2(near > drawn, qPrintable(QStringLiteral("%1: %2 pixels near %3")
                                                  .arg(QLatin1String(reader))
                                                  .arg(near)
                                                  .arg(shown.name())));
        }
    }

    // The conversion to Huffman coding gives the very samples of the original, also when its output
    // outgrows its first buffers, and refuses a picture in more scans than the decoder takes.
    void huffmanConversion_data() {
        QTest::addColumn<QByteArray>("jpeg");
        QTest::addColumn<bool>("converts");
        QTest::addColumn<int>("outputAbove"); // bytes the converted data must exceed
        QTest::newRow("output over several buffers")
            << makeArithmeticJpeg(1200, 900, ArithmeticKind::YCbCr) << true << (256 << 10);
        QTest::newRow("scans at the limit")
            << makeProgressiveJpeg(64, 48, kMaxJpegScans) << true << 0;
        QTest::newRow("a scan past the limit")
            << makeProgressiveJpeg(64, 48, kMaxJpegScans + 1) << false << 0;
    }
    void huffmanConversion() {
        QFETCH(QByteArray, jpeg);
        QFETCH(bool, converts);
        QFETCH(int, outputAbove);
        QByteArray converted;
        QCOMPARE(pdf::convertToHuffman(
                     jpeg, [&converted](QByteArrayView bytes) { converted = bytes.toByteArray(); }),
                 converts);
        QCOMPARE(pdf::convertsToHuffman(jpeg), converts);
        if (!converts) {
            QVERIFY(converted.isEmpty());
            return;
        }
        QVERIFY2(converted.size() > outputAbove, qPrintable(QString::number(converted.size())));
        const DecodedJpeg stored = decodeWithLibjpeg(jpeg);
        const DecodedJpeg result = decodeWithLibjpeg(converted);
        QVERIFY(stored.ok && result.ok);
        QCOMPARE(result.warnings, 0);
        QCOMPARE(QSize(result.width, result.height), QSize(stored.width, stored.height));
        QCOMPARE(result.components, stored.components);
        QVERIFY(result.samples == stored.samples);
    }

    // What the header alone decides: stray bytes between the marker segments, which a decoder
    // skips but a PDF reader need not, keep a picture out; a header a decoder reads with a mere
    // warning (an unknown JFIF revision) does not.
    void headerDecidesEmbedding_data() {
        QTest::addColumn<QByteArray>("jpeg");
        QTest::addColumn<bool>("embeddable");
        const QByteArray jpeg = makeJpeg(64, 48);
        QVERIFY(jpeg.sliced(6).startsWith(QByteArrayView("JFIF\0", 5)));
        QByteArray revision = jpeg;
        revision[11] = 2; // JFIF 2.01
        const int afterJfif = 4 + (uchar(jpeg[4]) << 8 | uchar(jpeg[5]));
        QTest::newRow("as made") << jpeg << true;
        QTest::newRow("unknown JFIF revision") << revision << true;
        QTest::newRow("stray bytes between segments")
            << QByteArray(jpeg).insert(afterJfif, QByteArray(2, '\0')) << false;
        QTest::newRow("no data") << QByteArray() << false;
        QTest::newRow("hundreds of scans within the decoding budget")
            << makeProgressiveJpeg(64, 48, 499) << true;
    }
    void headerDecidesEmbedding() {
        QFETCH(QByteArray, jpeg);
        QFETCH(bool, embeddable);
        const Picture stored = picture(jpeg);
        QCOMPARE(pdf::embeddable(stored), embeddable);
        if (embeddable)
            QCOMPARE(stored.size(), QSize(64, 48));
    }

    // A picture that neither a PDF nor the viewer can show (not 8 bits, lossless or hierarchical
    // coding, coefficients too large to convert, or decoding work beyond the budget) becomes a
    // framed box with its caption, whether the reader keeps the picture or leaves it out.
    void unsupportedPictureBecomesABox_data() {
        QTest::addColumn<QByteArray>("jpeg");
        const QByteArray baseline = makeJpeg(64, 48);
        const QByteArray arithmetic = makeArithmeticJpeg(64, 48, ArithmeticKind::YCbCr);
        QTest::newRow("12-bit") << withFrame(baseline, 0xC1, 12);
        QTest::newRow("lossless") << withFrame(baseline, 0xC3, 8);
        QTest::newRow("hierarchical") << withFrame(baseline, 0xC5, 8);
        QTest::newRow("arithmetic, 12-bit") << withFrame(arithmetic, 0xC9, 12);
        QTest::newRow("arithmetic, too large to convert")
            << withFrame(arithmetic, 0xC9, 8, QSize(60000, 60000));
        QTest::newRow("beyond the decoding budget")
            << withFrame(makeProgressiveJpeg(16, 16, 499), 0xC2, 8, QSize(11000, 11000));
    }
    void unsupportedPictureBecomesABox() {
        QFETCH(QByteArray, jpeg);
        const Picture stored = pictureAsTheReaderTakesIt(jpeg);
        QVERIFY(!pdf::embeddable(stored));
        DocumentModel doc = makeDoc({{cp("Рамка"), {{ikPicture, cp("подпись"), 0}}}}, {stored});
        doc.PictureInUse[0] = !doc.Pictures[0].isNull();
        const QString out = dir_.filePath(QStringLiteral("unsupported.pdf"));
        QCOMPARE(pdf::exportPdf(doc, QStringLiteral("u"), out).status, pdf::ExportStatus::Ok);
        QCOMPARE(qpdfProblems(out), QString());
        QCOMPARE(ghostscriptProblems(out), QString());
        QCOMPARE(pdfImages(out).size(), 0);
        QVERIFY(pdfText(out).endsWith(QStringLiteral("Рамка подпись")));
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

    // Cairo's image surfaces, which stand in for the pictures while the pages are drawn, end at
    // 32767 pixels a side; a larger picture becomes a framed box rather than failing the export.
    void pictureBeyondTheStandInLimit_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("images");
        QTest::newRow("widest stand-in") << 32767 << 1 << 1;
        QTest::newRow("one pixel wider") << 32768 << 1 << 0;
        QTest::newRow("taller") << 1 << 40000 << 0;
    }
    void pictureBeyondTheStandInLimit() {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, images);
        const DocumentModel doc =
            makeDoc({{cp("Полоса"), {{ikPicture, cp("подпись"), 0}}}},
                    {picture(makeJpeg(width, height, Qt::gray, JpegKind::Greyscale))});
        const QString out = dir_.filePath(QStringLiteral("strip.pdf"));
        QCOMPARE(pdf::exportPdf(doc, QStringLiteral("s"), out).status, pdf::ExportStatus::Ok);
        QCOMPARE(qpdfProblems(out), QString());
        QCOMPARE(pdfImages(out).size(), images);
        QVERIFY(pdfText(out).endsWith(QStringLiteral("Полоса подпись")));
    }

    void failedWriteKeepsTheOldFile_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<int>("textSections"); // sections of text after the picture's
        QTest::newRow("folder missing") << "missing/out.pdf" << false << false << 0;
        QTest::newRow("read-only file") << "old.pdf" << true << false << 0;
        QTest::newRow("cancelled") << "old.pdf" << false << true << 0;
        // Enough pages that the cancel comes while the parts are still being drawn.
        QTest::newRow("cancelled while drawing") << "old.pdf" << false << true << 400;
    }
    void failedWriteKeepsTheOldFile() {
        QFETCH(QString, name);
        QFETCH(bool, readOnly);
        QFETCH(bool, cancel);
        QFETCH(int, textSections);
        QTemporaryDir dir;
        const QString out = dir.filePath(name);
        const QByteArray old("old contents");
        if (!name.contains(QLatin1Char('/'))) {
            QVERIFY(writeAll(out, old));
            if (readOnly)
                QFile::setPermissions(out, QFile::ReadOwner);
        }
        QList<QPair<DocText, QList<DocumentItem>>> sections{
            {cp("Большая"), {{ikPicture, cp("шум"), 0}}}};
        for (int i = 0; i < textSections; ++i)
            sections.append({cp("Текст"), {{ikText, cp("Слово ").repeated(200), 0}}});
        const DocumentModel doc = makeDoc(sections, {picture(makeNoiseJpeg(1200, 1000))});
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

    // Pictures read from the document's file while the PDF is written, by parts drawn at the same
    // time: the stored bytes go in; once the file is cut short or written over after it was
    // opened, the export fails as for a changed document and leaves no file.
    void picturesReadFromTheFile_data() {
        QTest::addColumn<int>("cut");       // bytes cut off the end, -1 for none
        QTest::addColumn<int>("overwrite"); // bytes of the last picture written over
        QTest::addColumn<bool>("exported");
        QTest::newRow("unchanged") << -1 << 0 << true;
        QTest::newRow("cut short") << 10 << 0 << false;
        QTest::newRow("emptied") << 0 << 0 << false;
        QTest::newRow("written over") << -1 << 200 << false;
    }
    void picturesReadFromTheFile() {
        QFETCH(int, cut);
        QFETCH(int, overwrite);
        QFETCH(bool, exported);
        QTemporaryDir dir;
        QVERIFY(writeAll(dir.filePath(QStringLiteral("template.jpg")), makeJpeg(8, 8)));
        setDataFolderForTesting(dir.path());
        const auto dataFolderBack = qScopeGuard([] { setDataFolderForTesting(QString()); });
        const QList<QByteArray> jpegs{makeNoiseJpeg(300, 200), makeJpeg(64, 48, Qt::green),
                                      makeArithmeticJpeg(80, 60, ArithmeticKind::YCbCr)};
        const QByteArray bytes = documentFile(
            {"A", "B", "C"}, {{{ikPicture, "a", 0}}, {{ikPicture, "b", 1}}, {{ikPicture, "c", 2}}},
            jpegs);
        const QString path = dir.filePath(QStringLiteral("read.qorlix"));
        QVERIFY(writeAll(path, bytes));
        QVERIFY(backdate(QFile::encodeName(path).constData()));
        DocumentModel doc;
        QString why;
        QCOMPARE(readDocumentWhenNeeded(path, doc, UnreadablePictures::LeaveOut, &why),
                 std::optional(ParseStatus::Ok));
        QVERIFY(doc.Pictures[0].readsWhenNeeded());
        if (cut >= 0)
            QVERIFY(writeAll(path, bytes.left(qMax(0, int(bytes.size()) - cut))));
        if (overwrite > 0)
            QVERIFY(writeAll(path,
                             bytes.left(bytes.size() - overwrite) + QByteArray(overwrite, '\x33')));
        const QString out = dir.filePath(QStringLiteral("read.pdf"));
        const pdf::ExportResult result = pdf::exportPdf(doc, QStringLiteral("r"), out, {}, 3);
        QCOMPARE(result.status, exported ? pdf::ExportStatus::Ok : pdf::ExportStatus::Failed);
        QCOMPARE(result.documentChanged, !exported);
        QCOMPARE(QFileInfo::exists(out), exported);
        if (!exported) {
            QCOMPARE(result.error, QStringLiteral("Файл изменился во время чтения"));
            QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                     (QStringList{"read.qorlix", "template.jpg"}));
            return;
        }
        QCOMPARE(qpdfProblems(out), QString());
        const QList<QByteArray> images = pdfImages(out);
        QCOMPARE(images.size(), 3);
        QCOMPARE(images[0], jpegs[0]);
        QCOMPARE(images[1], jpegs[1]);
        QVERIFY(QFile::remove(out));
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
