#pragma once
// The designer's undo history. A step holds what one command changed in the document: for each of
// its lists the span that differs, before and after. The spans share item lists, captions and
// picture bytes with the document, so a step costs little more than the entries it changed.
#include "core/coreUnit.h"

#include <optional>
#include <vector>

namespace qorlith {

// The section and item a step is shown at (-1: none).
struct EditFocus {
    int section = -1;
    int row = -1;
};

// Entries [at, at + removed.size()) of a list replaced by `inserted`.
template <typename T> struct ListSplice {
    qsizetype at = 0;
    QList<T> removed;
    QList<T> inserted;
    bool isEmpty() const { return removed.isEmpty() && inserted.isEmpty(); }
};

// The difference between two states of a document's lists (its path is not part of it).
struct DocumentChange {
    ListSplice<DocText> titles;
    ListSplice<QList<DocumentItem>> items;
    ListSplice<Picture> pictures;
    ListSplice<bool> inUse;
    bool isEmpty() const {
        return titles.isEmpty() && items.isEmpty() && pictures.isEmpty() && inUse.isEmpty();
    }
};

DocumentChange diffDocuments(const DocumentModel& before, const DocumentModel& after);
// Turns the "before" state of `change` into its "after" state, or back.
void applyChange(DocumentModel& doc, const DocumentChange& change);
void revertChange(DocumentModel& doc, const DocumentChange& change);

class EditHistory {
public:
    // Adds the step from `before` to `after` unless they hold the same document; the steps that
    // could have been redone are dropped. True when a step was added.
    bool record(const DocumentModel& before, const DocumentModel& after, EditFocus focusBefore,
                EditFocus focusAfter);
    bool canUndo() const { return index_ > 0; }
    bool canRedo() const { return index_ < qsizetype(steps_.size()); }
    // Takes back the last step done (or does again the next one) in `doc`; gives where to show
    // it, or nothing when there is no such step.
    std::optional<EditFocus> undo(DocumentModel& doc);
    std::optional<EditFocus> redo(DocumentModel& doc);
    // Forgets every step; the present state becomes the clean one.
    void clear();
    // Forgets every step after a change that could not be recorded; the clean state is then out
    // of reach.
    void loseSteps() {
        clear();
        clean_ = -1;
    }
    // Makes the present state the clean one (the state last loaded or saved).
    void markClean() { clean_ = index_; }
    bool isClean() const { return clean_ == index_; }
    qsizetype count() const { return qsizetype(steps_.size()); }

private:
    struct Step {
        DocumentChange change;
        EditFocus before;
        EditFocus after;
    };
    std::vector<Step> steps_;
    qsizetype index_ = 0; // steps done; the rest can be redone
    qsizetype clean_ = 0; // -1 once the clean state can no longer be reached
};

} // namespace qorlith
