#pragma once
// The designer's side of the recovery journal (core/recoveryjournal.h): every step of the undo
// history, and every undo and redo, written to the journal before the command returns. A load or a
// save makes the document as it now is the journal's base; the journal's file is made at the first
// step after it, so a designer that only looks at a document leaves none. An undo or redo the
// journal cannot express as a move of its own position (past its base, or to a step it no longer
// holds) is written as a step of its own.
#include "core/coreUnit.h"
#include "core/editHistory.h"
#include "core/recoveryjournal.h"

#include <QHash>
#include <optional>

class DesignJournal {
public:
    // Journals from `doc`, the document as loaded from or saved to `path` (empty: never saved).
    // The journal so far is removed. Journals nothing where QORLITH_NO_RECOVERY is set.
    void begin(const QString& path, const DocumentModel& doc);
    // A step the history recorded, from `before` to `after`.
    void recorded(const DocumentModel& before, const DocumentModel& after,
                  qorlith::EditFocus focusBefore, qorlith::EditFocus focusAfter);
    // The history moved by `delta` steps (-1 undo, +1 redo), from `before` to `after`.
    void moved(int delta, const DocumentModel& before, const DocumentModel& after);
    // Goes on with the journal at `path`, open and locked as `fd`, read back as `contents` and
    // replayed into a history of `steps` steps at `position`.
    void adopt(const QString& path, int fd, const qorlith::JournalContents& contents,
               qsizetype steps, qsizetype position);
    // Removes the journal; nothing more is journalled until the next begin().
    void discard();
    const QString& path() const { return file_.path(); }

private:
    bool open();
    void afterStep();
    void fail();
    qorlith::RecoveryJournal file_;
    std::optional<qorlith::JournalBase> base_; // none: nothing is journalled
    QHash<qsizetype, qsizetype> positions_;    // the journal's position of each history position
    qsizetype at_ = 0;                         // the history's position, counted from the base
    qsizetype position_ = 0;                   // the journal's
};
