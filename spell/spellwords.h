#pragma once
// What the checker needs to know of one word, shared by its parts (not part of the interface).
#include <QString>
#include <QStringView>

namespace qorlith::spell::detail {

enum class Script { None, Cyrillic, Latin, Mixed };

// "-", "'" and "’": the marks that join letters into one word.
bool isJoiner(QChar c);
// The script of the word's letters: Mixed when it holds Cyrillic and Latin ones.
Script scriptOf(QStringView word);
// The word as the dictionary is asked about it: no "&" marks, "’" written "'".
QString spellingForm(QStringView word);
// The word with the Latin letters that look like Cyrillic ones written in Cyrillic (to Cyrillic)
// or the other way round; empty when some letter has no such twin.
QString inOneScript(QStringView word, Script to);

} // namespace qorlith::spell::detail
