// File commands of the designer: New, Open, Save, Save As, Preview and the prompt on closing.
#include "tests/designer/designertest.h"
#include "tests/support/documentbytes.h"
#include "tests/support/faultywrite.h"

#include <QRegularExpression>
#include <QToolButton>
#include <unistd.h>

using namespace qorlith;
using namespace qorlith::test;

namespace {

// Runs the designer's file commands in the test's own process and checks what they ask, what they
// write and what they leave alone. Each test sets up the global document and window through
// startOnOld, queues its answers in a ScriptedInteraction, and then triggers the command by click,
// key or direct handler call. Answers have to be queued before the command runs, because its
// dialogs are answered while the handler is still executing. Afterwards the recorded calls, the
// files in the sandbox, the window title and the globals CurrentDocumentPath and SectionTitles are
// compared. As document and window are global, the sandbox is reset before each test and the
// designer closed after it.
const QString kFilter = QStringLiteral("Qorlith files|*.qorlix");
// Text, caption and icon go into one string, so a comparison with boxes(script) fails when any of
// them changes, not just the text.
const QString kSaveFailed = boxLine(QStringLiteral("Не удалось сохранить файл"),
                                    QStringLiteral("Ошибка"), MsgIcon::Warning);
const QString kOpenFailed =
    boxLine(QStringLiteral("Не удалось открыть файл"), QStringLiteral("Ошибка"), MsgIcon::Warning);
const QString kNotDocument = boxLine(QStringLiteral("Файл не является файлом Qorlith files"),
                                     QStringLiteral("Ошибка"), MsgIcon::Warning);
// Texts are compared exactly, so the line break has to stay in this order, \n\r, to match the box
// the designer shows.
const QString kReplace =
    boxLine(QStringLiteral("Файл с таким именем уже существует\n\rХотите его заменить"),
            QStringLiteral("Сохранение"), MsgIcon::Question, MsgButtons::YesNo);
// Open and close ask the same question and differ only in the caption of the box, so the two
// prompts below share this text but must not be swapped in the tests.
const QString kChanges = QStringLiteral("В файл были внесены изменения, вы хотите их сохранить?");
const QString kOpenPrompt =
    boxLine(kChanges, QStringLiteral("Сохранение"), MsgIcon::Question, MsgButtons::YesNoCancel);
const QString kClosePrompt =
    boxLine(kChanges, QStringLiteral("Выход"), MsgIcon::Question, MsgButtons::YesNoCancel);

// verifyOldListed spells these strings out again, so a change here must be made there too.
const QList<SectionFixture> kOld{{"Old", {{ikHeader, "old item", 0}}}};
// Neither the titles nor the number of sections match kOld, so lists left over from the old
// document cannot pass for the new one. The second section is empty.
const QList<SectionFixture> kNew{{"New1", {{ikText, "n", 0}}}, {"New2", {}}};

// The kinds of the recorded calls, in order, to check what was asked and what was not.
QList<Recorded::Kind> callKinds(const ScriptedInteraction& script) {
    // Repeated kinds are kept, so comparing with a one-element list also proves that no second
    // dialog or process start followed.
    QList<Recorded::Kind> out;
    for (const Recorded& c : script.calls)
        out << c.kind;
    return out;
}

} // namespace

// Lets the enum be stored in a QTest data column and fetched again with QFETCH.
Q_DECLARE_METATYPE(FaultOn)

class TestDesignFile : public QObject {
    Q_OBJECT
    DesignerSandbox box;

    QString path(const QString& name) const { return box.path(name); }

    // The window on the old document (or on `sections` with `pictures` pictures): loaded from
    // `file` (clean), or never saved when `file` is empty; modified when asked.
    void startOnOld(const QString& file, bool modified,
                    const QList<SectionFixture>& sections = kOld, int pictures = 0) {
        // With no file the model is filled directly and the designer starts without arguments, so
        // CurrentDocumentPath stays empty. No load has listed the sections in this case, hence the
        // explicit ListSections once the window exists.
        if (file.isEmpty()) {
            fillModel(sections, pictures);
            StartDesigner({});
            frmDesign->ListSections();
        } else {
            QVERIFY(writeDocument(file, sections, pictures));
            StartDesigner({file});
        }
        // This sets only the mark and changes no content, so the model still equals the file.
        // Tests that need a real difference alter SectionTitles themselves.
        if (modified)
            frmDesign->SetModifiedTitle();
    }

