#pragma once
// The designer's start: the journals of designers that no longer run (core/recoveryjournal.h),
// offered one by one in "Восстановление" boxes. The first one taken is recovered in this window,
// each further one in a designer of its own started with kRecoverOption and the journal's path.
#include "core/recoveryjournal.h"

#include <QString>

class TfrmDesign;

inline constexpr char kRecoverOption[] = "--recover";

class DesignRecovery {
public:
    // Asks about each journal left behind; true when `window` took one (the document named at
    // start is then not opened). Nothing where QORLITH_NO_RECOVERY is set.
    static bool askAtStart(TfrmDesign& window);
    // Recovers the journal at `path` in `window` without asking (its lock is taken first).
    static bool recover(TfrmDesign& window, const QString& path);

private:
    // Opens the journal's base with the steps replayed, the journal going on; false (after the box
    // that says so, the journal moved aside) when the base changed.
    static bool take(TfrmDesign& window, const qorlith::LeftJournal& left,
                     const qorlith::JournalContents& contents);
    static void cannotReplay(TfrmDesign& window, const qorlith::LeftJournal& left,
                             const QString& name);
};
