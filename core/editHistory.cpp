/*
 * Records document edits as list differences and plays them backward and forward. record compares
 * two states through diffDocuments, which keeps one changed span per list; undo and redo hand that
 * span to revertChange or applyChange. index_ separates steps done from steps that can be redone.
 * A step fits only the state it was taken from, so the document passed in must be the one the
 * history has followed.
 */
#include "core/editHistory.h"

namespace qorlith {

namespace {

// Entries that may stand for each other: shared storage or equal values. Lists shared with the
// other state compare at once.
template <typename T> bool same(const T& a, const T& b) {
    return a == b;
}
// A picture is matched by its storage, so one with equal bytes held elsewhere counts as changed;
// the span grows, but undo still restores the right entries.
template <> bool same(const Picture& a, const Picture& b) {
    return a.isNull() == b.isNull() && a.jpegData().sharesWith(b.jpegData());
}

// Trims the common head and tail and keeps what lies between. From A B C D to A X D, head and tail
// are both 1, so at is 1, B C is removed and X inserted.
template <typename T> ListSplice<T> diffLists(const QList<T>& before, const QList<T>& after) {
    ListSplice<T> splice;
    const qsizetype shorter = qMin(before.size(), after.size());
    qsizetype head = 0;
    while (head < shorter && same(before[head], after[head]))
        ++head;
    qsizetype tail = 0;
    // Stopping at shorter - head keeps the tail from overlapping the head: from A A to A A A, head
    // is 2 and tail 0, leaving one A inserted at 2.
    while (tail < shorter - head &&
           same(before[before.size() - 1 - tail], after[after.size() - 1 - tail]))
        ++tail;
    splice.at = head;
    splice.removed = before.mid(head, before.size() - head - tail);
    splice.inserted = after.mid(head, after.size() - head - tail);
    return splice;
}

template <typename T>
void replaceSpan(QList<T>& list, qsizetype at, const QList<T>& out, const QList<T>& in) {
    if (out.isEmpty() && in.isEmpty())
        return;
    // Only the size of `out` is used; its entries are not compared with those being removed.
    list.remove(at, out.size());
    for (qsizetype k = 0; k < in.size(); ++k)
        list.insert(at + k, in[k]);
}

} // namespace

DocumentChange diffDocuments(const DocumentModel& before, const DocumentModel& after) {
    return {diffLists(before.SectionTitles, after.SectionTitles),
            diffLists(before.SectionItems, after.SectionItems),
            diffLists(before.Pictures, after.Pictures),
            diffLists(before.PictureInUse, after.PictureInUse)};
}

void applyChange(DocumentModel& doc, const DocumentChange& c) {
    replaceSpan(doc.SectionTitles, c.titles.at, c.titles.removed, c.titles.inserted);
    replaceSpan(doc.SectionItems, c.items.at, c.items.removed, c.items.inserted);
    replaceSpan(doc.Pictures, c.pictures.at, c.pictures.removed, c.pictures.inserted);
    replaceSpan(doc.PictureInUse, c.inUse.at, c.inUse.removed, c.inUse.inserted);
}

void revertChange(DocumentModel& doc, const DocumentChange& c) {
    replaceSpan(doc.SectionTitles, c.titles.at, c.titles.inserted, c.titles.removed);
    replaceSpan(doc.SectionItems, c.items.at, c.items.inserted, c.items.removed);
    replaceSpan(doc.Pictures, c.pictures.at, c.pictures.inserted, c.pictures.removed);
    replaceSpan(doc.PictureInUse, c.inUse.at, c.inUse.inserted, c.inUse.removed);
}

bool EditHistory::record(const DocumentModel& before, const DocumentModel& after,
                         EditFocus focusBefore, EditFocus focusAfter) {
    DocumentChange change = diffDocuments(before, after);
    if (change.isEmpty())
        return false;
    steps_.resize(std::size_t(index_));
    // A clean state further on lay among the steps just dropped. Saved after 5 steps, undone to 3,
    // then edited: clean_ 5 exceeds 3 and becomes -1. This has to be tested before index_ moves
    // on.
    if (clean_ > index_)
        clean_ = -1;
    steps_.push_back({std::move(change), focusBefore, focusAfter});
    ++index_;
    return true;
}

std::optional<EditFocus> EditHistory::undo(DocumentModel& doc) {
    if (!canUndo())
        return std::nullopt;
    // steps_[i] leads from state i to state i + 1, so with 3 steps done undo reverts steps_[2],
    // and redo then applies steps_[2] again.
    const Step& step = steps_[std::size_t(--index_)];
    revertChange(doc, step.change);
    return step.before;
}

std::optional<EditFocus> EditHistory::redo(DocumentModel& doc) {
    if (!canRedo())
        return std::nullopt;
    const Step& step = steps_[std::size_t(index_++)];
    applyChange(doc, step.change);
    return step.after;
}

void EditHistory::clear() {
    steps_.clear();
    index_ = 0;
    clean_ = 0;
}

} // namespace qorlith
