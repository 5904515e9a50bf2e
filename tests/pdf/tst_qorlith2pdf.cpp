// qorlith2pdf run as a user runs it, without a display: its exit codes, its one line on standard
// error for each failure, its usage, and a PDF that passes qpdf's check.
#include "core/coreUnit.h"
#include "core/cp1251.h"
#include "tests/pdf/pdfcheck.h"
#include "tests/support/changewhileread.h"
#include "tests/support/documentbytes.h"
#include "tests/support/interruptedsave.h"
#include "tests/support/jpegfixtures.h"
#include "tests/support/testfiles.h"

#include <QDir>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QtTest>

using namespace qorlith::test;

namespace {

// An unset QORLITH_BIN_DIR makes this a path relative to the working directory; initTestCase()
// then stops the run unless a program is there.
QString program() {
    return QDir(qEnvironmentVariable("QORLITH_BIN_DIR")).filePath(QStringLiteral("qorlith2pdf"));
}

// Runs qorlith2pdf, or with `changeInput` its test build that gives the document that file's
// content while it reads it: at the `changeAt`th read that checks the file's identity (0: the
// first).
ToolRun convert(const QStringList& arguments, const QString& changeInput = QString(),
                int changeAt = 0) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    if (!changeInput.isEmpty())
        env.insert(QStringLiteral("QORLITH_TEST_CHANGE_INPUT"), changeInput);
    if (changeAt > 0)
        env.insert(QStringLiteral("QORLITH_TEST_CHANGE_INPUT_AT"), QString::number(changeAt));
    process.setProcessEnvironment(env);
    process.start(changeInput.isEmpty() ? program() : QStringLiteral(QORLITH2PDF_CHANGING),
                  arguments);
    ToolRun run;
    if (process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit)
        run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

// A document with one section holding a picture; the picture data is given as is.
QByteArray documentBytes(const QByteArray& pictureData) {
    // The model is shared by the whole program, so it is emptied before it is filled and again
    // once the bytes are built; otherwise one test's document would reach the next.
    Document = DocumentModel();
    SectionTitles = {"A"};
    SectionItems = {{{ikPicture, "B", 0}}};
    // The model holds an empty picture; its data is put into the file afterwards.
    Pictures = {qorlith::Picture()};
    PictureInUse = {true};
    const qorlith::DocumentImage image = qorlith::buildDocumentImage(Document);
    QByteArray bytes;
    for (QByteArrayView chunk : image.chunks)
        bytes += chunk.toByteArray();
    // The picture record is last: its length word, then the data (none yet).
    bytes.chop(4);
    // The length is written as four bytes in the machine's own order: 18 bytes of picture data
    // give 12 00 00 00 on a little-endian machine.
    qint32 length = qint32(pictureData.size());
    bytes.append(reinterpret_cast<const char*>(&length), 4);
    bytes += pictureData;
    Document = DocumentModel();
    return bytes;
}

} // namespace

