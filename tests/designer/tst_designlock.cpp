// One author at a time: the mark a designer leaves beside its document, seen from a second
// designer (in this process, and held by another process), taken over when its process is gone,
// live when it names another host, moved by Open and Save As.
#include "core/fileio/processlock.h"
#include "tests/designer/designertest.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSysInfo>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

using namespace qorlith;
using namespace qorlith::test;

namespace {

const QString kCaption = QStringLiteral("Документ открыт");
const QList<SectionFixture> kOld{{"Old", {{ikHeader, "old item", 0}}}};
const QList<SectionFixture> kNew{{"New", {{ikText, "new item", 0}}}};

// The question a live mark of USER on HOST, made at 05.03.2026 09:07 Moscow time (06:07 in UTC,
// the tests' time zone), asks about `name`.
QString takenBox(const QString& name, const QString& user, const QString& host, bool open) {
    return boxLine(QStringLiteral("Документ «%1» уже открыт для правки: %2 на %3 с 05.03.2026 "
                                  "06:07. %4")
                       .arg(name, user, host,
                            open ? QStringLiteral("Открыть его всё равно?")
                                 : QStringLiteral("Заменить его всё равно?")),
                   kCaption, MsgIcon::Question, MsgButtons::YesNo);
}

QByteArray markText(const QString& host, qint64 pid, const QString& user = authorLockUser()) {
    return "user=" + user.toUtf8() + "\nhost=" + host.toUtf8() +
           "\npid=" + QByteArray::number(pid) + "\ntime=2026-03-05T09:07:00+03:00\n";
}

std::optional<AuthorLockOwner> markAt(const QString& document) {
    return parseAuthorLock(readAll(authorLockPath(document)));
}

// Whether a running process holds the mark of `document` (tested from a descriptor of our own).
bool markHeld(const QString& document) {
    const int fd = ::open(QFile::encodeName(authorLockPath(document)).constData(), O_RDWR);
    if (fd < 0)
        return false;
    const bool held = lockedByRunningProcess(fd);
    ::close(fd);
    return held;
}

// A process of its own that holds the lock on `mark` until it is killed: a shell that opens the
// mark, locks it with flock(1) and becomes `sleep`, keeping the descriptor.
class MarkHolder {
public:
    explicit MarkHolder(const QString& mark) {
        process_.start(
            QStringLiteral("/bin/sh"),
            {QStringLiteral("-c"),
             QStringLiteral("exec 9<>\"$1\" && flock -n 9 && echo held && exec sleep 60"),
             QStringLiteral("sh"), mark});
        started_ = process_.waitForReadyRead(10000) && process_.readAll() == "held\n";
    }
    ~MarkHolder() { kill(); }
    MarkHolder(const MarkHolder&) = delete;
    MarkHolder& operator=(const MarkHolder&) = delete;
    bool started() const { return started_; }
    qint64 pid() const { return process_.processId(); }
    void kill() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(10000);
        }
    }

private:
    QProcess process_;
    bool started_ = false;
};

} // namespace

class TestDesignLock : public QObject {
    Q_OBJECT
    DesignerSandbox box;
    std::unique_ptr<TfrmDesign> second_;

    QString path(const QString& name) const { return box.path(name); }

    // The designer on `file` (written with kOld), as started with it named.
    void startOn(const QString& file) {
        QVERIFY(writeDocument(file, kOld));
        StartDesigner({file});
        QCOMPARE(CurrentDocumentPath, file);
    }

    // A second designer in this process, started without a document.
    TfrmDesign& second() {
        second_ = std::make_unique<TfrmDesign>();
        return *second_;
    }

private slots:
    void init() { QVERIFY(box.reset()); }
    void cleanup() {
        second_.reset();
        closeDesigner();
    }

    // The mark names this user, host and process and the time of the open, and the designer holds
    // its lock; closing the window removes it.
    void openingPutsTheMark() {
        const QString file = path(QStringLiteral("doc.qorlix"));
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        startOn(file);
        QVERIFY(QFileInfo::exists(path(QStringLiteral(".doc.qorlix.qorlith-lock"))));
        const std::optional<AuthorLockOwner> mark = markAt(file);
        QVERIFY(mark);
        QCOMPARE(mark->user, authorLockUser());
        QCOMPARE(mark->host, QSysInfo::machineHostName());
        QCOMPARE(mark->pid, qint64(::getpid()));
        QVERIFY(mark->time >= before && mark->time <= QDateTime::currentDateTime().addSecs(1));
        QVERIFY(markHeld(file));
        QVERIFY(frmDesign->close());
        QVERIFY(!QFileInfo::exists(authorLockPath(file)));
    }

