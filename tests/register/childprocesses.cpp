/*
 * Finds, ends and reaps processes through /proc, and runs tools with their output sent to a file.
 * Ending, reaping and reporting each begin with a new scan for direct children, so no list of
 * processes is kept between calls. A program that a tool left behind shows up in that scan only if
 * adoptOrphans ran before its parent ended. The scan cannot tell such a program from a child that
 * a QProcess still waits for.
 */
#include "tests/register/childprocesses.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryFile>
#include <QThread>

#include <csignal>
#include <cstring>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qorlith::test {

namespace {

// A process can end between the listing of /proc and this read. The result is then empty, which
// the callers take as no match or as no arguments.
QByteArray procFile(const QString& pid, const char* name) {
    QFile file(QStringLiteral("/proc/%1/%2").arg(pid, QLatin1String(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct Child {
    pid_t pid;
    char state;   // the state letter from /proc/<pid>/stat; 'Z' once it has ended
    QString name; // the program's file name, cut to 15 characters
};

// The children of this process.
QList<Child> children() {
    QList<Child> found;
    const QString self = QString::number(getpid());
    // The listing also holds directories that are not processes; those have no stat text with a
    // bracketed name and this process's number as parent, so they drop out below.
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        const QByteArray stat = procFile(pid, "stat");
        // "pid (name) state ppid ...": the name may hold spaces and brackets.
        const qsizetype open = stat.indexOf('('), close = stat.lastIndexOf(')');
        if (open < 0 || close < open)
            continue;
        // For "812 (sh) S 640 ..." the text after ") " splits into "S", the state, and "640", the
        // parent.
        const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
        if (fields.size() > 1 && fields[1] == self.toLatin1())
            found.append({pid_t(pid.toInt()), fields[0].at(0),
                          QString::fromLocal8Bit(stat.mid(open + 1, close - open - 1))});
    }
    return found;
}

} // namespace

void adoptOrphans() {
    prctl(PR_SET_CHILD_SUBREAPER, 1);
}

pid_t findProcess(const QString& program, const QString& argument) {
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        // Each argument is tried as the program, not just the first, so a script started through
        // its interpreter is found too. An ended process has an empty command line and never
        // matches.
        const QList<QByteArray> args = procFile(pid, "cmdline").split('\0');
        for (qsizetype i = 0; i + 1 < args.size(); ++i)
            if (QString::fromLocal8Bit(args[i]) == program &&
                QString::fromLocal8Bit(args[i + 1]) == argument)
                return pid_t(pid.toInt());
    }
    return 0;
}

void endChildren() {
    QDeadlineTimer patience(10000);
    bool terminated = false;
    for (;;) {
        const auto running = children();
        if (running.isEmpty())
            return;
        // SIGTERM goes out in the first pass only. A child adopted later is waited for, and killed
        // once the ten seconds are over. Ended children stay listed until waitpid takes them, so
        // the loop ends only when all are reaped.
        for (const Child& child : running) {
            if (child.state == 'Z')
                waitpid(child.pid, nullptr, 0);
            else if (!terminated)
                kill(child.pid, SIGTERM);
            else if (patience.hasExpired())
                kill(child.pid, SIGKILL);
        }
        terminated = true;
        QThread::msleep(50);
    }
}

std::optional<int> reapEnded(const QString& name) {
    for (const Child& child : children()) {
        int status = 0;
        // State and name are checked before waitpid, so the statuses of other ended children stay
        // available.
        if (child.state == 'Z' && child.name == name.left(15) &&
            waitpid(child.pid, &status, WNOHANG) == child.pid)
            return status;
    }
    return std::nullopt;
}

QString describeWaitStatus(int status) {
    if (WIFSIGNALED(status))
        return QStringLiteral("killed by signal %1 (%2)")
            .arg(WTERMSIG(status))
            .arg(QString::fromLocal8Bit(strsignal(WTERMSIG(status))));
    return QStringLiteral("exit code %1").arg(WEXITSTATUS(status));
}

QString describeChildren() {
    QStringList lines;
    for (const Child& child : children()) {
        QByteArray args = procFile(QString::number(child.pid), "cmdline");
        args.replace('\0', ' ');
        lines.append(QStringLiteral("%1 %2 [%3] %4")
                         .arg(child.pid)
                         .arg(child.name)
                         .arg(QLatin1Char(child.state))
                         .arg(QString::fromLocal8Bit(args.trimmed())));
    }
    return lines.isEmpty() ? QStringLiteral("none") : lines.join(QLatin1Char('\n'));
}

ToolResult runTool(const QString& program, const QStringList& arguments, const QString& outputFile,
                   int timeoutMs) {
    // The temporary file is deleted when this goes out of scope, so the output is read before the
    // function returns.
    QTemporaryFile scratch;
    if (outputFile.isEmpty() && !scratch.open())
        return {-1, QStringLiteral("no file for the output of %1").arg(program)};
    const QString output = outputFile.isEmpty() ? scratch.fileName() : outputFile;
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardOutputFile(output);
    process.start(program, arguments);
    if (!process.waitForStarted())
        return {-1, process.errorString()};
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return {-1, QStringLiteral("%1 did not finish").arg(program)};
    }
    QFile written(output);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            written.open(QIODevice::ReadOnly) ? QString::fromUtf8(written.readAll()) : QString()};
}

} // namespace qorlith::test
