// The designer's start with journals left by designers that no longer run: each asked about in a
// "Восстановление" box; the first Yes replays it in this window, a further Yes starts another
// designer for it, No removes it, and a journal whose document changed is moved aside after a box.
#include "core/recoveryjournal.h"
#include "tests/designer/designertest.h"

#include <QAction>
#include <QProcess>
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace qorlith;
using namespace qorlith::test;

namespace {

const QString kCaption = QStringLiteral("Восстановление");

QString question(const QString& name) {
    return boxLine(QStringLiteral("Восстановить несохранённые изменения документа «%1»?").arg(name),
                   kCaption, MsgIcon::Question, MsgButtons::YesNo);
}

QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral("*") + QLatin1String(kJournalSuffix)},
                                  QDir::Files);
}

// Whether process `pid` holds a lock on the file at `path` (/proc/locks names its inode).
bool lockedBy(qint64 pid, const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly))
        return false;
    const QByteArray inode = ":" + QByteArray::number(quint64(info.st_ino)) + " ";
    for (const QByteArray& line : locks.readAll().split('\n'))
        if (line.contains(" " + QByteArray::number(pid) + " ") && line.contains(inode))
            return true;
    return false;
}

} // namespace

class TestDesignRecovery : public QObject {
    Q_OBJECT
    DesignerSandbox box;
    QString docPath;
    QString otherPath;
    std::unique_ptr<ScriptedInteraction> ui;