    // Opening another document moves the mark to it; a file that could not be opened leaves it.
    void openMovesTheMark() {
        const QString first = path(QStringLiteral("first.qorlix"));
        const QString other = path(QStringLiteral("other.qorlix"));
        const QString broken = path(QStringLiteral("broken.qorlix"));
        startOn(first);
        QVERIFY(writeDocument(other, kNew));
        QVERIFY(writeAll(broken, "not a document"));
        ScriptedInteraction script;
        script.answerOpenFile(broken);
        script.answerMessage(MsgAnswer::Ok); // not a document
        script.answerMessage(MsgAnswer::Ok); // not opened
        frmDesign->cmdFileOpenClick();
        QVERIFY(markHeld(first));
        QVERIFY(!QFileInfo::exists(authorLockPath(broken)));
        script.answerOpenFile(other);
        frmDesign->cmdFileOpenClick();
        QCOMPARE(CurrentDocumentPath, other);
        QVERIFY(!QFileInfo::exists(authorLockPath(first)));
        QVERIFY(markHeld(other));
        script.answerOpenFile(other); // its own mark is not asked about
        frmDesign->cmdFileOpenClick();
        QVERIFY(frmDesign->authorLock().holds(other));
        QCOMPARE(boxes(script).size(), 2);
        QCOMPARE(script.errors, QStringList());
    }

    // Save As moves the mark to the new file; Save keeps it.
    void saveAsMovesTheMark() {
        const QString first = path(QStringLiteral("first.qorlix"));
        const QString copy = path(QStringLiteral("copy.qorlix"));
        startOn(first);
        ScriptedInteraction script;
        script.answerSaveFile(copy);
        frmDesign->cmdFileSaveAsClick();
        QCOMPARE(CurrentDocumentPath, copy);
        QVERIFY(!QFileInfo::exists(authorLockPath(first)));
        QVERIFY(markHeld(copy));
        frmDesign->SetModifiedTitle();
        frmDesign->cmdFileSaveClick();
        QVERIFY(markHeld(copy));
        QCOMPARE(script.calls.size(), 1);
    }

    // A second designer asks before opening a document the first one has open: No leaves it as it
    // was, title included; Yes opens it and takes the mark, which the first no longer removes.
    void secondDesignerAsks_data() {
        QTest::addColumn<bool>("atStart");
        QTest::addColumn<MsgAnswer>("answer");
        QTest::newRow("Open, No") << false << MsgAnswer::No;
        QTest::newRow("Open, Yes") << false << MsgAnswer::Yes;
        QTest::newRow("named at start, No") << true << MsgAnswer::No;
        QTest::newRow("named at start, Yes") << true << MsgAnswer::Yes;
    }
    void secondDesignerAsks() {
        QFETCH(bool, atStart);
        QFETCH(MsgAnswer, answer);
        const QString file = path(QStringLiteral("shared.qorlix"));
        startOn(file);
        // The first designer's mark, with a time of its own (written into the same file).
        QVERIFY(writeAll(authorLockPath(file), markText(authorLockHost(), ::getpid())));
        QVERIFY(markHeld(file));
        TfrmDesign& other = second();
        const QString titleBefore = other.windowTitle();
        ScriptedInteraction script;
        if (!atStart)
            script.answerOpenFile(file);
        script.answerMessage(answer);
        if (atStart)
            other.openAtStart(file);
        else
            other.cmdFileOpenClick();
        QCOMPARE(boxes(script), QStringList{takenBox(QStringLiteral("shared.qorlix"),
                                                     authorLockUser(), authorLockHost(), true)});
        QCOMPARE(script.errors, QStringList());
        if (answer == MsgAnswer::No) {
            QCOMPARE(other.windowTitle(), titleBefore);
            QVERIFY(!other.authorLock().held());
            QCOMPARE(markAt(file)->time,
                     QDateTime::fromString("2026-03-05T09:07:00+03:00", Qt::ISODate));
            return;
        }
        QCOMPARE(other.windowTitle(), QStringLiteral("Qorlith Studio - shared.qorlix"));
        QVERIFY(other.authorLock().holds(file));
        QVERIFY(!frmDesign->authorLock().holds(file));
        frmDesign->SetModifiedTitle();
        frmDesign->cmdFileSaveClick(); // the first designer's Save does not take the mark back
        QCOMPARE(frmDesign->windowTitle(), QStringLiteral("Qorlith Studio - shared.qorlix"));
        QVERIFY(other.authorLock().holds(file));
        closeDesigner(); // the first designer goes; the second one's mark stays
        QVERIFY(markHeld(file));
        QVERIFY(other.authorLock().holds(file));
    }

