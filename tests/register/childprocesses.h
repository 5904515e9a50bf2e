#pragma once
// Programs that the desktop's tools start detached outlive the tool; these helpers find them, end
// them and reap them so a test leaves no process behind.
#include <QString>
#include <QStringList>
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

struct ToolResult {
    int exitCode = -1;
    QString output; // standard output and error, merged
};
// Runs `program` with `arguments` in the test's environment and waits for it.
ToolResult runTool(const QString& program, const QStringList& arguments, int timeoutMs = 120000);

} // namespace qorlith::test
