// Spelling through enchant: which words are looked at, the dictionaries' verdicts, the order of
// suggestions, and the words skipped or added, shared by every thread.
#include "spell/spelling.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <thread>

using namespace qorlith::spell;

// Lets Qt's meta-type system carry the type in the test table of wordRanges. The macro has to
// stand outside any namespace.
Q_DECLARE_METATYPE(WordRange)

namespace qorlith::spell {
// Qt Test finds this by the namespace of its argument, so it must stay beside WordRange; a failed
// QCOMPARE then prints "(18, 6)" for a range. The returned array is on the heap and Qt Test frees
// it.
char* toString(const WordRange& w) {
    return QTest::toString(QStringLiteral("(%1, %2)").arg(w.start).arg(w.length));
}
} // namespace qorlith::spell

namespace {

// The languages a row needs: a row is skipped when one of their dictionaries is missing.
enum Needs { None = 0, Ru = 1, En = 2 };

// The values of Needs are bits: Ru | En asks for both dictionaries, and one missing is enough to
// skip. None is 0 and never skips.
bool skipWithout(int needs) {
    SpellChecker& checker = SpellChecker::forThisThread();
    return ((needs & Ru) && !checker.hasLanguage(Language::Russian)) ||
           ((needs & En) && !checker.hasLanguage(Language::English));
}

// Turns ranges back into text, so that rows can be read as words; wordRanges checks the positions
// themselves.
QStringList wordsOf(const QString& text) {
    QStringList out;
    for (const WordRange& w : checkedWords(text))
        out.append(text.mid(w.start, w.length));
    return out;
}

} // namespace

// The slots run in the order of their declaration, on one object, so config_ and the personal
// lists in it last until the final test.
class TestSpelling : public QObject {
    Q_OBJECT
    QTemporaryDir config_;

private slots:
    void initTestCase();
    void checkedWordsOf_data();
    void checkedWordsOf();
    void wordRanges_data();
    void wordRanges();
    void verdicts_data();
    void verdicts();
    void misspeltRanges();
    void order_data();
    void order();
    void dictionarySuggestions_data();
    void dictionarySuggestions();
    // From here on words are skipped or added for the whole process, and nothing undoes it.
    // Invented words are used, which no other test looks at.
    void ignoreAllOnEveryThread();
    void addToDictionaryWritesPersonalList();
    void threadsCheckAtOnce();
    void preloadedDictionaries();
    void missingDictionary_data();
    void missingDictionary();
};

void TestSpelling::initTestCase() {
    // Enchant's personal lists go to this folder alone; nothing is written under the home folder.
    QVERIFY(config_.isValid());
    // Must come before the first SpellChecker, whose dictionaries are loaded at first use. Both
    // variables lead to the same folder, config_/enchant, where later tests look for the lists.
    qputenv("XDG_CONFIG_HOME", config_.path().toUtf8());
    qputenv("ENCHANT_CONFIG_DIR", (config_.path() + QStringLiteral("/enchant")).toUtf8());
}