class TestQorlith2Pdf : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this first and skips the other tests if it fails, so a missing program is
    // reported once.
    void initTestCase() {
        QVERIFY(dir_.isValid());
        QVERIFY(QFileInfo(program()).isExecutable());
    }

    void help() {
        const ToolRun run = convert({QStringLiteral("--help")});
        QCOMPARE(run.exitCode, 0);
        QVERIFY(run.out.startsWith("Использование: qorlith2pdf ДОКУМЕНТ ВЫХОД.pdf\n"));
        QCOMPARE(run.err, QByteArray());
    }

    // A picture whose header cannot be read becomes a framed box; the rest is exported.
    void converts_data() {
        QTest::addColumn<QByteArray>("picture");
        QTest::newRow("picture") << makeJpeg(80, 60, Qt::blue, JpegKind::Progressive);
        // The 18 bytes are FF D8, which starts a JPEG, then 15 characters of text and the
        // literal's closing zero.
        QTest::newRow("unreadable picture") << QByteArray("\xFF\xD8 no header here", 18);
    }
    void converts() {
        QFETCH(QByteArray, picture);
        const QString document = dir_.filePath(QStringLiteral("Отчёт.qorlix"));
        QVERIFY(writeAll(document, documentBytes(picture)));
        const QString out = dir_.filePath(QStringLiteral("отчёт.pdf"));
        const ToolRun run = convert({document, out});
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(qpdfProblems(out), QString());
        // The title comes from the document's file name: the output's name differs in its small
        // first letter, so taking the title from there would fail.
        QCOMPARE(pdfTitle(out), QStringLiteral("Отчёт"));
        QCOMPARE(pdfText(out), QStringLiteral("Отчёт A A B"));
        const QList<QByteArray> images = pdfImages(out);
        // The size tells the rows apart: the unreadable picture has exactly 18 bytes and must give
        // no image, so changing that literal's length means changing this number.
        QCOMPARE(images.size(), picture.size() > 18 ? 1 : 0);
        // Comparing whole byte arrays means that a JPEG encoded again on the way into the PDF
        // fails, even if it looks the same.
        if (!images.isEmpty())
            QCOMPARE(images.first(), picture);
    }

    // A document whose in-place save was interrupted with the file torn is exported from its
    // content before that save, found in the save's backup; neither file is changed.
    void convertsTheContentBeforeAnInterruptedSave() {
        const QByteArray oldPicture = makeJpeg(40, 30, Qt::blue);
        const QByteArray old = documentBytes(oldPicture);
        const QByteArray fresh = documentBytes(makeJpeg(64, 48, Qt::green));
        const QString document = dir_.filePath(QStringLiteral("torn.qorlix"));
        QVERIFY(interruptSave(document, old, fresh, fresh.left(fresh.size() - 100)));
        const QByteArray torn = readAll(document), backup = readAll(besideBackup(document));
        const QString out = dir_.filePath(QStringLiteral("torn.pdf"));
        const ToolRun run = convert({document, out});
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(pdfImages(out), QList<QByteArray>{oldPicture});
        QCOMPARE(readAll(document), torn);
        QCOMPARE(readAll(besideBackup(document)), backup);
    }

    // The sample document as exported: each picture's caption is on the page of its picture.
    void sampleKeepsCaptionsWithPictures() {
        const QString sample = QDir(qEnvironmentVariable("QORLITH_SOURCE_DIR"))
                                   .filePath(QStringLiteral("examples/sample.qorlix"));
        QVERIFY(LoadDocument(sample));
        QStringList captions;
        // Captions are gathered in document order, which lets caption i be paired with image i of
        // the PDF below.
        for (const QList<DocumentItem>& items : SectionItems)
            for (const DocumentItem& item : items)
                if (item.kind == ikPicture)
                    captions.append(qorlith::fromCp1251(item.caption));
        Document = DocumentModel();
        // Without a caption known to be there, a sample with no pictures would pass with nothing
        // compared.
        QVERIFY(captions.contains(QStringLiteral("Лес в июле")));
        const QString out = dir_.filePath(QStringLiteral("sample.pdf"));
        const ToolRun run = convert({sample, out});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(qpdfProblems(out), QString());
        // The page of each image, in order: the pages of the pictures.
        QList<int> imagePages;
        const ToolRun list = runTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), out});
        // The first two lines of the list are its headings. In the others the page is the first
        // column: "   3     0 image" is simplified to "3 0 image" and gives 3.
        for (const QByteArray& line : list.out.split('\n').mid(2))
            if (!line.trimmed().isEmpty())
                imagePages.append(line.simplified().split(' ').first().toInt());
        // This also keeps imagePages[i] in range in the loop below, since a mismatch ends the test
        // here.
        QCOMPARE(imagePages.size(), captions.size());
        for (qsizetype i = 0; i < captions.size(); ++i) {
            const QString page = QString::number(imagePages[i]);
            const ToolRun text = runTool(
                QStringLiteral("pdftotext"),
                {QStringLiteral("-f"), page, QStringLiteral("-l"), page, out, QStringLiteral("-")});
            QVERIFY2(QString::fromUtf8(text.out).contains(captions[i]),
                     qPrintable(captions[i] + QStringLiteral(" not on page ") + page));
        }
    }

    // In a message %1 stands for the input's full path and %2 for the output's. Messages ending in
    // a colon and a space are only beginnings, as the reason after them is not compared.
    void failures_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("output");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        // An empty input makes failures() run the program with no arguments at all, not with two
        // empty ones.
        QTest::newRow("no arguments")
            << QString() << QString() << 1
            << "qorlith2pdf: нужны два аргумента: ДОКУМЕНТ ВЫХОД.pdf (справка: --help)";
        QTest::newRow("missing document")
            << "missing.qorlix"
            << "out.pdf" << 2
            << "qorlith2pdf: не удаётся прочитать \"%1\": No such file or directory";
        QTest::newRow("unreadable document")
            << "folder"
            << "out.pdf" << 2 << "qorlith2pdf: не удаётся прочитать \"%1\": ";
        QTest::newRow("not a document")
            << "plain.txt"
            << "out.pdf" << 3 << "qorlith2pdf: \"%1\" не является документом Qorlith";
        QTest::newRow("broken document")
            << "broken.qorlix"
            << "out.pdf" << 4 << "qorlith2pdf: документ \"%1\" повреждён";
        // The folder "missing" is not created by any test, so the document is read successfully
        // and only writing fails.
        QTest::newRow("unwritable output")
            << "good.qorlix"
            << "missing/out.pdf" << 5 << "qorlith2pdf: не удаётся записать \"%2\": ";
    }
    void failures() {
        QFETCH(QString, input);
        QFETCH(QString, output);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        QDir(dir_.path()).mkpath(QStringLiteral("folder"));
        QVERIFY(writeAll(dir_.filePath(QStringLiteral("plain.txt")),
                         "just some text, long enough to be looked at"));
        const QByteArray good = documentBytes(makeJpeg(8, 8));
        QVERIFY(writeAll(dir_.filePath(QStringLiteral("good.qorlix")), good));
        // The first 70 bytes keep the document's beginning, so it must be recognised and reported
        // as damaged with 4, not refused as a foreign file with 3.
        QVERIFY(writeAll(dir_.filePath(QStringLiteral("broken.qorlix")), good.left(70)));
        const QString in = input.isEmpty() ? QString() : dir_.filePath(input);
        const QString out = output.isEmpty() ? QString() : dir_.filePath(output);
        const ToolRun run = convert(input.isEmpty() ? QStringList() : QStringList{in, out});
        QCOMPARE(run.exitCode, exitCode);
        const QString err = QString::fromUtf8(run.err);
        // Exactly one line break, at the end, means one line of error output and nothing else.
        QVERIFY2(err.endsWith(QLatin1Char('\n')) && err.count(QLatin1Char('\n')) == 1,
                 qPrintable(err));
        message.replace(QStringLiteral("%1"), in).replace(QStringLiteral("%2"), out);
        QVERIFY2(err.startsWith(message), qPrintable(err));
        // Tests share dir_, so a test added here that writes out.pdf would make this fail; the
        // successful conversions use other names.
        QVERIFY(!QFileInfo::exists(dir_.filePath(QStringLiteral("out.pdf"))));
    }

    // A document another program writes while it is read: its bytes may be half old and half new,
    // so no PDF is made from them. The records and headers are read first (the template is the
    // second file read); the pictures' bytes while the PDF is written, the third read.
    void changedWhileRead_data() {
        QTest::addColumn<QByteArray>("oldContent");
        QTest::addColumn<QByteArray>("newContent");
        QTest::addColumn<int>("changeAt");
        const DocumentItem picture{ikPicture, "P", 0};
        const QByteArray jpeg = makeJpeg(40, 30, Qt::red);
        const QByteArray old = documentFile({"A"}, {{picture}}, {jpeg});
        for (const auto& [moment, at] :
             {std::pair{"while opened", 0}, std::pair{"while the PDF is written", 3}}) {
            QTest::addRow("cut short %s", moment) << old << old.left(old.size() - 10) << at;
            QTest::addRow("emptied %s", moment) << old << QByteArray() << at;
            QTest::addRow("grown %s", moment) << old << old + QByteArray(100, '\0') << at;
            QTest::addRow("another document of the same length %s", moment)
                << old << documentFile({"B"}, {{picture}}, {jpeg}) << at;
        }
    }
    void changedWhileRead() {
        QFETCH(QByteArray, oldContent);
        QFETCH(QByteArray, newContent);
        QFETCH(int, changeAt);
        const QString document = dir_.filePath(QStringLiteral("changing.qorlix"));
        const QString out = dir_.filePath(QStringLiteral("changing.pdf"));
        const QString change = dir_.filePath(QStringLiteral("new content"));
        QVERIFY(writeAll(document, oldContent));
        QVERIFY(backdate(QFile::encodeName(document).constData()));
        QVERIFY(writeAll(change, newContent));
        const ToolRun run = convert({document, out}, change, changeAt);
        QCOMPARE(run.exitCode, 2);
        QCOMPARE(QString::fromUtf8(run.err),
                 QStringLiteral("qorlith2pdf: не удаётся прочитать \"%1\": Файл изменился во время "
                                "чтения\n")
                     .arg(document));
        QVERIFY(!QFileInfo::exists(out));
        QCOMPARE(readAll(document), newContent);
    }

    // The test build of qorlith2pdf with nothing to change is the program as it ships.
    void unchangedByTheTestBuild() {
        const QString document = dir_.filePath(QStringLiteral("unchanged.qorlix"));
        const QString out = dir_.filePath(QStringLiteral("unchanged.pdf"));
        QVERIFY(writeAll(document, documentBytes(makeJpeg(40, 30, Qt::red))));
        QProcess process;
        process.start(QStringLiteral(QORLITH2PDF_CHANGING), {document, out});
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), 0);
        QCOMPARE(qpdfProblems(out), QString());
    }

private:
    QTemporaryDir dir_;
};

QTEST_GUILESS_MAIN(TestQorlith2Pdf)
#include "tst_qorlith2pdf.moc"
