// End to end: the designer's Preview starts the real viewer on the preview copy, and the viewer
// shows it under the caption "Qorlith - tmp". Runs on a real X server (Xvfb), where another
// process's window titles can be read back with xwininfo.
#include "designer/frmDesignUnit.h"
#include "ui/interaction.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/types.h>

namespace {

// Processes of the viewer whose command line names `path`.
QList<pid_t> viewersOf(const QString& path) {
    QList<pid_t> found;
    const QStringList entries =
        QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool numeric = false;
        const pid_t pid = pid_t(entry.toInt(&numeric));
        if (!numeric)
            continue;
        // The process may exit between the directory listing and this open, so a file that cannot
        // be opened means one process fewer, not an error.
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(entry));
        if (!cmdline.open(QIODevice::ReadOnly))
            continue;
        // The kernel separates the arguments with NUL bytes, so splitting on them keeps a path
        // with spaces in one piece.
        const QList<QByteArray> args = cmdline.readAll().split('\0');
        // The program may sit in any directory, but its first argument must equal the path
        // exactly, so viewers showing other documents are neither counted nor killed.
        if (args.size() >= 2 && args[0].endsWith("qorlithShow") &&
            QString::fromLocal8Bit(args[1]) == path)
            found.append(pid);
    }
    return found;
}

// A failed or timed-out run gives an empty string, which the polling loop of the test reads as
// "not shown yet" and tries again.
QString windowNames() {
    QProcess xwininfo;
    xwininfo.start(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")});
    if (!xwininfo.waitForFinished(10000))
        return {};
    return QString::fromUtf8(xwininfo.readAllStandardOutput());
}

} // namespace

class TestPreviewEndToEnd : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QString previewPath;

private slots:
    void initTestCase() {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X server (run through tests/e2e/with-xvfb.sh)");
        if (QStandardPaths::findExecutable(QStringLiteral("xwininfo")).isEmpty())
            QSKIP("xwininfo is not installed");
        QVERIFY(dir.isValid());
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("Data")));
        qorlith::setDataFolderForTesting(dir.filePath(QStringLiteral("Data")));
        previewPath = dir.filePath(QStringLiteral("Data/tmp"));
    }

    // The viewer is a process of its own and can outlive the designer window. It gets up to ten
    // seconds to end after SIGTERM; /proc is then read afresh, so SIGKILL goes only to those still
    // listed.
    void cleanupTestCase() {
        for (pid_t pid : viewersOf(previewPath))
            ::kill(pid, SIGTERM);
        QElapsedTimer t;
        t.start();
        while (!viewersOf(previewPath).isEmpty() && t.elapsed() < 10000)
            QTest::qWait(100);
        for (pid_t pid : viewersOf(previewPath))
            ::kill(pid, SIGKILL);
    }

    void previewShowsTheDocumentInTheViewer() {
        SectionTitles = {"Раздел"};
        SectionItems = {{DocumentItem{ikHeader, "Header", 0}}};
        TfrmDesign window;
        window.cmdFileRunClick(); // the real interaction: a real process start
        // Preview must write its copy without making that copy the designer's current document.
        QVERIFY(CurrentDocumentPath.isEmpty());
        QVERIFY(QFile::exists(previewPath));

        QElapsedTimer t;
        t.start();
        bool shown = false;
        while (!shown && t.elapsed() < 30000) {
            // xwininfo prints titles in double quotes, so searching with both quotes matches the
            // whole caption and not a longer one containing it.
            shown = windowNames().contains(QStringLiteral("\"Qorlith - tmp\""));
            if (!shown)
                QTest::qWait(200);
        }
        QVERIFY2(shown, "no viewer window captioned \"Qorlith - tmp\" appeared");
        // One click must leave exactly one viewer running on the copy.
        QCOMPARE(viewersOf(previewPath).size(), 1);
    }
};

QTEST_MAIN(TestPreviewEndToEnd)
#include "tst_preview_e2e.moc"
