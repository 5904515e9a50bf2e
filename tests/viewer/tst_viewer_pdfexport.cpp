// The viewer's File > "Экспорт в PDF...": the menu entry and when it can be used, the proposed
// name, the question before replacing, the report of a failed write, and a cancel that leaves
// nothing behind.
#include "tests/pdf/pdfcheck.h"
#include "tests/support/testfiles.h"
#include "tests/viewer/viewerfixture.h"
#include "viewer/viewer.h"

#include <QDir>
#include <QMenu>

using namespace qorlith;
using namespace qorlith::test;
using namespace viewertest;

namespace {

// Drives the export through its menu action or shortcut, with the user's part played by a
// ScriptedInteraction. Answers for the file dialog, message boxes and progress window are queued
// before the action is triggered, because the checks follow straight after it. The tests then
// compare the recorded calls, in kind and wording, and look at what is on disk. The fixture's
// folder and main window are shared, and the document is written anew before each test row.
const QString kReplaceText =
    QStringLiteral("Файл с таким именем уже существует.\r\nВы хотите его заменить?");

// Hidden files count too, so a leftover with a hidden name is noticed. Sorting by name lets two
// listings be compared directly. Subfolders are not entered.
QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

} // namespace

class TestViewerPdfExport : public ViewerTest {
    Q_OBJECT
    QString document;

private slots:
    // QtTest runs this before every test function and every data row. The base version has to be
    // called by name, since this slot hides it.
    void init() {
        ViewerTest::init();
        // A picture of a few megabytes, so that the export reports progress more than once.
        document =
            folder.writeDocument(QStringLiteral("Поход.qorlix"),
                                 {{"\xc3\xee\xf0\xfb", {{ikPicture, "\xd4\xee\xf2\xee", 0}}}},
                                 {makeNoiseJpeg(700, 700)});
    }
    // Removes the PDFs at the top of the folder, so that one left by an earlier row cannot bring
    // up the replace question in a later one.
    void cleanup() {
        ViewerTest::cleanup();
        for (const QString& name : filesIn(folder.path(QString())))
            if (name.endsWith(QStringLiteral(".pdf")))
                QFile::remove(folder.path(name));
    }

    void menuEntry() {
        ScriptedInteraction ui;
        main = StartViewer({});
        // Its place after "Открыть" is checked with the whole menu in tst_viewer_frame.
        QCOMPARE(withoutMnemonics(main->mnuFileExportPdf->text()),
                 QStringLiteral("Экспорт в PDF..."));
        QCOMPARE(main->mnuFileExportPdf->shortcut(), QKeySequence(QStringLiteral("Ctrl+E")));
        QVERIFY(!main->mnuFileExportPdf->isEnabled());

        // A failed load with no document before keeps it disabled; a load enables it.
        ui.answerOpenFile(folder.path(QStringLiteral("missing.qorlix")));
        // Answers the box that reports the missing file.
        ui.answerMessage(MsgAnswer::Ok);
        main->mnuFileOpen->trigger();
        QVERIFY(!main->mnuFileExportPdf->isEnabled());
        ui.answerOpenFile(document);
        main->mnuFileOpen->trigger();
        QVERIFY(main->mnuFileExportPdf->isEnabled());

        // Ctrl+E from the keyboard asks for the file; a cancelled dialog writes nothing.
        main->activateWindow();
        // Qt delivers a shortcut only in the active window, so the key press has to wait for that.
        QVERIFY(QTest::qWaitForWindowActive(main.get()));
        ui.answerSaveFile(std::nullopt);
        QTest::keyClick(main.get(), Qt::Key_E, Qt::ControlModifier);
        QCOMPARE(ui.callsOf(Recorded::SaveFile).size(), 1);
        QVERIFY(ui.callsOf(Recorded::Progress).isEmpty());
        // The folder also holds the document, so only names containing .pdf are compared.
        QCOMPARE(filesIn(folder.path(QString())).filter(QStringLiteral(".pdf")), QStringList());
        QVERIFY2(ui.errors.isEmpty(), qPrintable(ui.errors.join(u'\n')));
    }