void TestSpelling::checkedWordsOf_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("words");
    QTest::newRow("sentence") << u"Превет, это новый раздил!"_qs
                              << QStringList{u"Превет"_qs, u"это"_qs, u"новый"_qs, u"раздил"_qs};
    QTest::newRow("hyphens whole")
        << u"кто-нибудь из-за угла"_qs << QStringList{u"кто-нибудь"_qs, u"из-за"_qs, u"угла"_qs};
    // A hyphen with spaces around it, single or double, is no word and joins none.
    QTest::newRow("dash between words")
        << u"раз - два -- три"_qs << QStringList{u"раз"_qs, u"два"_qs, u"три"_qs};
    QTest::newRow("two hyphens part words") << u"раз--два"_qs << QStringList{u"раз"_qs, u"два"_qs};
    // An apostrophe between letters, straight or typographic, belongs to the word; at the edges it
    // is a quotation mark and is cut off.
    QTest::newRow("apostrophes") << u"don't d’Artagnan 'quoted'"_qs
                                 << QStringList{u"don't"_qs, u"d’Artagnan"_qs, u"quoted"_qs};
    // Dots followed by a space or by the end are trimmed, and the word before them is still
    // checked.
    QTest::newRow("sentence dots") << u"Конец. Начало... Mr. Smith"_qs
                                   << QStringList{u"Конец"_qs, u"Начало"_qs, u"Mr"_qs, u"Smith"_qs};
    // A digit excludes the whole run up to the spaces: "2024-м" does not leave "м" behind as a
    // word.
    QTest::newRow("digits") << u"в 2024-м году mp3 3D"_qs << QStringList{u"в"_qs, u"году"_qs};
    // A dot, underscore, slash or @ within the run excludes all of it, even "и/или", whose halves
    // are ordinary words.
    QTest::newRow("file names and addresses")
        << u"файл report.pdf, snake_case, и/или, user@mail.ru, /usr/bin"_qs
        << QStringList{u"файл"_qs};
    // ABCDE, with five capitals, is passed over and ABCDEF, with six, is checked. "Ок" is short
    // but has a small letter, so it is no abbreviation.
    QTest::newRow("abbreviations of up to five capitals")
        << u"США НАТО HTML ABCDE ABCDEF Ок"_qs << QStringList{u"ABCDEF"_qs, u"Ок"_qs};
    // The dots inside exclude these as they do a file name; only the "и" between them remains.
    QTest::newRow("dotted abbreviation") << u"т.е. и т.д."_qs << QStringList{u"и"_qs};
    // The second letter is Latin. The word is not split where the script changes, so that
    // isCorrect can reject it as a whole.
    QTest::newRow("mixed scripts one word") << u"Пpивет"_qs << QStringList{u"Пpивет"_qs};
    // A single & directly before a letter is part of the word, also at its start.
    QTest::newRow("marks inside") << u"Пр&ивет &Файл"_qs << QStringList{u"Пр&ивет"_qs, u"&Файл"_qs};
    QTest::newRow("doubled mark parts") << u"раз&&два"_qs << QStringList{u"раз"_qs, u"два"_qs};
    // No letter follows this &, so it is left out of the word.
    QTest::newRow("last lone mark") << u"слово&"_qs << QStringList{u"слово"_qs};
    QTest::newRow("brackets and quotes") << u"(«слово»)"_qs << QStringList{u"слово"_qs};
    QTest::newRow("nothing") << u" ,.-!"_qs << QStringList{};
}

void TestSpelling::checkedWordsOf() {
    QFETCH(QString, text);
    QFETCH(QStringList, words);
    QCOMPARE(wordsOf(text), words);
}

void TestSpelling::wordRanges_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<WordRange>>("ranges");
    // Each range is a start and a length, so "cd" is (3, 2).
    QTest::newRow("plain") << u"ab cd"_qs << QList<WordRange>{{0, 2}, {3, 2}};
    // The range begins at the & in position 2 and counts it: three characters for two letters.
    QTest::newRow("mark starts the word") << u"x &ab"_qs << QList<WordRange>{{0, 1}, {2, 3}};
    // Two dots come before "ab" and are not counted in its range; "c" stands at 2 + 2 + 2 + 1 = 7.
    QTest::newRow("trimmed dots") << u"..ab.. c"_qs << QList<WordRange>{{2, 2}, {7, 1}};
    // \r and \n take a position each, so "ef" starts at 7, not at 6.
    QTest::newRow("line breaks") << u"ab\ncd\r\nef"_qs << QList<WordRange>{{0, 2}, {3, 2}, {7, 2}};
}

void TestSpelling::wordRanges() {
    QFETCH(QString, text);
    QFETCH(QList<WordRange>, ranges);
    QCOMPARE(checkedWords(text), ranges);
}

