#pragma once
// The misspelt words of a plain text area, underlined as the author types. Only the words around
// a change are checked again (verdicts are cached per word), so a keystroke in a long paragraph
// costs the same as one in a short one. The area paints the underlines of the marks in view over
// its text (paint), each drawn by Qt from the mark's character format: nothing is laid out again,
// and a paragraph of thousands of lines costs what its lines in view cost.
#include "spell/spelling.h"

#include <QList>
#include <QObject>
#include <QTextCharFormat>
#include <QTextCursor>
#include <functional>
#include <optional>
#include <utility>

class QPainter;
class QPlainTextEdit;
class QTextBlock;

namespace qorlith {

// The area must delete it first thing in its destructor, while it is still a text area.
class SpellMarks : public QObject {
    Q_OBJECT
public:
    explicit SpellMarks(QPlainTextEdit& area);
    ~SpellMarks() override;

    // The underline of a misspelt word: the spell-check line in pure red, whatever the palette.
    static QTextCharFormat markFormat();

    // Marking on or off; turned on, the whole text is checked.
    void setEnabled(bool on);
    bool isEnabled() const { return enabled_; }
    // The marked words, in the order of the text, in document positions.
    QList<spell::WordRange> ranges() const;
    // The marks in and near the area's view: those that paint draws.
    QList<spell::WordRange> shownRanges() const;
    // Draws the underlines of the marks in view; `blockOrigin` gives where the area draws a block,
    // in its viewport.
    void paint(QPainter& painter,
               const std::function<QPointF(const QTextBlock&)>& blockOrigin) const;
    // The marked word holding `position` (a position at a word's end counts as in it).
    std::optional<spell::WordRange> markAt(int position) const;
    // Checks the whole text again in every area (after a word was skipped or added).
    static void recheckEverywhere();

signals:
    void marksChanged();

private:
    void recheckAll();
    void contentsChanged(int position, int removed, int added);
    // Replaces the marks overlapping [from, to) by those of the words found there now; true when
    // the marks changed.
    bool recheck(int from, int to);
    // The document positions in and near the view.
    std::pair<int, int> viewSpan() const;
    // The marks in [first, last], as indexes into marks_.
    std::pair<qsizetype, qsizetype> marksWithin(int first, int last) const;
    // Repaints the lines of [from, to] (all of the area when `to` is below 0), tells listeners.
    void publish(int from, int to);

    QPlainTextEdit& area_;
    QList<QTextCursor> marks_; // sorted by position
    bool enabled_ = true;
};

} // namespace qorlith
