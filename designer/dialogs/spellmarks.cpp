#include "designer/dialogs/spellmarks.h"

#include <QAccessible>
#include <QPlainTextEdit>
#include <QSet>
#include <QTextDocument>
#include <algorithm>

namespace qorlith {

namespace {

// The areas of this program that mark words, so that a word skipped or added in one is
// unmarked in all (they all live on the user-interface thread).
QSet<SpellMarks*>& everyArea() {
    static QSet<SpellMarks*> areas;
    return areas;
}

bool separates(QChar c) {
    return c.isSpace() || c == QChar::ParagraphSeparator || c == QChar::LineSeparator;
}

} // namespace

SpellMarks::SpellMarks(QPlainTextEdit& area) : QObject(&area), area_(area) {
    everyArea().insert(this);
    connect(area.document(), &QTextDocument::contentsChange, this, &SpellMarks::contentsChanged);
    recheckAll();
}

SpellMarks::~SpellMarks() {
    everyArea().remove(this);
}

QTextCharFormat SpellMarks::markFormat() {
    QTextCharFormat format;
    format.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
    format.setUnderlineColor(QColor(0xFF, 0x00, 0x00));
    return format;
}

void SpellMarks::setEnabled(bool on) {
    if (on == enabled_)
        return;
    enabled_ = on;
    recheckAll();
}

QList<spell::WordRange> SpellMarks::ranges() const {
    QList<spell::WordRange> out;
    out.reserve(marks_.size());
    for (const QTextCursor& m : marks_)
        out.append({m.selectionStart(), m.selectionEnd() - m.selectionStart()});
    return out;
}

std::optional<spell::WordRange> SpellMarks::markAt(int position) const {
    const auto after =
        std::lower_bound(marks_.begin(), marks_.end(), position,
                         [](const QTextCursor& m, int p) { return m.selectionEnd() < p; });
    if (after == marks_.end() || after->selectionStart() > position)
        return std::nullopt;
    return spell::WordRange{after->selectionStart(),
                            after->selectionEnd() - after->selectionStart()};
}

void SpellMarks::recheckEverywhere() {
    for (SpellMarks* marks : std::as_const(everyArea()))
        marks->recheckAll();
}

void SpellMarks::recheckAll() {
    marks_.clear();
    if (enabled_)
        recheck(0, area_.document()->characterCount() - 1);
    publish();
}

void SpellMarks::contentsChanged(int position, int, int added) {
    if (!enabled_)
        return;
    // The words touching the change: from the blank before it to the blank after it.
    const QTextDocument& doc = *area_.document();
    const int end = doc.characterCount() - 1;
    int from = std::min(position, end);
    while (from > 0 && !separates(doc.characterAt(from - 1)))
        --from;
    int to = std::min(position + added, end);
    while (to < end && !separates(doc.characterAt(to)))
        ++to;
    if (recheck(from, to))
        publish();
}

bool SpellMarks::recheck(int from, int to) {
    // The marks in the span, those whose word was deleted (shrunk to nothing there) included.
    const auto first =
        std::lower_bound(marks_.begin(), marks_.end(), from,
                         [](const QTextCursor& m, int p) { return m.selectionEnd() < p; });
    auto last = first;
    QList<spell::WordRange> old;
    while (last != marks_.end() && last->selectionStart() <= to) {
        old.append({last->selectionStart(), last->selectionEnd() - last->selectionStart()});
        ++last;
    }
    QTextCursor span(area_.document());
    span.setPosition(from);
    span.setPosition(to, QTextCursor::KeepAnchor);
    const QString text = span.selectedText();
    QList<spell::WordRange> found = spell::SpellChecker::forThisThread().misspelt(text);
    for (spell::WordRange& w : found)
        w.start += from;
    // Unchanged marks stay as they are (a mark shrunk to nothing never equals a word found).
    if (found == old)
        return false;
    qsizetype at = marks_.erase(first, last) - marks_.begin();
    for (const spell::WordRange& w : found) {
        QTextCursor mark(area_.document());
        mark.setPosition(int(w.start));
        mark.setPosition(int(w.start + w.length), QTextCursor::KeepAnchor);
        marks_.insert(at++, mark);
    }
    return true;
}

void SpellMarks::publish() {
    QList<QTextEdit::ExtraSelection> selections;
    selections.reserve(marks_.size());
    const QTextCharFormat format = markFormat();
    for (const QTextCursor& m : std::as_const(marks_))
        selections.append({m, format});
    area_.setExtraSelections(selections);
    if (QAccessible::isActive()) {
        QAccessibleEvent event(&area_, QAccessible::TextAttributeChanged);
        QAccessible::updateAccessibility(&event);
    }
    emit marksChanged();
}

} // namespace qorlith