    // Checks the widgets and the model separately: the first two lines read what the window lists,
    // the last one the global titles, so a list that is stale against the model is noticed.
    void verifyOldListed() {
        QCOMPARE(listedSections(), QStringList{"Old"});
        QCOMPARE(listedRows(), QStringList{"old item"});
        QCOMPARE(SectionTitles, QList<DocText>{"Old"});
    }

private slots:
    // QTest calls init and cleanup around each data row, and cleanup also after a failed check, so
    // no row starts with the files or the window of the one before.
    void init() { QVERIFY(box.reset()); }
    void cleanup() { closeDesigner(); }

    // The extension is matched with regard to case and is added, never exchanged: "DOC.QORLIX"
    // does not count as having it and becomes "DOC.QORLIX.qorlix", and "doc.txt" keeps its ".txt".
    void saveAsAppendsExtension_data() {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("written");
        QTest::newRow("no extension") << "plain"
                                      << "plain.qorlix";
        QTest::newRow("extension") << "doc.qorlix"
                                   << "doc.qorlix";
        QTest::newRow("extension in capitals") << "DOC.QORLIX"
                                               << "DOC.QORLIX.qorlix";
        QTest::newRow("other extension") << "doc.txt"
                                         << "doc.txt.qorlix";
    }
    void saveAsAppendsExtension() {
        QFETCH(QString, chosen);
        QFETCH(QString, written);
        startOnOld(QString(), true);
        ScriptedInteraction script;
        script.answerSaveFile(path(chosen));
        frmDesign->cmdFileSaveAs->click();
        // The target does not exist yet, so the file dialog must be the only call; a question
        // about replacing would show up here as a Message.
        QCOMPARE(callKinds(script), QList<Recorded::Kind>{Recorded::SaveFile});
        QCOMPARE(script.calls[0].file.filter, kFilter);
        // QDir matches name filters without regard to case by default, so "*doc*" also finds the
        // row in capitals. Expecting exactly one name proves that no file was left under the name
        // as typed. Hidden files are not listed.
        QCOMPARE(QDir(box.path(QString()))
                     .entryList({QStringLiteral("*doc*"), QStringLiteral("plain*")}, QDir::Files),
                 QStringList{written});
        QCOMPARE(CurrentDocumentPath, path(written));
        QCOMPARE(frmDesign->windowTitle(), QStringLiteral("Qorlith Studio - ") + written);
        // The model is emptied first so that the titles compared below can only come from the
        // file.
        Document = DocumentModel();
        QVERIFY(LoadDocument(path(written)));
        QCOMPARE(SectionTitles, QList<DocText>{"Old"});
    }

    // Replacing an existing file is asked by the designer itself; only Yes writes.
    void saveAsAsksBeforeReplacing_data() {
        QTest::addColumn<MsgAnswer>("answer");
        QTest::newRow("Yes") << MsgAnswer::Yes;
        QTest::newRow("No") << MsgAnswer::No;
    }
    // The dialog returns "there" while the existing file is "there.qorlix", so the question
    // appears only if existence is checked after the extension has been added.
    void saveAsAsksBeforeReplacing() {
        QFETCH(MsgAnswer, answer);
        const QString target = path(QStringLiteral("there.qorlix"));
        QVERIFY(writeAll(target, "previous"));
        startOnOld(QString(), true);
        ScriptedInteraction script;
        script.answerSaveFile(path(QStringLiteral("there")));
        script.answerMessage(answer);
        frmDesign->cmdFileSaveAsClick();
        QCOMPARE(boxes(script), QStringList{kReplace});
        if (answer == MsgAnswer::Yes) {
            QCOMPARE(CurrentDocumentPath, target);
            QCOMPARE(frmDesign->windowTitle(), QStringLiteral("Qorlith Studio - there.qorlix"));
            QVERIFY(readAll(target) != "previous");
        } else {
            QCOMPARE(readAll(target), QByteArray("previous"));
            QVERIFY(CurrentDocumentPath.isEmpty());
            // The name part of the title is empty for a document never saved, which leaves two
            // spaces between the dash and the '*'.
            QCOMPARE(frmDesign->windowTitle(), QStringLiteral("Qorlith Studio -  *"));
        }
    }

    void saveAsCancelled() {
        startOnOld(QString(), true);
        ScriptedInteraction script;
        // An empty optional plays the user cancelling the file dialog.
        script.answerSaveFile(std::nullopt);
        frmDesign->cmdFileSaveAsClick();
        QCOMPARE(callKinds(script), QList<Recorded::Kind>{Recorded::SaveFile});
        QCOMPARE(frmDesign->windowTitle(), QStringLiteral("Qorlith Studio -  *"));
        QVERIFY(CurrentDocumentPath.isEmpty());
    }

