#pragma once
// Spelling through enchant: Cyrillic words checked against ru_RU, Latin ones against en_US (both
// hunspell), suggestions reordered for the mistakes authors make most, and the words the author
// chose to skip or add, shared by every thread of the program.
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

namespace qorlith::spell {

enum class Language { Russian, English };

// A word's place in a text, in UTF-16 code units.
struct WordRange {
    qsizetype start = 0;
    qsizetype length = 0;
    bool operator==(const WordRange&) const = default;
};

// The words spelling looks at in `text`: runs of letters joined by "-", "'" or "’", without the
// tokens it leaves alone (holding ".", "_", "/", "@" or digits; all-capital words of up to five
// letters). "&" marks count as part of the word they stand in.
QList<WordRange> checkedWords(QStringView text);

// The language whose dictionary judges `word`: by the script of its letters; none for a word of
// no Cyrillic or Latin letter, or of both.
std::optional<Language> languageOf(QStringView word);

// The dictionary's suggestions for `word` in the order shown: those of the same length that
// differ from it in one letter first (е/и, о/а, е/я before other letters), then the others as the
// dictionary gave them; without duplicates, those holding a space, and those holding letters
// Windows-1251 cannot store.
QStringList orderSuggestions(QStringView word, const QStringList& fromDictionary);

// One thread's dictionaries, with their own broker; verdicts cached per word.
class SpellChecker {
public:
    // The checker of the calling thread, made at its first use.
    static SpellChecker& forThisThread();

    bool hasLanguage(Language language) const;
    // Whether a word as checkedWords gives it (its "&" marks still in it) is spelt right; words of
    // a language whose dictionary is missing count as right. Mixed scripts are wrong (unless
    // neither dictionary is there).
    bool isCorrect(QStringView word);
    // The words of `text` spelt wrong.
    QList<WordRange> misspelt(QStringView text);
    // The dictionary's suggestions, reordered (same length and one letter apart first, the
    // commonly confused vowels first among those), without those holding a space or letters
    // Windows-1251 cannot store.
    QStringList suggestions(QStringView word);

    SpellChecker(const SpellChecker&) = delete;
    SpellChecker& operator=(const SpellChecker&) = delete;
    ~SpellChecker();

private:
    friend void preloadDictionaries();
    friend void addToDictionary(const QString&);
    SpellChecker();
    struct State;
    State* state_;
};

// "Пропустить все": the word counts as right in this process, on every thread.
void ignoreAll(const QString& word);
// "Добавить в словарь": the word goes into enchant's personal list of its language and counts as
// right from now on, on every thread.
void addToDictionary(const QString& word);
// Loads the user-interface thread's dictionaries on a worker, so the first check does not wait.
void preloadDictionaries();

} // namespace qorlith::spell
