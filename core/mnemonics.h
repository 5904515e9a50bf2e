#pragma once
// The "&" marks of the suite's labels, menus and tabs, in one place so that what the pages draw
// and what the search finds agree: an "&" is not drawn but shows the character after it, so "&&"
// draws one "&" and a last lone "&" draws nothing.
#include <QString>
#include <QStringView>
#include <iterator>

namespace qorlith {

// Where the character drawn for position `i` of `text` stands: `i` itself, or the one after it
// when `i` holds a mark (the text's size when there is none). Walk a text with
// `for (i = 0; (i = drawnAt(text, i)) < size; ++i)`. `Text` is a view of bytes or of characters.
template <typename Text> constexpr qsizetype drawnAt(const Text& text, qsizetype i) {
    return i < qsizetype(std::size(text)) && text[i] == u'&' ? i + 1 : i;
}

// The text as drawn, without its marks.
QString withoutMnemonics(QStringView text);

// The text that a label with marks draws as `text`: every "&" doubled.
QString escapeMnemonics(QString text);

} // namespace qorlith
