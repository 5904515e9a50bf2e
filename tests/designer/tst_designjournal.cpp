// The designer's recovery journal: after every command, undo and redo, the journal read back and
// replayed onto its base gives the document in memory; a save makes the saved file the base,
// Preview changes nothing, and No in "Выход" or in Open's save question removes the journal.
#include "core/recoveryjournal.h"
#include "tests/designer/designertest.h"
#include "tests/support/journalfile.h"

#include <QAction>

using namespace qorlith;
using namespace qorlith::test;

namespace {

// The journal's files in the recovery folder.
QStringList journalFiles() {
    // The count covers files in the recovery folder that end in the journal suffix, whichever
    // designer wrote them. A folder that does not exist gives an empty list, which the tests read
    // as no journal.
    return QDir(recoveryFolder())
        .entryList({QStringLiteral("*") + QLatin1String(kJournalSuffix)}, QDir::Files);
}

} // namespace

// A row is a list of step names: steps() starts the designer, run() carries them out through the
// form's own handlers, and journalGivesDocument() rebuilds the result from disk alone.
class TestDesignJournal : public QObject {
    Q_OBJECT
    DesignerSandbox box;
    // The path is set once, but init() rewrites the file before each row, because the save steps
    // change it.
    QString docPath;
    std::unique_ptr<ScriptedInteraction> ui;

