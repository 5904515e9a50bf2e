/*
 * Cuts a text into the words to be spell checked, and settles the script, and so the language, of
 * a single word. checkedWords lists the drawn characters with their source positions, groups
 * neighbours into tokens and hands each token to splitToken, which trims it, then drops it or
 * passes its words to addWord. Letters are judged on the drawn characters alone, while the ranges
 * reported cover the source text with its "&" marks.
 */
#include "core/mnemonics.h"
#include "spell/spelling.h"
#include "spell/spellwords.h"

#include <vector>

namespace qorlith::spell {

namespace detail {

bool isJoiner(QChar c) {
    return c == u'-' || c == u'\'' || c == u'\u2019';
}

Script scriptOf(QStringView word) {
    bool cyrillic = false;
    bool latin = false;
    for (QChar c : word) {
        if (!c.isLetter())
            continue;
        // Letters of a third script set neither flag, so a Greek letter beside Latin ones still
        // gives Latin.
        cyrillic = cyrillic || c.script() == QChar::Script_Cyrillic;
        latin = latin || c.script() == QChar::Script_Latin;
    }
    if (cyrillic && latin)
        return Script::Mixed;
    return cyrillic ? Script::Cyrillic : latin ? Script::Latin : Script::None;
}

QString spellingForm(QStringView word) {
    QString out = withoutMnemonics(word);
    out.replace(QChar(u'\u2019'), QLatin1Char('\''));
    return out;
}

namespace {

// Latin letters and the Cyrillic letters drawn alike, pair by pair.
constexpr char16_t kLatinTwins[] = u"aceopxyABCEHKMOPTX";
// Each letter must stand at the same index as its twin above, because inOneScript finds the index
// in one string and reads the other there.
constexpr char16_t kCyrillicTwins[] = u"асеорхуАВСЕНКМОРТХ";

} // namespace

QString inOneScript(QStringView word, Script to) {
    const std::u16string_view from = to == Script::Cyrillic ? kLatinTwins : kCyrillicTwins;
    const std::u16string_view into = to == Script::Cyrillic ? kCyrillicTwins : kLatinTwins;
    const QChar::Script foreign =
        to == Script::Cyrillic ? QChar::Script_Latin : QChar::Script_Cyrillic;
    QString out = word.toString();
    for (QChar& c : out) {
        if (!c.isLetter() || c.script() != foreign)
            continue;
        // Going to Cyrillic, the Latin "c" in "cтол" is replaced by its twin, while "dом" gives an
        // empty string because "d" has none.
        const auto at = from.find(c.unicode());
        if (at == std::u16string_view::npos)
            return {};
        c = QChar(into[at]);
    }
    return out;
}

} // namespace detail

namespace {

using detail::isJoiner;

// One drawn character of a text and where it stands, its "&" mark included.
struct Drawn {
    QChar c;
    qsizetype from;
    qsizetype to;
};

// Digits, ".", "_", "/" and "@" belong to a token so that splitToken can drop it whole; if they
// ended it, "doc_name" would give two words.
bool isTokenChar(QChar c) {
    return c.isLetterOrNumber() || c.isMark() || isJoiner(c) || c == u'.' || c == u'_' ||
           c == u'/' || c == u'@';
}

bool isEdgeChar(QChar c) {
    return c == u'.' || isJoiner(c);
}

bool leavesAlone(QChar c) {
    return c.isNumber() || c == u'.' || c == u'_' || c == u'/' || c == u'@';
}

// All-capital words of up to five letters are abbreviations ("США", "HTML").
bool isAbbreviation(const Drawn* first, const Drawn* last) {
    int letters = 0;
    for (const Drawn* d = first; d <= last; ++d) {
        if (!d->c.isLetter())
            continue;
        if (!d->c.isUpper())
            return false;
        ++letters;
    }
    // A run without letters, such as combining marks alone, counts zero and is left out too.
    return letters <= 5;
}

void addWord(const Drawn* first, const Drawn* last, QList<WordRange>& out) {
    if (!isAbbreviation(first, last))
        out.append({first->from, last->to - first->from});
}

// A token cut to its letters: words of letters joined by single joiners; two joiners in a row
// part two words.
void splitToken(const Drawn* first, const Drawn* last, QList<WordRange>& out) {
    while (first <= last && isEdgeChar(first->c))
        ++first;
    while (last >= first && isEdgeChar(last->c))
        --last;
    // Trimming comes first, so "слово." still gives its word, while "файл.txt" is dropped whole.
    for (const Drawn* d = first; d <= last; ++d)
        if (leavesAlone(d->c))
            return;
    const Drawn* wordStart = first;
    for (const Drawn* d = first; d <= last; ++d) {
        // The trimmed token ends in a non-joiner, so a joiner at d has a next character within the
        // token. "кто-то" stays one word; "да--нет" gives "да" here and "нет" after the loop.
        if (!isJoiner(d->c) || !isJoiner((d + 1)->c))
            continue;
        if (wordStart < d)
            addWord(wordStart, d - 1, out);
        while (d <= last && isJoiner(d->c))
            ++d;
        wordStart = d;
    }
    if (wordStart <= last)
        addWord(wordStart, last, out);
}

} // namespace

QList<WordRange> checkedWords(QStringView text) {
    std::vector<Drawn> drawn;
    drawn.reserve(size_t(text.size()) + 1);
    // Whatever drawnAt skips between i and at is counted to the character after it, so in "Ф&айл"
    // the "а" spans 1 to 3 and the word has length 5.
    for (qsizetype i = 0, at = 0; (at = drawnAt(text, i)) < text.size(); i = at + 1)
        drawn.push_back({text[at], i, at + 1});
    drawn.push_back({QChar(u' '), text.size(), text.size()}); // ends the last token
    QList<WordRange> out;
    const Drawn* tokenStart = nullptr;
    for (const Drawn& d : drawn) {
        if (isTokenChar(d.c)) {
            if (!tokenStart)
                tokenStart = &d;
            continue;
        }
        if (tokenStart)
            splitToken(tokenStart, &d - 1, out);
        tokenStart = nullptr;
    }
    return out;
}

std::optional<Language> languageOf(QStringView word) {
    switch (detail::scriptOf(word)) {
    case detail::Script::Cyrillic:
        return Language::Russian;
    case detail::Script::Latin:
        return Language::English;
    default:
        return std::nullopt;
    }
}

} // namespace qorlith::spell