    // Save of a document never saved is Save As; of a saved one, a write to its own path.
    void save() {
        startOnOld(QString(), true);
        ScriptedInteraction script;
        script.answerSaveFile(path(QStringLiteral("first")));
        frmDesign->cmdFileSave->click();
        QCOMPARE(callKinds(script), QList<Recorded::Kind>{Recorded::SaveFile});
        QCOMPARE(frmDesign->windowTitle(), QStringLiteral("Qorlith Studio - first.qorlix"));
        // The model is changed behind the window's back, so the modified mark has to be set by
        // hand on the next line.
        SectionTitles[0] = "Changed";
        frmDesign->SetModifiedTitle();
        frmDesign->cmdFileSaveClick();
        // The script has been recording since the first save, so the count of 1 is that save's
        // dialog. A dialog in the second save would make it 2.
        QCOMPARE(script.calls.size(), 1); // no dialog the second time
        QCOMPARE(frmDesign->windowTitle(), QStringLiteral("Qorlith Studio - first.qorlix"));
        Document = DocumentModel();
        QVERIFY(LoadDocument(path(QStringLiteral("first.qorlix"))));
        QCOMPARE(SectionTitles, QList<DocText>{"Changed"});
    }

    // A write that fails says so, and the document keeps its modified mark, its path and the file.
    void saveFailureIsReported_data() {
        QTest::addColumn<bool>("saveAs");
        QTest::newRow("Save") << false;
        QTest::newRow("Save As") << true;
    }
    // Runs Save or Save As on a file whose write permission has been taken away. Both must end in
    // the same box and leave the bytes on disk, the path and the modified title as they were.
    void saveFailureIsReported() {
        QFETCH(bool, saveAs);
        const QString file = path(QStringLiteral("locked.qorlix"));
        startOnOld(file, true);
        const QByteArray before = readAll(file);
        QVERIFY(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
        SectionTitles[0] = "Changed";
        ScriptedInteraction script;
        // Save As onto the document's own path first asks about replacing, so two messages are
        // answered there, Yes and then Ok; plain Save shows only the failure box.
        if (saveAs) {
            script.answerSaveFile(file);
            script.answerMessage(MsgAnswer::Yes); // replace it
        }
        script.answerMessage(MsgAnswer::Ok);
        (frmDesign->*(saveAs ? &TfrmDesign::cmdFileSaveAsClick : &TfrmDesign::cmdFileSaveClick))();
        // Write permission is given back before the first check, because a failing QCOMPARE
        // returns at once and would leave the file read-only in the sandbox.
        QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // Only the last box is compared, since in the Save As row the question about replacing
        // comes before it.
        QCOMPARE(boxes(script).constLast(), kSaveFailed);
        QCOMPARE(script.errors, QStringList());
        QCOMPARE(readAll(file), before);
        QCOMPARE(CurrentDocumentPath, file);
        QCOMPARE(frmDesign->windowTitle(), QStringLiteral("Qorlith Studio - locked.qorlix *"));
    }

    // A write over a file with a second name that fails: where the old file is put back the box is
    // the usual one and no copy is left; where it cannot be, the box names the copy of it.
    void inPlaceSaveFailureNamesTheBackup_data() {
        QTest::addColumn<FaultOn>("faultOn");
        QTest::newRow("old file put back") << FaultOn::Target;
        QTest::newRow("old file not put back") << FaultOn::TargetAndRestore;
    }
    // Makes a save fail part way on a file with two hard links, once with the old content restored
    // and once with the restore failing too. Either way path and modified title must stay.
    void inPlaceSaveFailureNamesTheBackup() {
        QFETCH(FaultOn, faultOn);
        const QString file = path(QStringLiteral("linked.qorlix"));
        startOnOld(file, true);
        const QByteArray before = readAll(file);
        // The hard link gives the file its second name. encodeName turns each Qt string into the
        // bytes that the system call expects.
        QVERIFY(::link(QFile::encodeName(file).constData(),
                       QFile::encodeName(path(QStringLiteral("second.qorlix"))).constData()) == 0);
        SectionTitles[0] = "Changed";
        ScriptedInteraction script;
        script.answerMessage(MsgAnswer::Ok);
        {
            // The inner block limits the faults to this one save, so the reads and checks below
            // work on the files normally.
            const FaultyWrites faulty(file, faultOn, WriteFault::Eio, 10);
            frmDesign->cmdFileSaveClick();
        }
        // Copies of the old file; the mark saying the document is open is no copy.
        const QStringList copies =
            QDir(box.path(QString()))
                .entryList({QStringLiteral(".linked.qorlix.*")}, QDir::Files | QDir::Hidden)
                .filter(QRegularExpression(QStringLiteral("^(?!.*\\.qorlith-lock$)")));
        // The listing above includes hidden files because the copies' names start with a dot, and
        // its expression drops names ending in ".qorlith-lock". What is left must be nothing in
        // this case and one copy in the other.
        if (faultOn == FaultOn::Target) {
            QCOMPARE(boxes(script), QStringList{kSaveFailed});
            QCOMPARE(copies, QStringList());
            QCOMPARE(readAll(file), before);
        } else {
            QCOMPARE(copies.size(), 1);
            // The copy's name is taken from the folder rather than assumed, and the message must
            // then contain exactly this path.
            const QString copy = path(copies[0]);
            QCOMPARE(boxes(script),
                     QStringList{boxLine(
                         QStringLiteral("Не удалось сохранить файл, и прежний файл не удалось "
                                        "восстановить.\r\nКопия прежнего файла: ") +
                             copy,
                         QStringLiteral("Ошибка"), MsgIcon::Warning)});
            // A copy begins with a header of kHeaderSize bytes; the old file follows it unchanged,
            // so the header is skipped before comparing.
            QCOMPARE(readAll(copy).mid(qsizetype(qorlith::backup::kHeaderSize)), before);
        }
        QCOMPARE(script.errors, QStringList());
        QCOMPARE(CurrentDocumentPath, file);
        QCOMPARE(frmDesign->windowTitle(), QStringLiteral("Qorlith Studio - linked.qorlix *"));
    }

    // Open asks first while the document is modified; Cancel stops, No goes on, Yes saves and goes
    // on, and Yes whose save did not happen stops before the open dialog so no edit is lost.
    void openWhileModified_data() {
        QTest::addColumn<bool>("modified");
        QTest::addColumn<bool>("neverSaved");
        QTest::addColumn<MsgAnswer>("answer");
        QTest::addColumn<bool>("opens");
        // The answer in this row is never queued, as no prompt is expected; it only fills the
        // column.
        QTest::newRow("not modified: no prompt") << false << false << MsgAnswer::Ok << true;
        QTest::newRow("Cancel") << true << false << MsgAnswer::Cancel << false;
        QTest::newRow("No") << true << false << MsgAnswer::No << true;
        QTest::newRow("Yes") << true << false << MsgAnswer::Yes << true;
        QTest::newRow("Yes, never saved, Save As cancelled")
            << true << true << MsgAnswer::Yes << false;
    }
    // Builds the expected list of calls alongside the answers. For "Yes, never saved, Save As
    // cancelled" that gives Message and SaveFile but no OpenFile, which shows that the open dialog
    // was not reached.
    void openWhileModified() {
        QFETCH(bool, modified);
        QFETCH(bool, neverSaved);
        QFETCH(MsgAnswer, answer);
        QFETCH(bool, opens);
        const QString oldFile = path(QStringLiteral("old.qorlix"));
        const QString newFile = path(QStringLiteral("new.qorlix"));
        QVERIFY(writeDocument(newFile, kNew));
        startOnOld(neverSaved ? QString() : oldFile, modified);
        // The unmodified row gets this edit too and still expects no prompt: the model differing
        // from the file is not what triggers the question.
        SectionTitles[0] = "Edited"; // an unsaved edit
        const QString titleBefore = frmDesign->windowTitle();
        ScriptedInteraction script;
        QList<Recorded::Kind> expected;
        if (modified) {
            script.answerMessage(answer);
            expected << Recorded::Message;
            if (answer == MsgAnswer::Yes && neverSaved) {
                script.answerSaveFile(std::nullopt);
                expected << Recorded::SaveFile;
            }
        }
        if (opens) {
            script.answerOpenFile(newFile);
            expected << Recorded::OpenFile;
        }
        frmDesign->cmdFileOpen->click();
        QCOMPARE(callKinds(script), expected);
        QCOMPARE(script.errors, QStringList());
        if (modified)
            QCOMPARE(boxes(script).constFirst(), kOpenPrompt);
        if (opens)
            QCOMPARE(script.callsOf(Recorded::OpenFile)[0].file.filter, kFilter);
        // Reads the old file back through the same globals the window uses, so the opened document
        // is set aside first and put back afterwards.
        if (answer == MsgAnswer::Yes && !neverSaved) {
            DocumentModel opened = Document;
            Document = DocumentModel();
            QVERIFY(LoadDocument(oldFile));
            QCOMPARE(SectionTitles, QList<DocText>{"Edited"}); // saved before the open
            Document = opened;
        }
        if (opens) {
            QCOMPARE(listedSections(), (QStringList{"New1", "New2"}));
            QCOMPARE(frmDesign->currentSection(), 0);
            QCOMPARE(listedRows(), QStringList{"n"});
            QCOMPARE(frmDesign->windowTitle(), QStringLiteral("Qorlith Studio - new.qorlix"));
        } else {
            // When nothing was opened, the edit must still be in memory, and the title must be the
            // one from before the command.
            QCOMPARE(SectionTitles, QList<DocText>{"Edited"});
            QCOMPARE(frmDesign->windowTitle(), titleBefore);
        }
    }

    // A failed load shows the box(es), then the document still in memory under the title it had.
    void openFailureKeepsDocument_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("modified");
        QTest::addColumn<QStringList>("expectedBoxes");
        QTest::newRow("not a document")
            << "garbage.qorlix" << false << QStringList{kNotDocument, kOpenFailed};
        QTest::newRow("not a document, modified kept")
            << "garbage.qorlix" << true << QStringList{kOpenPrompt, kNotDocument, kOpenFailed};
        QTest::newRow("missing file, modified kept")
            << "missing.qorlix" << true << QStringList{kOpenPrompt, kOpenFailed};
    }
    // Opens a file that is garbage or missing and expects the old document to be listed again,
    // with its path, selection, title and modified state intact.
    void openFailureKeepsDocument() {
        QFETCH(QString, file);
        QFETCH(bool, modified);
        QFETCH(QStringList, expectedBoxes);
        QVERIFY(writeAll(path(QStringLiteral("garbage.qorlix")), "garbage"));
        startOnOld(path(QStringLiteral("old.qorlix")), modified);
        const QString titleBefore = frmDesign->windowTitle();
        ScriptedInteraction script;
        if (modified)
            script.answerMessage(MsgAnswer::No);
        script.answerOpenFile(path(file));
        script.answerMessage(MsgAnswer::Ok);
        // The save prompt is taken off the count to see how many error boxes follow. Modified
        // garbage gives 3 - 1 = 2, so a second Ok is needed; the missing file gives 2 - 1 = 1, and
        // the Ok above is enough.
        if (expectedBoxes.size() - int(modified) == 2)
            script.answerMessage(MsgAnswer::Ok);
        frmDesign->cmdFileOpenClick();
        QCOMPARE(boxes(script), expectedBoxes);
        QCOMPARE(script.errors, QStringList());
        verifyOldListed();
        QCOMPARE(frmDesign->currentSection(), 0);
        QCOMPARE(CurrentDocumentPath, path(QStringLiteral("old.qorlix")));
        QCOMPARE(frmDesign->windowTitle(), titleBefore);
        QCOMPARE(frmDesign->IsModified(), modified);
    }

