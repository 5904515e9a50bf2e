// The document check's walk without widgets: the fields in its order from a middle section round
// to where it began, what it says of where a word is, the sentence around a word, the replacements
// and their case, and the search ahead on the spelling thread told of replacements. The search's
// verdicts come from a judge of the test's own (a word holding "zz" or "жж" is wrong), so no
// dictionary is needed.
#include "core/coreUnit.h"
#include "core/cp1251.h"
#include "designer/dialogs/spellsearch.h"
#include "designer/dialogs/spellwalk.h"

#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>
#include <QThread>

using namespace qorlith::designer;
using qorlith::toCp1251;

// The moved() table has a TextSpan column. QTest::addColumn and QFETCH pass values through Qt's
// meta-type system, so the type must be declared to it before the test class uses it.
Q_DECLARE_METATYPE(TextSpan)

namespace {

// A section as the tests write it, in Unicode. documentOf() turns the texts into the CP1251 bytes
// the model holds. The kind may be a number outside the known kinds, which some tests use on
// purpose.
struct Section {
    QString title;
    QList<std::pair<ItemKind, QString>> items;
};

// Builds the model by appending a title and an item list for each section in turn. Both lists
// therefore stay the same length, and one index names the same section in each. A section without
// items still gets an empty list.
DocumentModel documentOf(const QList<Section>& sections) {
    DocumentModel doc;
    for (const Section& s : sections) {
        doc.SectionTitles.append(toCp1251(s.title));
        QList<DocumentItem> items;
        for (const auto& [kind, text] : s.items)
            items.append({kind, toCp1251(text), 0});
        doc.SectionItems.append(items);
    }
    return doc;
}

// "section.item" for each field (item -1 for the title).
QStringList fieldsOf(const QList<SpellField>& fields) {
    QStringList out;
    for (const SpellField& f : fields)
        out << QStringLiteral("%1.%2").arg(f.section).arg(f.item);
    return out;
}

// A judge for which a word holding "zz" or "жж" is wrong, its one suggestion the word with one
// letter for the two.
SpellJudge zzJudge() {
    // The three functions follow one rule, so a word reported by misspelt is also refused by
    // isCorrect, and its suggestion is accepted by it: "azz" is wrong, "az" is right. Tests that
    // dismiss words replace some of these functions and keep the others.
    SpellJudge judge;
    judge.misspelt = [](QStringView text) {
        // Without the Unicode option \w would not match Cyrillic letters, and words such as "ужж"
        // would go unreported. With it a word of mixed scripts such as "azzж" is also one match,
        // not two.
        static const QRegularExpression word(QStringLiteral("\\w+"),
                                             QRegularExpression::UseUnicodePropertiesOption);
        QList<qorlith::spell::WordRange> out;
        QRegularExpressionMatchIterator it = word.globalMatch(text.toString());
        while (it.hasNext()) {
            // The ranges are offsets into the text passed in, counted in QString's 16-bit units,
            // so they can be used directly with mid() on the same text.
            const QRegularExpressionMatch m = it.next();
            if (m.captured().contains(QLatin1String("zz")) || m.captured().contains(u"жж"))
                out.append({m.capturedStart(), m.capturedLength()});
        }
        return out;
    };
    judge.suggestions = [](QStringView word) {
        return QStringList{word.toString()
                               .replace(QStringLiteral("zz"), QStringLiteral("z"))
                               .replace(QStringLiteral("жж"), QStringLiteral("ж"))};
    };
    // Applies the same two patterns as misspelt, but to a single word already cut out of its text.
    judge.isCorrect = [](QStringView word) {
        return !word.contains(QLatin1String("zz")) && !word.contains(u"жж");
    };
    return judge;
}

// Every word the search finds, taken one after another: "section.item word".
QStringList takeAll(SpellSearch& search) {
    QStringList out;
    // The deadline is made afresh for each word, so ten seconds is the limit for one word and not
    // for the walk. A false return ends the loop both when the search is done and when time runs
    // out; searchWalks() tells these apart with ended().
    while (search.waitForNext(QDeadlineTimer(10000))) {
        // An empty result after a successful wait also ends the loop, so the optional is not read
        // without a value.
        const std::optional<SpellHit> hit = search.takeNext();
        if (!hit)
            break;
        out << QStringLiteral("%1.%2 %3")
                   .arg(hit->field.section)
                   .arg(hit->field.item)
                   .arg(hit->word);
    }
    return out;
}

// Shared by order() and searchWalks(). It mixes fields with wrong words and fields without: the
// title "B" and the text "fine" are right, "ok" stands between two wrong words of one field, and
// "odd1zz" sits in an item of kind 9, which the walk must leave out although the judge would
// refuse it.
const DocumentModel kThree = documentOf({
    {QStringLiteral("Azz"),
     {{ikHeader, QStringLiteral("h0zz")}, {ikText, QStringLiteral("t0zz ok t0bzz")}}},
    {QStringLiteral("B"), {{ikPicture, QStringLiteral("p1zz")}, {9, QStringLiteral("odd1zz")}}},
    {QStringLiteral("Czz"), {{ikText, QStringLiteral("fine")}, {ikHeader, QStringLiteral("h2zz")}}},
});

} // namespace

