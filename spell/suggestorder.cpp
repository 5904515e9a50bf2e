/*
 * Ranks the suggestions for one word by how near each is to it. Each one that passes the filter is
 * compared with the word letter by letter, ignoring case, and the nearness found picks one of
 * three lists, which are joined at the end.
 */
#include "core/cp1251.h"
#include "spell/spelling.h"

#include <QSet>

namespace qorlith::spell {

namespace {

// The vowels authors confuse most, as pairs either way round.
bool confusedVowels(QChar a, QChar b) {
    static constexpr char16_t kPairs[][2] = {{u'е', u'и'}, {u'о', u'а'}, {u'е', u'я'}};
    for (const auto& pair : kPairs)
        if ((a == pair[0] && b == pair[1]) || (a == pair[1] && b == pair[0]))
            return true;
    return false;
}

// The values index the lists in orderSuggestions, so their order is the order shown.
enum class Nearness { OneVowel, OneLetter, Other };

Nearness nearness(QStringView word, QStringView suggestion) {
    if (word.size() != suggestion.size())
        return Nearness::Other;
    qsizetype differing = -1;
    for (qsizetype i = 0; i < word.size(); ++i) {
        if (word[i].toLower() == suggestion[i].toLower())
            continue;
        if (differing >= 0)
            return Nearness::Other;
        differing = i;
    }
    // A suggestion that differs only in case, such as "Москва" for "москва", has no differing
    // letter and goes in the last list.
    if (differing < 0)
        return Nearness::Other;
    return confusedVowels(word[differing].toLower(), suggestion[differing].toLower())
               ? Nearness::OneVowel
               : Nearness::OneLetter;
}

} // namespace

QStringList orderSuggestions(QStringView word, const QStringList& fromDictionary) {
    QStringList groups[3];
    QSet<QString> seen;
    for (const QString& s : fromDictionary) {
        if (s.isEmpty() || s.contains(QLatin1Char(' ')) || !isCp1251(s) || seen.contains(s))
            continue;
        seen.insert(s);
        groups[int(nearness(word, s))].append(s);
    }
    return groups[0] + groups[1] + groups[2];
}

} // namespace qorlith::spell