    // While the file is read nothing is listed: the lists hold no section of the old document.
    void openEmptiesListsWhileLoading() {
        QVERIFY(writeAll(path(QStringLiteral("garbage.qorlix")), "garbage"));
        startOnOld(path(QStringLiteral("old.qorlix")), false);
        // No count can be -1, so the start value also reveals a reporter that was never called.
        int sectionsDuringLoad = -1, rowsDuringLoad = -1;
        // The reader calls this reporter in the middle of a load, when it finds that the file is
        // no document, which makes it a place to look at the lists before they are filled again.
        setNotDocumentReporter([&] {
            sectionsDuringLoad = frmDesign->lstArticles1->count();
            rowsDuringLoad = frmDesign->rowCount();
        });
        ScriptedInteraction script;
        script.answerOpenFile(path(QStringLiteral("garbage.qorlix")));
        // One Ok is enough, because the replaced reporter shows no box and only the general
        // failure box remains.
        script.answerMessage(MsgAnswer::Ok);
        frmDesign->cmdFileOpenClick();
        // Puts back a reporter that shows the usual box. This happens before the checks because
        // the one above holds references to local variables, which a failing check would leave
        // behind.
        setNotDocumentReporter([] {
            showMessage(nullptr, QStringLiteral("Файл не является файлом Qorlith files"),
                        QStringLiteral("Ошибка"), MsgIcon::Warning);
        });
        QCOMPARE(sectionsDuringLoad, 0);
        QCOMPARE(rowsDuringLoad, 0);
        verifyOldListed();
    }