// Each slot with a partner ending in _data runs once for every row its partner adds. The first
// tests call plain functions and compare their results; those whose names begin with "search", and
// the last one, start a SpellSearch, whose judge runs on another thread, so what they share with
// the judge is atomic.
class TestSpellWalk : public QObject {
    Q_OBJECT

private slots:
    void order_data() {
        QTest::addColumn<int>("first");
        QTest::addColumn<QStringList>("fields");
        // The expected order is put together from one list per section, with the title (-1) ahead
        // of the items. The rows then differ only in the order of the lists.
        const QStringList s0{"0.-1", "0.0", "0.1"};
        const QStringList s1{"1.-1", "1.0"}; // the item of an unknown kind is left out
        const QStringList s2{"2.-1", "2.0", "2.1"};
        QTest::newRow("from the first") << 0 << s0 + s1 + s2;
        QTest::newRow("from the middle, round") << 1 << s1 + s2 + s0;
        QTest::newRow("from the last, round") << 2 << s2 + s0 + s1;
        // Index 7 lies past the last section, 2, and is taken as 2, so this row expects the same
        // order as the one above it.
        QTest::newRow("past the end: the last") << 7 << s2 + s0 + s1;
    }
    void order() {
        QFETCH(int, first);
        QFETCH(QStringList, fields);
        QCOMPARE(fieldsOf(walkOrder(kThree, first)), fields);
        // Section 0 does not exist in an empty document either; the walk must give no fields for
        // it and not a title that is not there.
        QVERIFY(walkOrder(DocumentModel(), 0).isEmpty());
    }