void TestSpelling::verdicts_data() {
    QTest::addColumn<QString>("word");
    // The column is an int, which is why the rows cast their Needs values: Qt Test compares the
    // types of column and value.
    QTest::addColumn<int>("needs");
    QTest::addColumn<bool>("correct");
    QTest::newRow("misspelt") << u"Превет"_qs << int(Ru) << false;
    QTest::newRow("right") << u"Привет"_qs << int(Ru) << true;
    QTest::newRow("misspelt lower") << u"раздил"_qs << int(Ru) << false;
    QTest::newRow("right lower") << u"раздел"_qs << int(Ru) << true;
    QTest::newRow("capitals right") << u"ПРИВЕТ"_qs << int(Ru) << true;
    QTest::newRow("capitals misspelt") << u"ПРЕВЕТ"_qs << int(Ru) << false;
    // With the next row: the word is right whether its last letter is written е or ё.
    QTest::newRow("еще") << u"еще"_qs << int(Ru) << true;
    QTest::newRow("ещё") << u"ещё"_qs << int(Ru) << true;
    // This tolerance goes one way. A ё where the word has е is a mistake, although "село" itself
    // is right.
    QTest::newRow("сёло") << u"сёло"_qs << int(Ru) << false;
    QTest::newRow("село") << u"село"_qs << int(Ru) << true;
    QTest::newRow("hyphenated") << u"кто-нибудь"_qs << int(Ru) << true;
    QTest::newRow("hyphenated preposition") << u"из-за"_qs << int(Ru) << true;
    // One wrong letter in the second part makes the whole word wrong.
    QTest::newRow("hyphenated misspelt") << u"кто-нибуть"_qs << int(Ru) << false;
    QTest::newRow("apostrophe") << u"don't"_qs << int(En) << true;
    // The typographic apostrophe must give the same verdict as the straight one above.
    QTest::newRow("typographic apostrophe") << u"don’t"_qs << int(En) << true;
    QTest::newRow("latin right") << u"color"_qs << int(En) << true;
    QTest::newRow("latin misspelt") << u"hullo"_qs << int(En) << false;
    QTest::newRow("mixed scripts") << u"Пpивет"_qs << int(None) << false;
    // A word of letters joined by hyphens is one word: of two scripts, it mixes them.
    QTest::newRow("parts of two scripts") << u"PDF-файл"_qs << int(Ru) << false;
    QTest::newRow("parts of two scripts misspelt") << u"PDF-фаил"_qs << int(Ru) << false;
    // The & is ignored in the lookup, so this is judged as "Привет" and the next row as "Превет".
    QTest::newRow("mark inside right") << u"Пр&ивет"_qs << int(Ru) << true;
    QTest::newRow("mark inside misspelt") << u"Пр&евет"_qs << int(Ru) << false;
    // Without letters there is nothing to look up, and the text counts as right.
    QTest::newRow("no letters") << u"&"_qs << int(None) << true;
}

void TestSpelling::verdicts() {
    QFETCH(QString, word);
    QFETCH(int, needs);
    QFETCH(bool, correct);
    if (skipWithout(needs))
        QSKIP("the dictionary of this word's language is not installed");
    SpellChecker& checker = SpellChecker::forThisThread();
    // The first call has to reach the dictionary, unless this thread has already judged the word.
    QCOMPARE(checker.isCorrect(word), correct);
    QCOMPARE(checker.isCorrect(word), correct); // the cached verdict
}

void TestSpelling::misspeltRanges() {
    if (skipWithout(Ru | En))
        QSKIP("a dictionary is not installed");
    const QString text = u"Превет, это новый раздил; hullo world, файл.txt США"_qs;
    // "раздил" begins at 18 and "hullo" at 26. "файл.txt" and "США" do not appear because
    // checkedWords passes them over.
    const QList<WordRange> expected{{0, 6}, {18, 6}, {26, 5}};
    QCOMPARE(SpellChecker::forThisThread().misspelt(text), expected);
}

