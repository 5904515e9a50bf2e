#include "childprocesses.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <csignal>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qorlith::test {

namespace {

QByteArray procFile(const QString& pid, const char* name) {
    QFile file(QStringLiteral("/proc/%1/%2").arg(pid, QLatin1String(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The children of this process, with their state letter from /proc/<pid>/stat.
QList<std::pair<pid_t, char>> children() {
    QList<std::pair<pid_t, char>> found;
    const QString self = QString::number(getpid());
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        const QByteArray stat = procFile(pid, "stat");
        // "pid (name) state ppid ...": the name may hold spaces and brackets.
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields[1] == self.toLatin1())
            found.append({pid_t(pid.toInt()), fields[0].at(0)});
    }
    return found;
}

} // namespace

void adoptOrphans() {
    prctl(PR_SET_CHILD_SUBREAPER, 1);
}

pid_t findProcess(const QString& program, const QString& argument) {
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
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
        for (const auto& [pid, state] : running) {
            if (state == 'Z')
                waitpid(pid, nullptr, 0);
            else if (!terminated)
                kill(pid, SIGTERM);
            else if (patience.hasExpired())
                kill(pid, SIGKILL);
        }
        terminated = true;
        QThread::msleep(50);
    }
}

ToolResult runTool(const QString& program, const QStringList& arguments, int timeoutMs) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted())
        return {-1, process.errorString()};
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return {-1, QStringLiteral("%1 did not finish").arg(program)};
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAll())};
}

} // namespace qorlith::test