    void exportsUnderTheChosenName_data() {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("written");
        QTest::newRow("proposed name") << "Поход.pdf"
                                       << "Поход.pdf";
        // The name is chosen without an extension, and the checks then read the file with .pdf
        // added.
        QTest::newRow("extension added") << "другое"
                                         << "другое.pdf";
    }
    void exportsUnderTheChosenName() {
        QFETCH(QString, chosen);
        QFETCH(QString, written);
        ScriptedInteraction ui;
        main = StartViewer({document});
        ui.answerSaveFile(folder.path(chosen));
        ui.answerProgress();
        main->mnuFileExportPdf->trigger();
        // Checked before the details, so a script that did not match is reported by its own text
        // rather than by a later mismatch.
        QVERIFY2(ui.errors.isEmpty(), qPrintable(ui.errors.join(u'\n')));
        // Exactly the file dialog and then the progress window: an unexpected message box would
        // make it three.
        QCOMPARE(ui.calls.size(), 2);
        const Recorded dialog = ui.calls.at(0);
        QCOMPARE(dialog.kind, Recorded::SaveFile);
        QCOMPARE(dialog.file.filter, QStringLiteral("Файлы PDF|*.pdf"));
        QCOMPARE(toQtFilter(dialog.file.filter), QStringLiteral("Файлы PDF (*.pdf)"));
        QCOMPARE(dialog.file.proposedName, QStringLiteral("Поход.pdf"));
        QCOMPARE(dialog.file.folder, QFileInfo(document).absolutePath());
        const Recorded progress = ui.calls.at(1);
        QCOMPARE(progress.kind, Recorded::Progress);
        QCOMPARE(progress.progress.caption, QStringLiteral("Экспорт в PDF"));
        QCOMPARE(progress.progress.text, QStringLiteral("Документ сохраняется в PDF..."));
        QCOMPARE(progress.progress.cancelText, QStringLiteral("Отмена"));
        QVERIFY(progress.progressUpdates > 1);
        const QString out = folder.path(written);
        QCOMPARE(qpdfProblems(out), QString());
        QCOMPARE(pdfTitle(out), QStringLiteral("Поход"));
        QCOMPARE(pdfText(out), QStringLiteral("Поход Горы Горы Фото"));
    }

    void asksBeforeReplacing_data() {
        QTest::addColumn<MsgAnswer>("answer");
        QTest::newRow("yes") << MsgAnswer::Yes;
        QTest::newRow("no") << MsgAnswer::No;
    }
    void asksBeforeReplacing() {
        QFETCH(MsgAnswer, answer);
        const QString out = folder.path(QStringLiteral("Поход.pdf"));
        // The old content is a marker that later shows whether the file was replaced.
        QVERIFY(writeAll(out, "old"));
        ScriptedInteraction ui;
        main = StartViewer({document});
        ui.answerSaveFile(out);
        ui.answerMessage(answer);
        // After No the export ends without a progress window, so no answer is queued for one.
        if (answer == MsgAnswer::Yes)
            ui.answerProgress();
        main->mnuFileExportPdf->trigger();
        QVERIFY2(ui.errors.isEmpty(), qPrintable(ui.errors.join(u'\n')));
        // value(0) gives a default record if no question was asked, so the comparisons fail
        // instead of reading past the list.
        const Recorded question = ui.callsOf(Recorded::Message).value(0);
        QCOMPARE(question.message.text, kReplaceText);
        QCOMPARE(question.message.caption, QStringLiteral("Подтверждение"));
        QCOMPARE(question.message.icon, MsgIcon::Question);
        QCOMPARE(question.message.buttons, MsgButtons::YesNo);
        // Covers both rows: after No the marker must still be there, after Yes it must be gone.
        QCOMPARE(readAll(out) == "old", answer == MsgAnswer::No);
    }

    // A write that fails is reported in the suite's box, a cancel is not; neither leaves a file.
    void failedWriteAndCancel_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("cancelAt");
        QTest::addColumn<QStringList>("boxes");
        // The test never creates the folder "missing", so the file cannot be opened for writing
        // there.
        QTest::newRow("folder missing")
            << "missing/out.pdf" << 0 << QStringList{"Не удалось сохранить файл"};
        QTest::newRow("cancelled") << "out.pdf" << 1 << QStringList();
    }
    void failedWriteAndCancel() {
        QFETCH(QString, target);
        QFETCH(int, cancelAt);
        QFETCH(QStringList, boxes);
        ScriptedInteraction ui;
        main = StartViewer({document});
        // Listed after the viewer has started, so only files the export leaves can make a
        // difference. Comparing whole listings also catches a partial file under another name.
        const QStringList before = filesIn(folder.path(QString()));
        ui.answerSaveFile(folder.path(target));
        ui.answerProgress(cancelAt);
        // One Ok for each expected box; the cancelled row expects none and queues none.
        for (qsizetype i = 0; i < boxes.size(); ++i)
            ui.answerMessage(MsgAnswer::Ok);
        main->mnuFileExportPdf->trigger();
        QVERIFY2(ui.errors.isEmpty(), qPrintable(ui.errors.join(u'\n')));
        QCOMPARE(errorBoxTexts(ui), boxes);
        QCOMPARE(filesIn(folder.path(QString())), before);
    }
};

// Supplies a main with the application object that widgets need. The moc file is included below
// because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestViewerPdfExport)
#include "tst_viewer_pdfexport.moc"