// orderSuggestions gets its list from the row, so these tests need no dictionary installed.
void TestSpelling::order_data() {
    QTest::addColumn<QString>("word");
    QTest::addColumn<QStringList>("dictionary");
    QTest::addColumn<QStringList>("shown");
    // "Привет" differs by the pair е and и and comes first, then "Прекет" with one other letter
    // replaced. "Ревет" and "Прет" differ in length and keep their order behind them.
    QTest::newRow("confused vowel first")
        << u"Превет"_qs << QStringList{u"Ревет"_qs, u"Прекет"_qs, u"Привет"_qs, u"Прет"_qs}
        << QStringList{u"Привет"_qs, u"Прекет"_qs, u"Ревет"_qs, u"Прет"_qs};
    // Only о and а are a confused pair here. "сук" and "сек" each have one other letter replaced,
    // so they stay in the dictionary's order.
    QTest::newRow("each confused pair") << u"сок"_qs << QStringList{u"сук"_qs, u"сак"_qs, u"сек"_qs}
                                        << QStringList{u"сак"_qs, u"сук"_qs, u"сек"_qs};
    // я and е are a pair, я and а are not, so "песок" overtakes.
    QTest::newRow("е and я") << u"пясок"_qs << QStringList{u"пасок"_qs, u"песок"_qs}
                             << QStringList{u"песок"_qs, u"пасок"_qs};
    // "раздел" moves up for its vowel and "разлил" for its single replaced letter; the two further
    // away follow as they came.
    QTest::newRow("two letters apart keep their place")
        << u"раздил"_qs << QStringList{u"разлил"_qs, u"раздирал"_qs, u"раздел"_qs, u"рвзлел"_qs}
        << QStringList{u"раздел"_qs, u"разлил"_qs, u"раздирал"_qs, u"рвзлел"_qs};
    // Compared by case, ПРЕВЕТ and ПРИВЕТ would still have to be seen as differing by е and и.
    QTest::newRow("capitals compared alike")
        << u"ПРЕВЕТ"_qs << QStringList{u"ПРЕТ"_qs, u"ПРИВЕТ"_qs}
        << QStringList{u"ПРИВЕТ"_qs, u"ПРЕТ"_qs};
    // A suggestion of two words is removed, while its hyphenated form stays.
    QTest::newRow("spaces dropped")
        << u"ктото"_qs << QStringList{u"кто то"_qs, u"кто-то"_qs} << QStringList{u"кто-то"_qs};
    // é and the Greek letters have no place in that code page; "cafes" has only letters that do.
    QTest::newRow("letters outside Windows-1251 dropped")
        << u"cafe"_qs << QStringList{u"café"_qs, u"cafes"_qs, u"καφε"_qs}
        << QStringList{u"cafes"_qs};
    QTest::newRow("duplicates once") << u"аб"_qs << QStringList{u"об"_qs, u"об"_qs, u"аба"_qs}
                                     << QStringList{u"об"_qs, u"аба"_qs};
    QTest::newRow("none") << u"абв"_qs << QStringList{} << QStringList{};
}

void TestSpelling::order() {
    QFETCH(QString, word);
    QFETCH(QStringList, dictionary);
    QFETCH(QStringList, shown);
    QCOMPARE(orderSuggestions(word, dictionary), shown);
}

void TestSpelling::dictionarySuggestions_data() {
    QTest::addColumn<QString>("word");
    QTest::addColumn<int>("needs");
    QTest::addColumn<QString>("first");
    QTest::newRow("Превет") << u"Превет"_qs << int(Ru) << u"Привет"_qs;
    QTest::newRow("раздил") << u"раздил"_qs << int(Ru) << u"раздел"_qs;
    // The & is taken out before the dictionary is asked, and the suggestion comes without it.
    QTest::newRow("mark inside") << u"Пр&евет"_qs << int(Ru) << u"Привет"_qs;
    // The one Latin letter does not send the word to the English dictionary.
    QTest::newRow("latin letter in a Cyrillic word") << u"Пpивет"_qs << int(Ru) << u"Привет"_qs;
    QTest::newRow("latin") << u"hullo"_qs << int(En) << u"hello"_qs;
}

void TestSpelling::dictionarySuggestions() {
    QFETCH(QString, word);
    QFETCH(int, needs);
    QFETCH(QString, first);
    if (skipWithout(needs))
        QSKIP("the dictionary of this word's language is not installed");
    const QStringList suggestions = SpellChecker::forThisThread().suggestions(word);
    // first() may not be called on an empty list, so this check has to stand before it.
    QVERIFY(!suggestions.isEmpty());
    QCOMPARE(suggestions.first(), first);
    for (const QString& s : suggestions)
        QVERIFY2(!s.contains(QLatin1Char(' ')), qPrintable(s));
}