    // Leaves a journal of two steps (a section "C" added, then "D") on the document at `path`
    // (empty: never saved), as a designer killed after them would.
    QString leaveJournal(const QString& path) {
        Document = DocumentModel();
        if (!path.isEmpty() && !LoadDocument(path))
            return {};
        RecoveryJournal journal;
        if (!journal.start(*journalBase(path, Document)))
            return {};
        for (const char* title : {"C", "D"}) {
            DocumentModel after = Document;
            after.SectionTitles.append(title);
            after.SectionItems.append(QList<DocumentItem>{});
            if (!journal.appendStep(Document, after, {}, {int(after.SectionTitles.size()) - 1, -1}))
                return {};
            Document = after;
        }
        const QString left = journal.path();
        journal.close();
        Document = DocumentModel();
        return left;
    }

private slots:
    void initTestCase() {
        qputenv("XDG_STATE_HOME", QFile::encodeName(box.path(QStringLiteral("state"))));
        qunsetenv("QORLITH_NO_RECOVERY");
        docPath = box.path(QStringLiteral("doc.qorlix"));
        otherPath = box.path(QStringLiteral("other.qorlix"));
    }
    void init() {
        ui = std::make_unique<ScriptedInteraction>();
        QVERIFY(writeDocument(docPath, {{"A", {}}, {"B", {}}}));
        QVERIFY(writeDocument(otherPath, {{"X", {}}}));
    }
    void cleanup() {
        const QStringList errors = ui->errors;
        const int pending = ui->pendingAnswers();
        ui.reset();
        closeDesigner();
        QDir(recoveryFolder()).removeRecursively();
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QStringLiteral("; "))));
        QCOMPARE(pending, 0);
    }

    // Yes replays the steps over the document, with undo taking them back one by one; the
    // document named at start is then not opened. No removes the journal and opens it.
    void answered_data() {
        QTest::addColumn<bool>("saved");
        QTest::addColumn<MsgAnswer>("answer");
        QTest::newRow("Yes") << true << MsgAnswer::Yes;
        QTest::newRow("No") << true << MsgAnswer::No;
        QTest::newRow("never saved, Yes") << false << MsgAnswer::Yes;
    }
    void answered() {
        QFETCH(bool, saved);
        QFETCH(MsgAnswer, answer);
        QVERIFY(!leaveJournal(saved ? docPath : QString()).isEmpty());
        ui->answerMessage(answer);
        StartDesigner({otherPath});
        QCOMPARE(boxes(*ui), QStringList{question(saved ? QStringLiteral("doc.qorlix")
                                                        : QStringLiteral("Без имени"))});
        if (answer == MsgAnswer::No) {
            QCOMPARE(listedSections(), QStringList{"X"});
            QVERIFY(filesIn(recoveryFolder()).isEmpty());
            return;
        }
        const QStringList base = saved ? QStringList{"A", "B"} : QStringList{};
        QCOMPARE(listedSections(), base + QStringList({"C", "D"}));
        QCOMPARE(CurrentDocumentPath, saved ? docPath : QString());
        QVERIFY(frmDesign->windowTitle().endsWith(QStringLiteral(" *")));
        frmDesign->mnuEditUndo->trigger();
        QCOMPARE(listedSections(), base + QStringList({"C"}));
        frmDesign->mnuEditUndo->trigger();
        QCOMPARE(listedSections(), base);
        QVERIFY(!frmDesign->mnuEditUndo->isEnabled());
        QVERIFY(!frmDesign->windowTitle().endsWith(QStringLiteral(" *")));
        QCOMPARE(filesIn(recoveryFolder()).size(), 1); // the journal goes on
    }

    // A second Yes starts another designer for that journal.
    void furtherYes() {
        const QString first = leaveJournal(docPath);
        QTest::qWait(5); // the names sort by time
        const QString second = leaveJournal(otherPath);
        ui->answerMessage(MsgAnswer::Yes);
        ui->answerMessage(MsgAnswer::Yes);
        ui->answerStart();
        StartDesigner({});
        QCOMPARE(boxes(*ui), (QStringList{question(QStringLiteral("doc.qorlix")),
                                          question(QStringLiteral("other.qorlix"))}));
        const QList<Recorded> starts = ui->callsOf(Recorded::Start);
        QCOMPARE(starts.size(), 1);
        QCOMPARE(starts[0].program, QCoreApplication::applicationFilePath());
        QCOMPARE(starts[0].arguments, (QStringList{QStringLiteral("--recover"), second}));
        QCOMPARE(listedSections(), (QStringList{"A", "B", "C", "D"}));
        QVERIFY(first != second);
    }

    // A document changed, or gone, since the journal began cannot take its steps.
    void baseChanged_data() {
        QTest::addColumn<bool>("removed");
        QTest::newRow("changed") << false;
        QTest::newRow("vanished") << true;
    }
    void baseChanged() {
        QFETCH(bool, removed);
        const QString left = leaveJournal(docPath);
        QVERIFY(!left.isEmpty());
        QTest::qWait(20);
        if (removed)
            QVERIFY(QFile::remove(docPath));
        else
            QVERIFY(writeDocument(docPath, {{"A", {}}, {"Z", {}}}));
        ui->answerMessage(MsgAnswer::Ok);
        StartDesigner({});
        QCOMPARE(boxes(*ui), QStringList{boxLine(
                                 QStringLiteral("Документ «doc.qorlix» изменён после прерванной "
                                                "правки; несохранённые изменения восстановить "
                                                "нельзя."),
                                 kCaption, MsgIcon::Information)});
        QVERIFY(filesIn(recoveryFolder()).isEmpty());
        QCOMPARE(filesIn(recoveryFolder() + QStringLiteral("/failed")),
                 QStringList{QFileInfo(left).fileName()});
        QVERIFY(listedSections().isEmpty());
    }

    // A designer process making edits is killed (SIGKILL) right after them; the next designer asks
    // about its journal and replays the edits, undo taking them back.
    void afterSigkill() {
        const pid_t child = fork();
        if (child == 0) {
            StartDesigner({docPath});
            ui->answerInput(QStringLiteral("Новый"));
            frmDesign->cmdSplashAddClick();
            frmDesign->selectSection(0);
            ui->answerInput(QStringLiteral("Первый"));
            frmDesign->lstArticles1DblClick();
            ::kill(::getpid(), SIGKILL);
            _exit(1);
        }
        QVERIFY(child > 0);
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        QCOMPARE(filesIn(recoveryFolder()).size(), 1);
        ui->answerMessage(MsgAnswer::Yes);
        StartDesigner({});
        QCOMPARE(boxes(*ui), QStringList{question(QStringLiteral("doc.qorlix"))});
        QCOMPARE(listedSections(), (QStringList{QStringLiteral("Первый"), "B", "Новый"}));
        frmDesign->mnuEditUndo->trigger();
        QCOMPARE(listedSections(), (QStringList{"A", "B", QStringLiteral("Новый")}));
        frmDesign->mnuEditUndo->trigger();
        QCOMPARE(listedSections(), (QStringList{"A", "B"}));
    }

    // The real designer recovering a journal holds it; killed (SIGKILL), it leaves the journal to
    // the next designer, which asks about it and replays it.
    void realDesignerKilled() {
        const QString program =
            QDir(qEnvironmentVariable("QORLITH_BIN_DIR")).filePath(QStringLiteral("qorlithStudio"));
        if (!QFileInfo(program).isExecutable())
            QSKIP("the designer program is not built beside the tests");
        const QString left = leaveJournal(docPath);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* folder :
             {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"})
            env.insert(QString::fromLatin1(folder), box.path(QStringLiteral("home")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QORLITH_NO_RECENT"), QStringLiteral("1"));
        QVERIFY(QDir().mkpath(box.path(QStringLiteral("home"))));
        QProcess designer;
        designer.setProcessEnvironment(env);
        designer.start(program, {QStringLiteral("--recover"), left});
        QVERIFY(designer.waitForStarted(10000));
        QTRY_VERIFY_WITH_TIMEOUT(lockedBy(designer.processId(), left), 20000);
        StartDesigner({}); // not asked: the journal is held
        QVERIFY(boxes(*ui).isEmpty());
        closeDesigner();
        ::kill(pid_t(designer.processId()), SIGKILL);
        QVERIFY(designer.waitForFinished(10000));
        ui->answerMessage(MsgAnswer::Yes);
        StartDesigner({});
        QCOMPARE(boxes(*ui), QStringList{question(QStringLiteral("doc.qorlix"))});
        QCOMPARE(listedSections(), (QStringList{"A", "B", "C", "D"}));
    }

    // The other designer's start: the journal named is recovered without a question.
    void recoverOption() {
        const QString left = leaveJournal(docPath);
        StartDesigner({QStringLiteral("--recover"), left});
        QVERIFY(boxes(*ui).isEmpty());
        QCOMPARE(listedSections(), (QStringList{"A", "B", "C", "D"}));
    }
};

QORLITH_DESIGNER_TEST_MAIN(TestDesignRecovery)
#include "tst_designrecovery.moc"
