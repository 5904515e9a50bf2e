#pragma once
// The misspelt words of a plain text area, underlined as the author types. Only the words around
// a change are checked again (verdicts are cached per word), so a keystroke in a long paragraph
// costs the same as one in a short one. The underlines are extra selections of the area: drawn
// over the text as it is laid out, they never make the area lay a paragraph out again; only the
// marks in and near the view are handed to the area, since it draws each one it holds over every
// line it paints.
#include "spell/spelling.h"

#include <QList>
#include <QObject>
#include <QTextCharFormat>
#include <QTextCursor>
#include <optional>
#include <utility>

class QPlainTextEdit;

namespace qorlith {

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
    // Hands the area the marks in and near its view.
    void showVisible();
    // The document positions in and near the view.
    std::pair<int, int> viewSpan() const;
    void publish();
    bool eventFilter(QObject* watched, QEvent* event) override;

    QPlainTextEdit& area_;
    QList<QTextCursor> marks_; // sorted by position
    bool enabled_ = true;
};

} // namespace qorlith