void TestSpelling::ignoreAllOnEveryThread() {
    if (skipWithout(Ru))
        QSKIP("the Russian dictionary is not installed");
    SpellChecker& checker = SpellChecker::forThisThread();
    // Gives the checker a stored verdict, which the ignoreAll below must overrule.
    QVERIFY(!checker.isCorrect(u"Квакозябра"_qs)); // now cached as wrong
    // Called from another thread and with an & inside, to show that neither matters. The join
    // makes sure it has finished before the next check.
    std::thread([] { ignoreAll(u"Квако&зябра"_qs); }).join();
    QVERIFY(checker.isCorrect(u"Квакозябра"_qs));
    // The word is skipped in capitals too.
    QVERIFY(checker.isCorrect(u"КВАКОЗЯБРА"_qs));
    // The result is carried out in a variable because a failing QVERIFY would only return from the
    // lambda, not from the test.
    bool elsewhere = false;
    std::thread([&] {
        // This thread makes its own checker after the word was skipped, so it has no old verdict
        // to correct.
        elsewhere = SpellChecker::forThisThread().isCorrect(u"квакозябра"_qs);
    }).join();
    QVERIFY(elsewhere);
    // Skipped words are not written anywhere.
    QFile list(config_.filePath(QStringLiteral("enchant/ru_RU.dic")));
    // A list that does not exist is fine as well: then nothing was written.
    if (list.open(QIODevice::ReadOnly))
        QVERIFY(!QString::fromUtf8(list.readAll()).contains(u"Квакозябра"_qs));
}

void TestSpelling::addToDictionaryWritesPersonalList() {
    if (skipWithout(Ru | En))
        QSKIP("a dictionary is not installed");
    SpellChecker& checker = SpellChecker::forThisThread();
    // Both words must be unknown at first, or the checks after adding them would prove nothing.
    QVERIFY(!checker.isCorrect(u"Бубубяка"_qs));
    QVERIFY(!checker.isCorrect(u"Zorglubix"_qs));
    addToDictionary(u"Бубубяка"_qs);
    // Added on another thread, yet the checker of this one has to accept the word below.
    std::thread([] { addToDictionary(u"Zorglubix"_qs); }).join();
    QVERIFY(checker.isCorrect(u"Бубубяка"_qs));
    QVERIFY(checker.isCorrect(u"Zorglubix"_qs));
    // Compares whole lines, so a longer word containing this one does not count. A list that
    // cannot be opened gives false.
    const auto listHolds = [this](const QString& name, const QString& word) {
        QFile list(config_.filePath(QStringLiteral("enchant/") + name));
        return list.open(QIODevice::ReadOnly) &&
               QString::fromUtf8(list.readAll()).split(QLatin1Char('\n')).contains(word);
    };
    QVERIFY(listHolds(QStringLiteral("ru_RU.dic"), u"Бубубяка"_qs));
    QVERIFY(listHolds(QStringLiteral("en_US.dic"), u"Zorglubix"_qs));
    // Each word goes to the list of its own language alone. The Russian list is known to be
    // readable from the check two lines above, so false here means the word is absent.
    QVERIFY(!listHolds(QStringLiteral("ru_RU.dic"), u"Zorglubix"_qs));
}

void TestSpelling::threadsCheckAtOnce() {
    if (skipWithout(Ru | En))
        QSKIP("a dictionary is not installed");
    const QString text = u"Превет, это новый раздил; hullo world"_qs;
    const QList<WordRange> expected = SpellChecker::forThisThread().misspelt(text);
    // Makes sure the threads are compared with real findings: Превет, раздил and hullo.
    QCOMPARE(expected.size(), 3);
    std::vector<std::thread> threads;
    // Both vectors have their full size before the threads start. Each thread writes only its own
    // element, so no lock is needed.
    std::vector<int> agreed(4, 0);
    // These addresses are compared and never followed, since the threads have ended by then.
    std::vector<const SpellChecker*> checkers(4, nullptr);
    // t is captured by value, because the loop changes it while the threads run.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            SpellChecker& mine = SpellChecker::forThisThread();
            checkers[size_t(t)] = &mine;
            // Later rounds can use stored verdicts, so both ways to a verdict are tried. Each
            // round that agrees adds 1.
            for (int round = 0; round < 20; ++round)
                agreed[size_t(t)] += mine.misspelt(text) == expected;
        });
    // Joining comes before reading the results, and a std::thread destroyed unjoined would end the
    // program.
    for (std::thread& t : threads)
        t.join();
    for (int t = 0; t < 4; ++t) {
        // All 20 rounds of each thread must agree with this thread's result.
        QCOMPARE(agreed[size_t(t)], 20);
        QVERIFY(checkers[size_t(t)] != &SpellChecker::forThisThread());
    }
    QVERIFY(checkers[0] != checkers[1]);
}