    // Save As onto a document another designer has open asks that instead of the usual question.
    void saveAsOntoAnOpenDocument_data() {
        QTest::addColumn<MsgAnswer>("answer");
        QTest::newRow("No") << MsgAnswer::No;
        QTest::newRow("Yes") << MsgAnswer::Yes;
    }
    void saveAsOntoAnOpenDocument() {
        QFETCH(MsgAnswer, answer);
        const QString file = path(QStringLiteral("theirs.qorlix"));
        startOn(file);
        QVERIFY(writeAll(authorLockPath(file), markText(authorLockHost(), ::getpid())));
        const QByteArray before = readAll(file);
        TfrmDesign& other = second();
        other.SetModifiedTitle();
        const QString titleBefore = other.windowTitle();
        SectionTitles[0] = "Mine";
        ScriptedInteraction script;
        script.answerSaveFile(path(QStringLiteral("theirs")));
        script.answerMessage(answer);
        other.cmdFileSaveAsClick();
        QCOMPARE(boxes(script), QStringList{takenBox(QStringLiteral("theirs.qorlix"),
                                                     authorLockUser(), authorLockHost(), false)});
        QCOMPARE(readAll(file) == before, answer == MsgAnswer::No);
        QCOMPARE(other.windowTitle(), answer == MsgAnswer::No
                                          ? titleBefore
                                          : QStringLiteral("Qorlith Studio - theirs.qorlix"));
        QCOMPARE(other.authorLock().holds(file), answer == MsgAnswer::Yes);
    }

    // Marks not held by a designer running here: another host's always counts; one whose process
    // is gone, or that is no mark, is taken over without a word.
    void marksOfOthers_data() {
        QTest::addColumn<QByteArray>("mark");
        QTest::addColumn<bool>("asked");
        QTest::newRow("another host") << markText(QStringLiteral("elsewhere.example"), 1) << true;
        QTest::newRow("another user on another host")
            << markText(QStringLiteral("elsewhere.example"), 1, QStringLiteral("Анна")) << true;
        QTest::newRow("this host, process gone") << markText(authorLockHost(), 1) << false;
        QTest::newRow("not a mark") << QByteArray("user=x\n") << false;
    }
    void marksOfOthers() {
        QFETCH(QByteArray, mark);
        QFETCH(bool, asked);
        const QString file = path(QStringLiteral("left.qorlix"));
        QVERIFY(writeDocument(file, kOld));
        QVERIFY(writeAll(authorLockPath(file), mark));
        StartDesigner({});
        ScriptedInteraction script;
        script.answerOpenFile(file);
        if (asked)
            script.answerMessage(MsgAnswer::Yes);
        frmDesign->cmdFileOpenClick();
        const std::optional<AuthorLockOwner> was = parseAuthorLock(mark);
        QCOMPARE(boxes(script), asked ? QStringList{takenBox(QStringLiteral("left.qorlix"),
                                                             was->user, was->host, true)}
                                      : QStringList());
        QCOMPARE(script.errors, QStringList());
        QCOMPARE(CurrentDocumentPath, file);
        QCOMPARE(markAt(file)->pid, qint64(::getpid()));
        QCOMPARE(markAt(file)->host, authorLockHost());
        QVERIFY(markHeld(file));
    }

