#pragma once
// The context menu of a text area that marks misspelt words: on a marked word, its suggestions,
// "Пропустить все" and "Добавить в словарь" above the area's usual entries.
#include <QPoint>

class QMenu;
class QPlainTextEdit;

namespace qorlith {

class SpellMarks;

// The menu for the word at document position `position` (`at` is where the menu opens, in the
// area's viewport, for the usual entries). Suggestions that would make the text longer than
// `maxLength` characters are not offered. The caller owns the menu.
QMenu* spellingContextMenu(QPlainTextEdit& area, const SpellMarks& marks, int position, QPoint at,
                           int maxLength);

// Puts `replacement` in place of the characters [start, start + length) as one undo step.
void replaceWord(QPlainTextEdit& area, int start, int length, const QString& replacement);

} // namespace qorlith