    void where_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("where");
        const QString forty = QString(40, u'я');
        // Kind 0 stands for the title in this table; where() turns it into item -1.
        QTest::newRow("title") << "Итоги" << 0 << "Раздел «Итоги»: название";
        QTest::newRow("header") << "Итоги" << int(ikHeader) << "Раздел «Итоги»: заголовок";
        QTest::newRow("text") << "Итоги" << int(ikText) << "Раздел «Итоги»: текст";
        QTest::newRow("caption") << "Итоги" << int(ikPicture) << "Раздел «Итоги»: подпись рисунка";
        // Forty characters are the longest title shown whole. This row and the next stand on
        // either side of that limit: 40 letters stay as they are, while with 41 the last one, "ж",
        // is dropped and an ellipsis follows the first 40.
        QTest::newRow("40 characters: whole")
            << forty << int(ikText) << QStringLiteral("Раздел «%1»: текст").arg(forty);
        QTest::newRow("41 characters: cut")
            << forty + u'ж' << int(ikText) << QStringLiteral("Раздел «%1…»: текст").arg(forty);
        // The result is plain text: tags and ampersands of the title come through unchanged,
        // neither removed nor escaped. Whoever shows it in a widget that reads markup has to allow
        // for that.
        QTest::newRow("as typed, marks and all")
            << "<b>A&B</b>" << 0 << "Раздел «<b>A&B</b>»: название";
    }
    void where() {
        QFETCH(QString, title);
        QFETCH(int, kind);
        QFETCH(QString, where);
        // The document has one item even for a title row, where it gets the kind ikText. The field
        // then decides what is asked about: {0, -1} for the title, {0, 0} for the item.
        const DocumentModel doc = documentOf({{title, {{kind ? kind : ikText, "x"}}}});
        QCOMPARE(whereText(doc, {0, kind ? 0 : -1}), where);
    }

    void sentence_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("alone") << "Превет"
                               << "Превет"
                               << "Превет";
        // The sentence keeps its own closing mark but not the blank before it, and nothing of its
        // neighbours.
        QTest::newRow("middle sentence") << "Первое. Второе превет тут! Третье?"
                                         << "превет"
                                         << "Второе превет тут!";
        QTest::newRow("last sentence") << "Раз. Два превет"
                                       << "превет"
                                       << "Два превет";
        // The full stop in "a.txt" is followed directly by a letter, so the sentence runs on past
        // it to the final stop.
        QTest::newRow("a full stop inside a name is no end") << "Файл a.txt и превет."
                                                             << "превет"
                                                             << "Файл a.txt и превет.";
        // A line break ends a sentence without any punctuation, and neither \r nor \n may be left
        // in the result on either side.
        QTest::newRow("line breaks end it") << "Строка\r\nдругая превет\r\nещё"
                                            << "превет"
                                            << "другая превет";
        QTest::newRow("ellipsis") << "Так… потом превет"
                                  << "превет"
                                  << "потом превет";
    }
    void sentence() {
        QFETCH(QString, text);
        QFETCH(QString, word);
        QFETCH(QString, sentence);
        // The span is built from the first occurrence of the word, so a row's text should hold the
        // word once, or the first one is tested.
        const TextSpan span = sentenceAround(text, {text.indexOf(word), word.size()});
        QCOMPARE(text.mid(span.start, span.length), sentence);
    }
    void longSentenceIsCut() {
        // Each side is 100 repeats of six characters, 600 in all, without a full stop or line
        // break. Nothing but the length limit can shorten this sentence of more than 1200
        // characters.
        const QString side = QStringLiteral("слово ").repeated(100);
        const QString text = side + QStringLiteral("превет ") + side;
        const TextSpan span = sentenceAround(text, {text.indexOf(u"превет"), 6});
        // At most 120 characters are kept on each side of the six-letter word, which makes 246 at
        // the most.
        QVERIFY2(span.length <= 6 + 2 * 120, qPrintable(QString::number(span.length)));
        const QString shown = text.mid(span.start, span.length);
        QVERIFY(shown.contains(u"превет"));
        // The shortened text must begin and end with a whole "слово", with no part of a word and
        // no blank at its edges.
        QVERIFY(shown.startsWith(u"слово"));
        QVERIFY(shown.endsWith(u"слово"));
    }

    void caseAdapted_data() {
        QTest::addColumn<QString>("match");
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<QString>("result");
        // The columns are the text as it stands in the field (match), the word the replacement was
        // chosen for (word), and that replacement. When match and word agree in case, the
        // replacement goes in unchanged.
        QTest::newRow("same case") << "Превет"
                                   << "Превет"
                                   << "Привет"
                                   << "Привет";
        QTest::newRow("capitals") << "ПРЕВЕТ"
                                  << "Превет"
                                  << "Привет"
                                  << "ПРИВЕТ";
        QTest::newRow("small") << "превет"
                               << "Превет"
                               << "Привет"
                               << "привет";
        QTest::newRow("capital first") << "Превет"
                                       << "превет"
                                       << "привет"
                                       << "Привет";
        // The chosen word was all capitals, so the capitals of the replacement say nothing about
        // its spelling and all of them are lowered, not only the first.
        QTest::newRow("from capitals, small") << "превет"
                                              << "ПРЕВЕТ"
                                              << "ПРИВЕТ"
                                              << "привет";
        QTest::newRow("from capitals, capital first") << "Превет"
                                                      << "ПРЕВЕТ"
                                                      << "ПРИВЕТ"
                                                      << "Привет";
        // The "&" inside the match is set aside when the cases are compared, and it is not carried
        // over into the replacement.
        QTest::newRow("marks: same word") << "Пре&вет"
                                          << "Превет"
                                          << "Привет"
                                          << "Привет";
        // Here the chosen word had only its first letter capital, so only the first letter of the
        // replacement changes. The inner capital of "ПриВет" was given on purpose and stays.
        QTest::newRow("the rest kept as given") << "превет"
                                                << "Превет"
                                                << "ПриВет"
                                                << "приВет";
        // An empty replacement deletes the word. It has no first letter to adapt and must come
        // back empty.
        QTest::newRow("empty") << "ПРЕВЕТ"
                               << "Превет"
                               << ""
                               << "";
    }
    void caseAdapted() {
        QFETCH(QString, match);
        QFETCH(QString, word);
        QFETCH(QString, replacement);
        QFETCH(QString, result);
        QCOMPARE(adaptedCase(match, word, replacement), result);
    }

    // Whole words of every field, case set aside, each one in its own case.
    void replaceAll() {
        // Of the four words in the first text, two are replaced. "Преветы" is a longer word and
        // "превет-то" counts as one word with its hyphen, so both stay. The item of kind 9 holds
        // the word too but is not a field of the walk.
        DocumentModel doc = documentOf({
            {QStringLiteral("Превет"),
             {{ikText, QStringLiteral("ПРЕВЕТ, превет! Преветы превет-то")}}},
            {QStringLiteral("Нет"), {{ikHeader, QStringLiteral("ничего")}}},
            {QStringLiteral("Ещё"),
             {{ikPicture, QStringLiteral("Пре&вет")}, {9, QStringLiteral("превет")}}},
        });
        const QList<FieldEdit> edits = replaceAllEdits(doc, u"Превет", QStringLiteral("Привет"));
        // value() gives a default edit where the list is too short, so too few edits show up as a
        // failed comparison and not as an access past the end.
        QCOMPARE(fieldsOf({edits.value(0).field, edits.value(1).field, edits.value(2).field}),
                 (QStringList{"0.-1", "0.0", "2.0"}));
        applyEdits(doc, edits);
        QCOMPARE(qorlith::fromCp1251(doc.SectionTitles.at(0)), QStringLiteral("Привет"));
        QCOMPARE(qorlith::fromCp1251(doc.SectionItems.at(0).at(0).caption),
                 QStringLiteral("ПРИВЕТ, привет! Преветы превет-то"));
        // "Пре&вет" was found in spite of its mark, and the edit covers all seven characters, so
        // no "&" is left behind.
        QCOMPARE(qorlith::fromCp1251(doc.SectionItems.at(2).at(0).caption),
                 QStringLiteral("Привет"));
        QCOMPARE(qorlith::fromCp1251(doc.SectionItems.at(2).at(1).caption),
                 QStringLiteral("превет"));
        QCOMPARE(doc.SectionItems.at(1).at(0).caption, toCp1251(u"ничего"));
    }
    // A replacement is stored whole, however long.
    void replacementNotCut() {
        DocumentModel doc =
            documentOf({{QStringLiteral("A"), {{ikHeader, QStringLiteral("aa zz bb")}}}});
        const QString longer = QString(300, u'ж');
        // The edit replaces two characters from offset 3, the "zz" of "aa zz bb", in item 0 of
        // section 0.
        applyEdits(doc, {{{0, 0}, {{3, 2, longer}}}});
        QCOMPARE(doc.SectionItems.at(0).at(0).caption,
                 toCp1251(QStringLiteral("aa ") + longer + " bb"));
    }

    void moved_data() {
        QTest::addColumn<TextSpan>("span");
        QTest::addColumn<bool>("kept");
        QTest::addColumn<qsizetype>("start");
        // Edits: [2, 5) by 1 character, [10, 12) by 5 characters.
        QTest::newRow("before all") << TextSpan{0, 2} << true << qsizetype(0);
        // The span begins after the first edit, which takes out 3 characters and puts in 1: 6 - 3
        // + 1 = 4. The second edit lies behind the span and does not move it.
        QTest::newRow("between") << TextSpan{6, 3} << true << qsizetype(4);
        // Both edits count: 12 - 3 + 1 - 2 + 5 = 13. The span begins exactly where the second edit
        // ends, which is not an overlap.
        QTest::newRow("after both") << TextSpan{12, 4} << true << qsizetype(13);
        // Character 4 belongs to the first edit, [2, 5), so part of the span's text is gone and
        // there is no new place for it. The start given in such rows is not compared.
        QTest::newRow("overlapping the first") << TextSpan{4, 2} << false << qsizetype(0);
        QTest::newRow("the second itself") << TextSpan{10, 2} << false << qsizetype(0);
    }
    void moved() {
        QFETCH(TextSpan, span);
        QFETCH(bool, kept);
        QFETCH(qsizetype, start);
        // Both offsets refer to the text before any edit, and the edits stand in ascending order.
        const QList<TextEdit> edits{{2, 3, "x"}, {10, 2, "yyyyy"}};
        const std::optional<TextSpan> after = movedSpan(edits, span);
        QCOMPARE(after.has_value(), kept);
        if (kept)
            QCOMPARE(*after, (TextSpan{start, span.length}));
        // A position, unlike a span, keeps a place even inside an edit. Offset 3 goes to the end
        // of the new text, 2 + 1 = 3, which only happens to equal the old offset.
        QCOMPARE(movedPosition(edits, 3), qsizetype(3)); // inside the first: after its text
        QCOMPARE(movedPosition(edits, 12), qsizetype(13));
    }

    // The search finds every wrong word in the walk's order, round to where it began.
    void searchWalks_data() {
        QTest::addColumn<int>("first");
        QTest::addColumn<QStringList>("words");
        // Two words of one field come in the order of the text. Fields without a wrong word add
        // nothing, so "1.-1" and "2.0" are missing from these lists.
        const QStringList s0{"0.-1 Azz", "0.0 h0zz", "0.1 t0zz", "0.1 t0bzz"};
        const QStringList s1{"1.0 p1zz"};
        const QStringList s2{"2.-1 Czz", "2.1 h2zz"};
        QTest::newRow("from the first") << 0 << s0 + s1 + s2;
        QTest::newRow("from the middle") << 1 << s1 + s2 + s0;
        QTest::newRow("from the last") << 2 << s2 + s0 + s1;
    }
    void searchWalks() {
        QFETCH(int, first);
        QFETCH(QStringList, words);
        SpellSearch search(kThree, first, {}, {}, zzJudge());
        QCOMPARE(takeAll(search), words);
        // The loop in takeAll() also stops when its wait runs out; this makes sure that the search
        // really came to its end.
        QVERIFY(search.ended());
    }

    // Words of a language without its dictionary are left out; mixed scripts stay wrong.
    void searchWithoutLanguage() {
        const DocumentModel doc =
            documentOf({{QStringLiteral("t"), {{ikText, QStringLiteral("azz ужж azzж")}}}});
        // The fourth argument names the languages that have no dictionary. With English missing,
        // the Latin "azz" is passed over, while "azzж" belongs to neither language alone and is
        // reported in both searches.
        SpellSearch russianOnly(doc, 0, {}, {qorlith::spell::Language::English}, zzJudge());
        QCOMPARE(takeAll(russianOnly), (QStringList{"0.0 ужж", "0.0 azzж"}));
        SpellSearch englishOnly(doc, 0, {}, {qorlith::spell::Language::Russian}, zzJudge());
        QCOMPARE(takeAll(englishOnly), (QStringList{"0.0 azz", "0.0 azzж"}));
    }

    // Told of a replacement, the search moves the words found after it and drops those it
    // replaced; the search goes on over the new texts.
    void searchFollowsEdits() {
        DocumentModel doc = documentOf({
            {QStringLiteral("A"), {{ikText, QStringLiteral("azz bzz czz azz")}}},
            {QStringLiteral("B"), {{ikText, QStringLiteral("dzz azz")}}},
        });
        SpellSearch search(doc, 0, {}, {}, zzJudge());
        QVERIFY(search.waitForNext(QDeadlineTimer(10000)));
        const std::optional<SpellHit> first = search.takeNext();
        QCOMPARE(first->word, QStringLiteral("azz"));
        // Let the search run ahead before the edits.
        QTest::qWait(50);
        // "Заменить все" of "azz" by "a-long-one" in both fields.
        const QList<FieldEdit> edits = replaceAllEdits(doc, u"azz", QStringLiteral("a-long-one"));
        // The same edits go to the test's document and to the search, so the spans given out later
        // can be checked against the document. "a-long-one" is 7 characters longer than "azz", so
        // "bzz" moves from 4 to 11 and "czz" from 8 to 15.
        applyEdits(doc, edits);
        search.edited(edits);
        QStringList seen;
        while (search.waitForNext(QDeadlineTimer(10000))) {
            const std::optional<SpellHit> hit = search.takeNext();
            if (!hit)
                break;
            // Each word found is where the edited text has it.
            const QString text = fieldText(doc, hit->field);
            QCOMPARE(text.mid(hit->span.start, hit->span.length), hit->word);
            seen << hit->word + ":" + hit->suggestions.join(',');
        }
        // The second "azz" of the first field and the one in the second field were replaced and
        // must not appear, even if they were found before the edits. The suggestions stay with the
        // words that moved.
        QCOMPARE(seen, (QStringList{"bzz:bz", "czz:cz", "dzz:dz"}));
    }

    // Words skipped since they were found are asked about again.
    void searchAsksAgainAfterDismissal() {
        const DocumentModel doc =
            documentOf({{QStringLiteral("A"), {{ikText, QStringLiteral("azz bzz azz czz")}}}});
        // Written by the test and read by the judge on the spelling thread, hence atomic. The
        // functions hold it by shared pointer, so copies of the judge see the same flag.
        auto dismissed = std::make_shared<QAtomicInt>(0);
        SpellJudge judge = zzJudge();
        // Both functions have to change their verdict: isCorrect for words already found, misspelt
        // for text the search has yet to check.
        judge.isCorrect = [dismissed](QStringView word) {
            return !word.contains(QLatin1String("zz")) ||
                   (dismissed->loadAcquire() && word == u"azz");
        };
        // The old function is copied first and captured by value. A lambda that called
        // judge.misspelt would end up calling itself.
        const auto misspelt = judge.misspelt;
        judge.misspelt = [misspelt, dismissed](QStringView text) {
            QList<qorlith::spell::WordRange> out = misspelt(text);
            if (dismissed->loadAcquire())
                out.removeIf([&](const qorlith::spell::WordRange& r) {
                    return text.mid(r.start, r.length) == u"azz";
                });
            return out;
        };
        SpellSearch search(doc, 0, {}, {}, judge);
        QVERIFY(search.waitForNext(QDeadlineTimer(10000)));
        QCOMPARE(search.takeNext()->word, QStringLiteral("azz"));
        QTest::qWait(50); // the next ones found
        // The verdict changes before the search is told, so that its new questions already get the
        // new answer.
        dismissed->storeRelease(1);
        search.wordsDismissed();
        QCOMPARE(takeAll(search), (QStringList{"0.0 bzz", "0.0 czz"}));
    }

    // While the words found are judged again after a dismissal, none of them is given out: the
    // dismissed word would be shown once more.
    void nothingGivenWhileAskingAgain() {
        const DocumentModel doc =
            documentOf({{QStringLiteral("A"), {{ikText, QStringLiteral("azz bzz azz")}}}});
        // Once dismissed is set, a call of isCorrect reports itself through asked and then waits
        // for as long as holding is set. The test can thus stop the spelling thread in the middle
        // of judging the words again.
        struct Gate {
            QAtomicInt dismissed, holding, asked;
        };
        auto gate = std::make_shared<Gate>();
        SpellJudge judge = zzJudge();
        judge.isCorrect = [gate](QStringView word) {
            if (gate->dismissed.loadAcquire()) {
                gate->asked.storeRelease(1);
                while (gate->holding.loadAcquire())
                    QThread::msleep(1);
                return word == u"azz" || !word.contains(QLatin1String("zz"));
            }
            return !word.contains(QLatin1String("zz"));
        };
        SpellSearch search(doc, 0, {}, {}, judge);
        QVERIFY(search.waitForNext(QDeadlineTimer(10000)));
        QCOMPARE(search.takeNext()->word, QStringLiteral("azz"));
        QTest::qWait(50); // "bzz" and the second "azz" found
        // The gate is closed before dismissed is set; the other way round the thread could run
        // through before it was held. The guard below is declared after the search and so is
        // destroyed first, which opens the gate before the search's destructor runs, also when a
        // check fails and returns early.
        gate->holding.storeRelease(1);
        // Whatever the test finds, the spelling thread is let go before the test ends.
        const auto release = qScopeGuard([gate] { gate->holding.storeRelease(0); });
        gate->dismissed.storeRelease(1);
        search.wordsDismissed();
        // From here on the spelling thread is known to be inside isCorrect, so the two checks that
        // follow do not depend on timing.
        QTRY_VERIFY_WITH_TIMEOUT(gate->asked.loadAcquire(), 10000);
        QVERIFY(!search.waitForNext(QDeadlineTimer(50)));
        QVERIFY(!search.takeNext());
        gate->holding.storeRelease(0);
        // Once the thread is let go, "bzz" is confirmed as wrong and given out, and the second
        // "azz" has been dropped.
        QCOMPARE(takeAll(search), (QStringList{"0.0 bzz"}));
    }
};

// Creates only a QCoreApplication, so the test runs without a display. The .moc file has to be
// included because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestSpellWalk)
#include "tst_spellwalk.moc"
