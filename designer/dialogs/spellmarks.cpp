#include "designer/dialogs/spellmarks.h"

#include <QAccessible>
#include <QPainter>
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

// How far before and after the lines in view marks are drawn, in characters.
constexpr int kNearView = 100;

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
    publish(0, -1);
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
        publish(from, to);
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

std::pair<qsizetype, qsizetype> SpellMarks::marksWithin(int first, int last) const {
    const auto from =
        std::lower_bound(marks_.cbegin(), marks_.cend(), first,
                         [](const QTextCursor& m, int p) { return m.selectionEnd() < p; });
    auto to = from;
    while (to != marks_.cend() && to->selectionStart() <= last)
        ++to;
    return {from - marks_.cbegin(), to - marks_.cbegin()};
}

QList<spell::WordRange> SpellMarks::shownRanges() const {
    const auto [first, last] = viewSpan();
    const auto [from, to] = marksWithin(first, last);
    QList<spell::WordRange> out;
    for (qsizetype i = from; i < to; ++i)
        out.append(
            {marks_[i].selectionStart(), marks_[i].selectionEnd() - marks_[i].selectionStart()});
    return out;
}

namespace {

// One line's part of a mark, drawn by Qt from the mark's format over the text already there:
// the same characters in the same font, their glyphs transparent, so only the underline shows.
void drawUnderline(QPainter& painter, const QTextBlock& block, const QTextLine& line, int from,
                   int to, QPointF origin, const QFont& font) {
    QTextLayout piece(block.text().mid(from, to - from), font, painter.device());
    QTextCharFormat format = SpellMarks::markFormat();
    format.setForeground(Qt::transparent);
    piece.setFormats({{0, to - from, format}});
    piece.beginLayout();
    QTextLine only = piece.createLine();
    piece.endLayout();
    if (!only.isValid())
        return;
    const QPointF at = origin + block.layout()->position() +
                       QPointF(line.cursorToX(from), line.y() + line.ascent() - only.ascent());
    piece.draw(&painter, at);
}

} // namespace

void SpellMarks::paint(QPainter& painter,
                       const std::function<QPointF(const QTextBlock&)>& blockOrigin) const {
    const auto [first, last] = viewSpan();
    const auto [from, to] = marksWithin(first, last);
    const QTextDocument& doc = *area_.document();
    for (qsizetype i = from; i < to; ++i) {
        const QTextBlock block = doc.findBlock(marks_[i].selectionStart());
        const QTextLayout* layout = block.layout();
        if (!layout || layout->lineCount() == 0)
            continue;
        const int start = marks_[i].selectionStart() - block.position();
        const int end = marks_[i].selectionEnd() - block.position();
        const QPointF origin = blockOrigin(block);
        // A word longer than a line is cut where the line wraps.
        for (int n = layout->lineForTextPosition(start).lineNumber();
             n >= 0 && n < layout->lineCount(); ++n) {
            const QTextLine line = layout->lineAt(n);
            if (line.textStart() >= end)
                break;
            const int a = std::max(start, line.textStart());
            const int b = std::min(end, line.textStart() + line.textLength());
            if (a < b)
                drawUnderline(painter, block, line, a, b, origin, area_.font());
        }
    }
}

void SpellMarks::publish(int from, int to) {
    if (to < 0) {
        area_.viewport()->update();
    } else {
        QTextCursor at(area_.document());
        at.setPosition(from);
        QRect lines = area_.cursorRect(at);
        at.setPosition(to);
        lines |= area_.cursorRect(at);
        area_.viewport()->update(0, lines.top(), area_.viewport()->width(), lines.height() + 2);
    }
    if (QAccessible::isActive()) {
        QAccessibleEvent event(&area_, QAccessible::TextAttributeChanged);
        QAccessible::updateAccessibility(&event);
    }
    emit marksChanged();
}

} // namespace qorlith