void TestSpelling::preloadedDictionaries() {
    // A thread that preloads and checks at once, as the designer's start does.
    bool ru = false;
    // Starts at the failing value and takes the verdict on a misspelt word, which has to be false.
    bool wrong = true;
    // A new thread is used because this one's checker already exists from earlier tests.
    std::thread([&] {
        preloadDictionaries();
        preloadDictionaries(); // a second call starts nothing new
        SpellChecker& checker = SpellChecker::forThisThread();
        ru = checker.hasLanguage(Language::Russian);
        wrong = checker.isCorrect(u"Превет"_qs);
    }).join();
    // The dictionary's presence is asked on the new thread itself, so a skip also depends on what
    // loading there gave.
    if (!ru)
        QSKIP("the Russian dictionary is not installed");
    QVERIFY(!wrong);
}

void TestSpelling::missingDictionary_data() {
    // The column holds codes separated by commas, as the last row shows; the two bools say which
    // languages remain.
    QTest::addColumn<QByteArray>("without");
    QTest::addColumn<bool>("russian");
    QTest::addColumn<bool>("english");
    QTest::newRow("no Russian") << QByteArray("ru_RU") << false << true;
    QTest::newRow("no English") << QByteArray("en_US") << true << false;
    QTest::newRow("neither") << QByteArray("ru_RU,en_US") << false << false;
}

void TestSpelling::missingDictionary() {
    // A language whose dictionary is missing: its words count as right and have no suggestions;
    // the other language is checked as before, and words of mixed scripts stay wrong. (Each thread
    // loads its dictionaries at first use.)
    QFETCH(QByteArray, without);
    QFETCH(bool, russian);
    QFETCH(bool, english);
    // Asked before the variable is set, so that the test starts from both dictionaries being
    // present.
    if (skipWithout(Ru | En))
        QSKIP("a dictionary is not installed");
    qputenv("QORLITH_SPELL_WITHOUT", without);
    bool hasRu = true, hasEn = true, ruRight = false, enRight = false, mixedRight = true;
    // Starts with an entry, so an empty list at the end can only come from suggestions().
    QStringList ruSuggestions{u"x"_qs};
    // This thread's checker has its dictionaries loaded already, so the variable can only take
    // effect on a new thread.
    std::thread([&] {
        SpellChecker& checker = SpellChecker::forThisThread();
        hasRu = checker.hasLanguage(Language::Russian);
        hasEn = checker.hasLanguage(Language::English);
        ruRight = checker.isCorrect(u"Превет"_qs);
        enRight = checker.isCorrect(u"hullo"_qs);
        mixedRight = checker.isCorrect(u"Пpивет"_qs);
        ruSuggestions = checker.suggestions(u"Превет"_qs);
    }).join();
    // Straight after the join and before the comparisons: a failing QCOMPARE returns at once and
    // would leave the variable set for later rows.
    qunsetenv("QORLITH_SPELL_WITHOUT");
    QCOMPARE(hasRu, russian);
    QCOMPARE(hasEn, english);
    // Misspelt words are used, so a true verdict means that the language went unchecked.
    QCOMPARE(ruRight, !russian);
    QCOMPARE(enRight, !english);
    // In the first two rows one dictionary is left and the mixed word is wrong; in the last it
    // counts as right.
    QCOMPARE(mixedRight, !russian && !english); // with neither, nothing is marked
    QCOMPARE(ruSuggestions.isEmpty(), !russian);
}

QTEST_GUILESS_MAIN(TestSpelling)
#include "tst_spelling.moc"