    // A mark held by another process on this host is live while it runs, and taken over without
    // a word once it was killed.
    void markOfAnotherProcess() {
        const QString file = path(QStringLiteral("held.qorlix"));
        QVERIFY(writeDocument(file, kOld));
        MarkHolder holder(authorLockPath(file));
        QVERIFY(holder.started());
        QVERIFY(writeAll(authorLockPath(file), markText(authorLockHost(), holder.pid())));
        StartDesigner({});
        ScriptedInteraction script;
        script.answerOpenFile(file);
        script.answerMessage(MsgAnswer::No);
        frmDesign->cmdFileOpenClick();
        QCOMPARE(boxes(script), QStringList{takenBox(QStringLiteral("held.qorlix"),
                                                     authorLockUser(), authorLockHost(), true)});
        QCOMPARE(frmDesign->windowTitle(), QStringLiteral("Qorlith Studio"));
        QCOMPARE(markAt(file)->pid, holder.pid());
        holder.kill();
        script.answerOpenFile(file);
        frmDesign->cmdFileOpenClick();
        QCOMPARE(boxes(script).size(), 1); // no second question
        QCOMPARE(script.errors, QStringList());
        QCOMPARE(CurrentDocumentPath, file);
        QCOMPARE(markAt(file)->pid, qint64(::getpid()));
        QVERIFY(markHeld(file));
    }

    // The real designer, run as a process of its own on the document, holds its mark: a designer
    // here asks about it, naming that process's user, host and time, until it is killed; then the
    // mark is taken over without a word.
    void markOfAnotherDesigner() {
        const QString program =
            QDir(qEnvironmentVariable("QORLITH_BIN_DIR")).filePath(QStringLiteral("qorlithStudio"));
        if (!QFileInfo(program).isExecutable())
            QSKIP("the designer program is not built beside the tests");
        const QString file = path(QStringLiteral("busy.qorlix"));
        QVERIFY(writeDocument(file, kOld));
        QProcess designer;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* folder : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                                   "XDG_STATE_HOME", "XDG_RUNTIME_DIR"})
            env.insert(QString::fromLatin1(folder), path(QStringLiteral("home")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QORLITH_NO_RECENT"), QStringLiteral("1"));
        QVERIFY(QDir().mkpath(path(QStringLiteral("home"))));
        designer.setProcessEnvironment(env);
        designer.start(program, {file});
        QVERIFY(designer.waitForStarted(10000));
        QTRY_VERIFY_WITH_TIMEOUT(
            markAt(file) && markAt(file)->pid == designer.processId() && markHeld(file), 20000);
        const AuthorLockOwner theirs = *markAt(file);
        StartDesigner({});
        ScriptedInteraction script;
        script.answerOpenFile(file);
        script.answerMessage(MsgAnswer::No);
        frmDesign->cmdFileOpenClick();
        QCOMPARE(
            boxes(script),
            QStringList{boxLine(
                QStringLiteral("Документ «busy.qorlix» уже открыт для правки: %1 на %2 с %3. "
                               "Открыть его всё равно?")
                    .arg(authorLockUser(), QSysInfo::machineHostName(),
                         theirs.time.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm"))),
                QStringLiteral("Документ открыт"), MsgIcon::Question, MsgButtons::YesNo)});
        ::kill(pid_t(designer.processId()), SIGKILL);
        QVERIFY(designer.waitForFinished(10000));
        script.answerOpenFile(file);
        frmDesign->cmdFileOpenClick();
        QCOMPARE(boxes(script).size(), 1); // no second question
        QCOMPARE(script.errors, QStringList());
        QCOMPARE(CurrentDocumentPath, file);
        QCOMPARE(markAt(file)->pid, qint64(::getpid()));
    }

    // Where the mark cannot be made (here its name is taken by a folder, as a folder refusing new
    // files refuses it), the document opens with no mark and no message.
    void noMarkWhereItCannotBeMade() {
        const QString file = path(QStringLiteral("bare.qorlix"));
        QVERIFY(writeDocument(file, kOld));
        QVERIFY(QDir().mkpath(authorLockPath(file)));
        StartDesigner({});
        ScriptedInteraction script;
        script.answerOpenFile(file);
        frmDesign->cmdFileOpenClick();
        QCOMPARE(boxes(script), QStringList());
        QCOMPARE(script.errors, QStringList());
        QCOMPARE(CurrentDocumentPath, file);
        QVERIFY(!frmDesign->authorLock().held());
        QVERIFY(QFileInfo(authorLockPath(file)).isDir());
    }
};

int main(int argc, char** argv) {
    qputenv("TZ", "UTC");
    ::tzset();
    qorlith::Application app(argc, argv, QStringLiteral("Qorlith Studio"));
    TestDesignLock test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_designlock.moc"
