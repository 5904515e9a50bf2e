#pragma once
// Programs that the desktop's tools start detached outlive the tool; these helpers find them, end
// them and reap them so a test leaves no process behind.
#include <QString>
#include <QStringList>
#include <optional>
#include <sys/types.h>

namespace qorlith::test {

// Makes this process the parent of orphaned descendants, so they can be ended and reaped.
void adoptOrphans();

// The first running process whose arguments hold `program` directly followed by `argument`; 0 if
// none.
pid_t findProcess(const QString& program, const QString& argument);

// Ends every child of this process that is still running (terminate, then kill after a while) and
// reaps them all. Call it only while no QProcess of the test is running.
void endChildren();

// Reaps a child of this process that has ended, if its program's file name is `name` (as the
// system keeps it: cut to 15 characters), and gives its wait status; nothing when there is none.
std::optional<int> reapEnded(const QString& name);
// A wait status in words: "exit code 1", "killed by signal 13 (Broken pipe)".
QString describeWaitStatus(int status);
// The arguments of every running child of this process, one line each, for failure reports.
QString describeChildren();

struct ToolResult {
    int exitCode = -1;
    QString output; // standard output and error, merged
};
// Runs `program` with `arguments` in the test's environment and waits for it. Its standard output
// and error go, merged, into a file rather than a pipe: programs it starts detached inherit them
// and may still write after it ended, when a pipe would have no reader left and the write would
// kill them. `outputFile` keeps that file for reading later (what the detached programs wrote is
// appended); by default a temporary file is used.
ToolResult runTool(const QString& program, const QStringList& arguments,
                   const QString& outputFile = {}, int timeoutMs = 120000);

} // namespace qorlith::test