    // An answer is queued before the command that asks for it, since the question is met inside
    // the call. A name without a branch here does nothing, so a new step needs both a row and a
    // branch.
    void run(const QString& op) {
        TfrmDesign* w = frmDesign;
        if (op == QLatin1String("add")) {
            ui->answerInput(QStringLiteral("Новый"));
            w->cmdSplashAddClick();
        } else if (op == QLatin1String("rename")) {
            // The section is chosen explicitly, so the step does not depend on which section an
            // earlier add left selected.
            w->selectSection(0);
            ui->answerInput(QStringLiteral("Другой"));
            w->lstArticles1DblClick();
        } else if (op == QLatin1String("undo")) {
            w->mnuEditUndo->trigger();
        } else if (op == QLatin1String("redo")) {
            w->mnuEditRedo->trigger();
        } else if (op == QLatin1String("save")) {
            w->cmdFileSaveClick();
        } else if (op == QLatin1String("preview")) {
            ui->answerStart();
            w->cmdFileRunClick();
        }
    }
    // Whether the only journal, replayed onto its base, gives the document in memory.
    bool journalGivesDocument() {
        const QStringList files = journalFiles();
        if (files.size() != 1)
            return false;
        const std::optional<JournalContents> read =
            readJournalFile(recoveryFolder() + QLatin1Char('/') + files[0]);
        if (!read)
            return false;
        // LoadDocument fills the global Document, so the edited document is copied first and put
        // back once the base has been taken into doc.
        const DocumentModel now = Document;
        // An empty base path leaves doc as a blank document, which is the base of the "never
        // saved" row.
        DocumentModel doc;
        if (!read->base.path.isEmpty()) {
            if (!LoadDocument(read->base.path))
                return false;
            doc = Document;
            Document = now;
        }
        EditHistory history;
        if (!replayJournal(*read, doc, history))
            return false;
        // Only the titles and the items are compared; a difference in another part of the model
        // would not show here.
        return doc.SectionTitles == now.SectionTitles && doc.SectionItems == now.SectionItems;
    }

private slots:
    void initTestCase() {
        // The state home moves into the sandbox before the first designer starts. cleanup()
        // deletes the recovery folder whole, so it must not be the user's own.
        qputenv("XDG_STATE_HOME", QFile::encodeName(box.path(QStringLiteral("state"))));
        qunsetenv("QORLITH_NO_RECOVERY");
        docPath = box.path(QStringLiteral("doc.qorlix"));
    }
    void init() {
        ui = std::make_unique<ScriptedInteraction>();
        QVERIFY(writeDocument(docPath, {{"A", {}}, {"B", {}}}));
    }
    void cleanup() {
        // The results are copied out before ui goes, and checked last: a failing QVERIFY2 returns
        // at once and would otherwise leave the designer open and a journal behind for the next
        // row.
        const QStringList errors = ui->errors;
        const int pending = ui->pendingAnswers();
        ui.reset();
        closeDesigner();
        QDir(recoveryFolder()).removeRecursively();
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QStringLiteral("; "))));
        QCOMPARE(pending, 0);
    }

    void steps_data() {
        QTest::addColumn<bool>("named");
        QTest::addColumn<QStringList>("ops");
        QTest::addColumn<bool>("journal"); // one journal is left, and gives the document
        QTest::newRow("only looked at") << true << QStringList{} << false;
        QTest::newRow("never saved") << false << QStringList{"add", "add"} << true;
        QTest::newRow("steps") << true << QStringList{"add", "rename"} << true;
        // From A, B the two steps give Другой, B, Новый; two undos return to A, B, and the redo
        // brings back Новый alone.
        QTest::newRow("undo, redo")
            << true << QStringList{"add", "rename", "undo", "undo", "redo"} << true;
        QTest::newRow("undo, new step")
            << true << QStringList{"add", "rename", "undo", "add"} << true;
        QTest::newRow("saved, nothing after") << true << QStringList{"add", "save"} << false;
        QTest::newRow("saved, then steps") << true << QStringList{"add", "save", "rename"} << true;
        // The base already holds both edits here, so the undos go back behind it: the journal has
        // to carry the undoing of steps made before the save.
        QTest::newRow("undo past the save")
            << true << QStringList{"add", "rename", "save", "undo", "undo", "redo"} << true;
        QTest::newRow("preview") << true << QStringList{"add", "preview"} << true;
    }
    void steps() {
        QFETCH(bool, named);
        QFETCH(QStringList, ops);
        QFETCH(bool, journal);
        StartDesigner(named ? QStringList{docPath} : QStringList{});
        for (const QString& op : ops)
            run(op);
        QCOMPARE(journalFiles().size(), journal ? 1 : 0);
        if (journal)
            QVERIFY(journalGivesDocument());
    }

    // No in "Выход" and in Open's save question gives the edits up, with their journal; Cancel
    // keeps it.
    void givenUp_data() {
        QTest::addColumn<QString>("where");
        QTest::addColumn<MsgAnswer>("answer");
        QTest::addColumn<int>("left");
        QTest::newRow("Выход: No") << "close" << MsgAnswer::No << 0;
        QTest::newRow("Выход: Cancel") << "close" << MsgAnswer::Cancel << 1;
        QTest::newRow("Open: No") << "open" << MsgAnswer::No << 0;
        QTest::newRow("Open: Cancel") << "open" << MsgAnswer::Cancel << 1;
    }
    void givenUp() {
        QFETCH(QString, where);
        QFETCH(MsgAnswer, answer);
        QFETCH(int, left);
        StartDesigner({docPath});
        run(QStringLiteral("add"));
        // Without this check, a count of 0 at the end could also mean that the journal was never
        // written.
        QCOMPARE(journalFiles().size(), 1);
        ui->answerMessage(answer);
        if (where == QLatin1String("close")) {
            QCOMPARE(frmDesign->FormClose(), answer == MsgAnswer::No);
        } else {
            // After No, Open goes on to choose a file, and nullopt chooses none, so the journal
            // goes even when no other document is opened. Cancel stops earlier; an answer queued
            // for it would stay pending and fail cleanup().
            if (answer == MsgAnswer::No)
                ui->answerOpenFile(std::nullopt);
            frmDesign->cmdFileOpenClick();
        }
        QCOMPARE(journalFiles().size(), left);
    }
};

QORLITH_DESIGNER_TEST_MAIN(TestDesignJournal)
#include "tst_designjournal.moc"
