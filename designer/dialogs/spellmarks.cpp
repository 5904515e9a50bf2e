#include "designer/dialogs/spellmarks.h"

#include <QAccessible>
#include <QEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSet>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>

namespace qorlith {

namespace {

// The areas of this program that mark words, so that a word skipped or added in one is
// unmarked in all (they all live on the user-interface thread).
QSet<SpellMarks*>& everyArea() {
    static QSet<SpellMarks*> areas;
    return areas;
}

// How far before and after the view marks are handed to the area, in characters: the view can
// move by as much without the marks being handed over again.
constexpr int kNearView = 100;

bool separates(QChar c) {
    return c.isSpace() || c == QChar::ParagraphSeparator || c == QChar::LineSeparator;
}

} // namespace

SpellMarks::SpellMarks(QPlainTextEdit& area) : QObject(&area), area_(area) {
    everyArea().insert(this);
    connect(area.document(), &QTextDocument::contentsChange, this, &SpellMarks::contentsChanged);
    connect(area.verticalScrollBar(), &QScrollBar::valueChanged, this, &SpellMarks::showVisible);
    area.viewport()->installEventFilter(this);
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
    else
        showVisible();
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

std::pair<int, int> SpellMarks::viewSpan() const {
    // The area scrolls by lines: its scroll bar counts the lines above the view. Walking the
    // lines shown, not hit-testing points, keeps this cheap in a paragraph of thousands of lines.
    const int topLine = area_.verticalScrollBar()->value();
    QTextBlock block = area_.document()->findBlockByLineNumber(topLine);
    if (!block.isValid())
        return {0, area_.document()->characterCount()};
    int line = std::max(0, topLine - block.firstLineNumber());
    const QTextLayout* layout = block.layout();
    const int top =
        block.position() + (line < layout->lineCount() ? layout->lineAt(line).textStart() : 0);
    int lines = area_.viewport()->height() / std::max(1, area_.fontMetrics().lineSpacing()) + 2;
    int bottom = top;
    while (block.isValid() && lines > 0) {
        layout = block.layout();
        if (line + lines < layout->lineCount()) {
            const QTextLine shown = layout->lineAt(line + lines);
            bottom = block.position() + shown.textStart() + shown.textLength();
            break;
        }
        lines -= std::max(1, layout->lineCount() - line);
        bottom = block.position() + block.length();
        block = block.next();
        line = 0;
    }
    return {top - kNearView, bottom + kNearView};
}

void SpellMarks::showVisible() {
    const auto [first, last] = viewSpan();
    auto mark = std::lower_bound(marks_.cbegin(), marks_.cend(), first,
                                 [](const QTextCursor& m, int p) { return m.selectionEnd() < p; });
    QList<QTextEdit::ExtraSelection> selections;
    const QTextCharFormat format = markFormat();
    for (; mark != marks_.cend() && mark->selectionStart() <= last; ++mark)
        selections.append({*mark, format});
    area_.setExtraSelections(selections);
}

void SpellMarks::publish() {
    showVisible();
    if (QAccessible::isActive()) {
        QAccessibleEvent event(&area_, QAccessible::TextAttributeChanged);
        QAccessible::updateAccessibility(&event);
    }
    emit marksChanged();
}

bool SpellMarks::eventFilter(QObject* watched, QEvent* event) {
    if (watched == area_.viewport() && event->type() == QEvent::Resize)
        showVisible();
    return QObject::eventFilter(watched, event);
}

} // namespace qorlith
