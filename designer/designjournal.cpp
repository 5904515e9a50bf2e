/*
 * Maps positions of the undo history to positions in the journal file, so that an undo or redo can
 * be written as a move while its target is still mapped. begin or adopt sets the base; recorded
 * and moved then append to the file. After a failed write the base is gone, and later calls write
 * nothing until a new base is set.
 */
#include "designer/designjournal.h"

void DesignJournal::begin(const QString& path, const DocumentModel& doc) {
    file_.remove();
    base_.reset();
    positions_ = {{0, 0}};
    at_ = position_ = 0;
    if (!qEnvironmentVariableIsSet("QORLITH_NO_RECOVERY"))
        base_ = qorlith::journalBase(path, doc);
}

bool DesignJournal::open() {
    if (!base_)
        return false;
    if (!file_.isOpen() && !file_.start(*base_)) {
        fail();
        return false;
    }
    return true;
}

void DesignJournal::fail() {
    // A journal that misses a step cannot be replayed.
    file_.remove();
    base_.reset();
}

// The journal took one more step from its position: the positions past it are gone.
void DesignJournal::afterStep() {
    for (auto it = positions_.begin(); it != positions_.end();)
        it = it.value() > position_ ? positions_.erase(it) : std::next(it);
    positions_[at_] = ++position_;
}

void DesignJournal::recorded(const DocumentModel& before, const DocumentModel& after,
                             qorlith::EditFocus focusBefore, qorlith::EditFocus focusAfter) {
    if (!open())
        return;
    if (!file_.appendStep(before, after, focusBefore, focusAfter))
        return fail();
    // A new step drops the redo branch. After three steps and two undos at_ is 1: keys 2 and 3 go,
    // and the new step becomes history position 2 at journal position 2.
    for (auto it = positions_.begin(); it != positions_.end();)
        it = it.key() > at_ ? positions_.erase(it) : std::next(it);
    ++at_;
    afterStep();
}

void DesignJournal::moved(int delta, const DocumentModel& before, const DocumentModel& after) {
    if (!open())
        return;
    // Undoing past the base makes at_ negative. No entry matches, so the change is written as a
    // full step and mapped from then on.
    at_ += delta;
    const auto known = positions_.constFind(at_);
    if (known != positions_.constEnd()) {
        if (!file_.appendPosition(*known))
            return fail();
        position_ = *known;
        return;
    }
    if (!file_.appendStep(before, after, {}, {}))
        return fail();
    afterStep();
}

void DesignJournal::adopt(const QString& path, int fd, const qorlith::JournalContents& contents,
                          qsizetype steps, qsizetype position) {
    file_.remove();
    positions_.clear();
    for (qsizetype k = 0; k <= steps; ++k)
        positions_.insert(k, k);
    at_ = position_ = position;
    base_ = contents.base;
    if (!file_.adopt(path, fd, contents))
        fail();
}

void DesignJournal::discard() {
    file_.remove();
    base_.reset();
}