    // An error raised by the reader reaches the default report after the old document is listed
    // again; the title keeps its form.
    void openWithoutTemplate() {
        const QString pictures = path(QStringLiteral("pictures.qorlix"));
        QVERIFY(writeDocument(pictures, {{"P", {{ikPicture, "p", 0}}}}, 1));
        startOnOld(path(QStringLiteral("old.qorlix")), true);
        QVERIFY(QTest::qWaitForWindowExposed(frmDesign));
        // The template is removed only after the start, so the designer itself comes up normally
        // and the error arises while the document with a picture is read.
        QVERIFY(QFile::remove(templatePath()));
        ScriptedInteraction script;
        script.answerMessage(MsgAnswer::No);
        script.answerOpenFile(pictures);
        script.answerMessage(MsgAnswer::Ok);
        // A mouse event takes the command through Qt's event delivery instead of a direct call
        // from the test; for that the window had to be exposed first.
        QTest::mouseClick(frmDesign->cmdFileOpen, Qt::LeftButton);
        // The open dialog is filtered out here, so index 0 is the save prompt and index 1 the
        // error report.
        const QList<Recorded> shown = script.callsOf(Recorded::Message);
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[1].message.caption, QStringLiteral("Qorlith Studio"));
        QCOMPARE(shown[1].message.icon, MsgIcon::Error);
        QCOMPARE(shown[1].message.buttons, MsgButtons::Ok);
        // Only the file name and the closing full stop are checked, so the rest of the wording is
        // free to vary.
        QVERIFY2(shown[1].message.text.contains(QStringLiteral("template.jpg")),
                 qPrintable(shown[1].message.text));
        QVERIFY(shown[1].message.text.endsWith(QLatin1Char('.')));
        verifyOldListed();
        QCOMPARE(frmDesign->windowTitle(), QStringLiteral("Qorlith Studio - old.qorlix *"));
    }

    // Preview writes the document with its pictures to Data/tmp, starts the viewer on it, and
    // leaves the document's path and title as they were.
    void preview_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("modified");
        QTest::newRow("never saved, modified") << QString() << true;
        QTest::newRow("saved, clean") << "old.qorlix" << false;
    }
    // Runs Preview on two sections, one of them empty, with two pictures. The copy is compared
    // byte for byte with a file that documentFile builds from the same items.
    void preview() {
        QFETCH(QString, file);
        QFETCH(bool, modified);
        const QList<DocumentItem> items{{ikPicture, "first", 0},
                                        {ikText, "text", 0},
                                        {ikPicture, "second", 1},
                                        {ikHeader, "", 0}};
        startOnOld(file.isEmpty() ? QString() : path(file), modified,
                   {{"Pictures", items}, {"Empty", {}}}, 2);
        const QString pathBefore = CurrentDocumentPath, titleBefore = frmDesign->windowTitle();
        ScriptedInteraction script;
        script.answerStart(true);
        frmDesign->cmdFileRun->click();
        // "tmp" is the copy itself, a file without extension beside the template, not a folder.
        const QString tmp = QDir::toNativeSeparators(QFileInfo(templatePath()).absolutePath() +
                                                     QStringLiteral("/tmp"));
        // A start as the only call means that even a document never saved is previewed without a
        // file dialog.
        QCOMPARE(callKinds(script), QList<Recorded::Kind>{Recorded::Start});
        QCOMPARE(script.calls[0].program,
                 QDir::toNativeSeparators(QCoreApplication::applicationDirPath() +
                                          QStringLiteral("/qorlithShow")));
        QCOMPARE(script.calls[0].arguments, QStringList{tmp});
        QCOMPARE(CurrentDocumentPath, pathBefore);
        QCOMPARE(frmDesign->windowTitle(), titleBefore);
        const QByteArray expected = documentFile({"Pictures", "Empty"}, {items, {}},
                                                 {fixturePicture(0), fixturePicture(1)});
        QCOMPARE(readAll(tmp), expected);
    }

    // A data folder that is missing counts as a failure, unlike one that exists but cannot be
    // written, which previewElsewhere covers. The viewer must not be started when there is no copy
    // to show.
    void previewFailure() {
        startOnOld(QString(), true);
        QVERIFY(
            QDir(QFileInfo(templatePath()).absolutePath()).removeRecursively()); // no Data folder
        ScriptedInteraction script;
        script.answerMessage(MsgAnswer::Ok);
        frmDesign->cmdFileRunClick();
        QCOMPARE(boxes(script), QStringList{kSaveFailed});
        QVERIFY(script.callsOf(Recorded::Start).isEmpty());
        QVERIFY(CurrentDocumentPath.isEmpty());
        QCOMPARE(frmDesign->windowTitle(), QStringLiteral("Qorlith Studio -  *"));
    }

    // Where the data folder cannot be written (an installed suite), the copy goes to the suite's
    // folder of the runtime folder, else of the cache folder, made private to the user.
    void previewElsewhere_data() {
        QTest::addColumn<bool>("runtimeFolder");
        QTest::newRow("runtime folder") << true;
        QTest::newRow("no runtime folder: cache folder") << false;
    }
    // Makes the data folder read-only and points the environment at folders in the sandbox, then
    // checks where the copy lands, what it holds and who may enter its folder.
    void previewElsewhere() {
        QFETCH(bool, runtimeFolder);
        if (geteuid() == 0)
            QSKIP("root may write any folder (scripts/package-check.sh previews from the installed "
                  "suite as another user)");
        const QString data = QFileInfo(templatePath()).absolutePath();
        const QString run = path(QStringLiteral("run")), cache = path(QStringLiteral("cache"));
        // Only the runtime folder is made in advance; the cache folder does not exist yet, so that
        // row also covers its creation.
        QVERIFY(QDir().mkpath(run));
        const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR"),
                         oldCache = qgetenv("XDG_CACHE_HOME");
        // The guard runs on every way out, a failed check included. It is set up before the first
        // change, since the environment is shared by the whole process and a read-only folder
        // would stay behind in the sandbox.
        auto restore = qScopeGuard([&] {
            QFile::setPermissions(data, QFile::permissions(data) | QFileDevice::WriteOwner);
            qputenv("XDG_RUNTIME_DIR", oldRuntime);
            qputenv("XDG_CACHE_HOME", oldCache);
        });
        if (runtimeFolder)
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(run));
        else
            qunsetenv("XDG_RUNTIME_DIR");
        // The cache folder is set in both rows, so the first one also shows that the runtime
        // folder takes precedence when both are available.
        qputenv("XDG_CACHE_HOME", QFile::encodeName(cache));
        // Read and execute permission keep the template reachable, while without write permission
        // no file can be created in the folder.
        QVERIFY(QFile::setPermissions(data, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        startOnOld(QString(), true, kOld, 1);
        ScriptedInteraction script;
        script.answerStart(true);
        frmDesign->cmdFileRun->click();
        const QString folder = (runtimeFolder ? run : cache) + QLatin1String("/qorlith");
        const QString tmp = QDir::toNativeSeparators(folder + QLatin1String("/tmp"));
        QCOMPARE(callKinds(script), QList<Recorded::Kind>{Recorded::Start});
        QCOMPARE(script.calls[0].arguments, QStringList{tmp});
        QCOMPARE(readAll(tmp),
                 documentFile({"Old"}, {{{ikHeader, "old item", 0}}}, {fixturePicture(0)}));
        // In Qt's permission flags the last two hex digits belong to the group and to others. A
        // folder the group may read and enter would give 0x0050 here and fail.
        QVERIFY(!(QFile::permissions(folder) & 0x0077)); // nothing for the group or others
        QVERIFY(!QFileInfo::exists(data + QLatin1String("/tmp")));
    }

    // New starts another designer with no arguments and changes nothing here, even when modified.
    void newStartsAnotherDesigner() {
        startOnOld(QString(), true);
        ScriptedInteraction script;
        script.answerStart(true);
        frmDesign->cmdFileNew->click();
        QCOMPARE(callKinds(script), QList<Recorded::Kind>{Recorded::Start});
        // The designer starts its own executable again, which is this test program while the test
        // runs.
        QCOMPARE(script.calls[0].program, QCoreApplication::applicationFilePath());
        QCOMPARE(script.calls[0].arguments, QStringList());
        QCOMPARE(frmDesign->windowTitle(), QStringLiteral("Qorlith Studio -  *"));
        verifyOldListed();
    }

    // The prompt on closing: only a modified document asks; Cancel, and Yes whose save did not
    // happen, keep the window open with document and title unchanged.
    void closing_data() {
        // saveWorks matters only where the answer is Yes; the other rows just fill it in. With
        // neverSaved it is false because the Save As dialog gets cancelled, not because a write
        // fails.
        QTest::addColumn<bool>("modified");
        QTest::addColumn<bool>("neverSaved");
        QTest::addColumn<MsgAnswer>("answer");
        QTest::addColumn<bool>("saveWorks");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<QString>("name");
        QTest::newRow("not modified")
            << false << false << MsgAnswer::Ok << true << true << "old.qorlix";
        QTest::newRow("No") << true << false << MsgAnswer::No << true << true << "old.qorlix";
        QTest::newRow("Cancel") << true << false << MsgAnswer::Cancel << true << false
                                << "old.qorlix";
        QTest::newRow("Yes, saved")
            << true << false << MsgAnswer::Yes << true << true << "old.qorlix";
        QTest::newRow("Yes, write fails")
            << true << false << MsgAnswer::Yes << false << false << "old.qorlix";
        QTest::newRow("Yes, Save As cancelled")
            << true << true << MsgAnswer::Yes << false << false << "old.qorlix";
        // A clean title holds the '*' of such a name: what counts is that the save happened.
        QTest::newRow("Yes, saved, '*' in the name")
            << true << false << MsgAnswer::Yes << true << true << "a*b.qorlix";
    }
    // Closes the window with the prompt answered as the row says, then compares the result of
    // close(), the visibility of the window, the title and, after a successful save, the file.
    void closing() {
        QFETCH(bool, modified);
        QFETCH(bool, neverSaved);
        QFETCH(MsgAnswer, answer);
        QFETCH(bool, saveWorks);
        QFETCH(bool, closes);
        QFETCH(QString, name);
        const QString file = path(name);
        startOnOld(neverSaved ? QString() : file, modified);
        SectionTitles[0] = "Edited";
        // A document never saved has no file whose permission could be removed; its save is
        // stopped by the cancelled dialog instead.
        if (!saveWorks && !neverSaved)
            QVERIFY(QFile::setPermissions(file, QFileDevice::ReadOwner));
        const QString titleBefore = frmDesign->windowTitle();
        ScriptedInteraction script;
        if (modified)
            script.answerMessage(answer);
        if (answer == MsgAnswer::Yes && neverSaved)
            script.answerSaveFile(std::nullopt);
        if (answer == MsgAnswer::Yes && !saveWorks && !neverSaved)
            script.answerMessage(MsgAnswer::Ok); // the failed save's box
        const bool closed = frmDesign->close();
        // The result is ignored: in the never-saved row there is no such file and the call simply
        // fails. It comes before the checks so that a failing one leaves no read-only file.
        QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QCOMPARE(closed, closes);
        // The window is still used after a successful close, so closing must hide it and not
        // delete it.
        QCOMPARE(frmDesign->isVisible(), !closes);
        QCOMPARE(script.errors, QStringList());
        // No answer may be left over, which proves that every expected dialog appeared. In "Yes,
        // write fails" these are the prompt and the failure box.
        QCOMPARE(script.pendingAnswers(), 0);
        if (modified)
            QCOMPARE(boxes(script).constFirst(), kClosePrompt);
        else
            QVERIFY(script.calls.isEmpty());
        if (!closes) {
            QCOMPARE(frmDesign->windowTitle(), titleBefore);
            QCOMPARE(SectionTitles, QList<DocText>{"Edited"});
        }
        // Reloading from an emptied model shows that the edit reached the file before the window
        // closed.
        if (answer == MsgAnswer::Yes && saveWorks) {
            Document = DocumentModel();
            QVERIFY(LoadDocument(file));
            QCOMPARE(SectionTitles, QList<DocText>{"Edited"});
        }
    }

    // The usual keys run the file commands.
    void shortcuts_data() {
        QTest::addColumn<QKeySequence>("keys");
        // The kind travels as an int, so the enum needs no metatype of its own; the test casts it
        // back.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("program");
        QTest::newRow("Ctrl+N: New")
            << QKeySequence(Qt::CTRL | Qt::Key_N) << int(Recorded::Start)
            << QFileInfo(QCoreApplication::applicationFilePath()).fileName();
        QTest::newRow("Ctrl+O: Open")
            << QKeySequence(Qt::CTRL | Qt::Key_O) << int(Recorded::OpenFile) << "";
        QTest::newRow("Ctrl+S: Save")
            << QKeySequence(Qt::CTRL | Qt::Key_S) << int(Recorded::SaveFile) << "";
        QTest::newRow("Ctrl+Shift+S: Save As")
            << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S) << int(Recorded::SaveFile) << "";
        QTest::newRow("F5: Preview")
            << QKeySequence(Qt::Key_F5) << int(Recorded::Start) << "qorlithShow";
    }
    void shortcuts() {
        QFETCH(QKeySequence, keys);
        QFETCH(int, kind);
        QFETCH(QString, program);
        // A clean document that was never saved makes each key lead to a single call: Ctrl+O
        // brings no save prompt first, and Ctrl+S has to ask for a name.
        startOnOld(QString(), false);
        // Shortcuts are only matched in the active window, so the test waits for activation before
        // sending keys.
        frmDesign->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(frmDesign));
        ScriptedInteraction script;
        // Both file dialogs are answered as cancelled, which is enough to prove that the key
        // reached its command and leaves no file behind.
        switch (Recorded::Kind(kind)) {
        case Recorded::Start:
            script.answerStart(true);
            break;
        case Recorded::OpenFile:
            script.answerOpenFile(std::nullopt);
            break;
        default:
            script.answerSaveFile(std::nullopt);
            break;
        }
        QTest::keySequence(frmDesign, keys);
        QCOMPARE(callKinds(script), QList<Recorded::Kind>{Recorded::Kind(kind)});
        // Only the rows that start a program name one. The file name alone is compared, since its
        // folder depends on the build.
        if (!program.isEmpty())
            QCOMPARE(QFileInfo(script.calls[0].program).fileName(), program);
    }
};

// The class has Q_OBJECT in a .cpp file, so the moc output has to be included below, after the
// class is complete.
QORLITH_DESIGNER_TEST_MAIN(TestDesignFile)
#include "tst_designfile.moc"
