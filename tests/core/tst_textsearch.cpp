// Finding text in a document: what counts as the same character, where a match lies, and which
// match a step goes to.
#include "core/cp1251.h"
#include "core/textsearch.h"

#include <QtTest>

using namespace qorlith;

namespace {

// Code page 1251 holds each character in one byte, so the offsets and lengths in the tables below
// count characters. Rows of plain ASCII skip this call, as their bytes are the same in the code
// page.
DocText cp(const QString& text) {
    return toCp1251(text);
}

using Hits = QList<TextHit>;

// The places findAll() gives lie in the folded text, and locate() turns each into section, item,
// offset and length. It needs the size of the folded query, not of the typed one: "one\r\ntwo" is
// eight characters long, but its match is expected to be 7.
Hits findIn(const TextSearch& search, const QString& query) {
    const QByteArray folded = TextSearch::foldQuery(query);
    Hits out;
    for (qsizetype at : search.findAll(folded))
        out.append(search.locate(at, folded.size()));
    return out;
}

} // namespace

// The macro specialises a Qt template, so it has to stand outside every namespace and name the
// type in full.
Q_DECLARE_METATYPE(qorlith::TextHit)

class TestTextSearch : public QObject {
    Q_OBJECT

private slots:
    // One text item holding `text`, searched for `query`: the offsets of the matches in the
    // characters the label draws.
    void sameCharacters_data() {
        // Column names and types must agree with the QFETCH lines of sameCharacters(). Where no
        // match is expected the offsets are empty and the length goes unused, hence the 0.
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QList<int>>("offsets");
        QTest::addColumn<int>("length");

        QTest::newRow("latin case") << QByteArray("Hello WORLD, world") << QStringLiteral("World")
                                    << QList<int>{6, 13} << 5;
        QTest::newRow("cyrillic case")
            << cp(QStringLiteral("МОРЕ и море")) << QStringLiteral("Море") << QList<int>{0, 7} << 4;
        // One match of length 32 needs every letter to fold; a single failure would leave no
        // match. Ё lies outside this run of the code page and has its own rows.
        QTest::newRow("every cyrillic capital")
            << cp(QStringLiteral("АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ"))
            << QStringLiteral("абвгдежзийклмнопрстуфхцчшщъыьэюя") << QList<int>{0} << 32;
        // Here capital and small letters are no fixed distance apart in the code page: Ђ and ђ are
        // 0x80 and 0x90, Ѓ and ѓ are 0x81 and 0x83.
        QTest::newRow("other cyrillic letters of the code page")
            << cp(QStringLiteral("ЂЃЉЊЌЋЏЎЈҐЄЇІЅ")) << QStringLiteral("ђѓљњќћџўјґєїіѕ")
            << QList<int>{0} << 14;
        QTest::newRow("ё in the text")
            << cp(QStringLiteral("Ёжик ещё")) << QStringLiteral("ежик еще") << QList<int>{0} << 8;
        QTest::newRow("ё in the query")
            << cp(QStringLiteral("ежик еще")) << QStringLiteral("ЁЖИК ЕЩЁ") << QList<int>{0} << 8;
        // CR LF counts as one character: 6 for the first word, 1 for the break and 6 for the
        // second make 13.
        QTest::newRow("query over CR LF") << cp(QStringLiteral("конец строки\r\nначало"))
                                          << QStringLiteral("строки начало") << QList<int>{6} << 13;
        QTest::newRow("query over LF")
            << QByteArray("one\ntwo") << QStringLiteral("E T") << QList<int>{2} << 3;
        QTest::newRow("query over CR")
            << QByteArray("one\rtwo") << QStringLiteral("e t") << QList<int>{2} << 3;
        QTest::newRow("query holding CR LF")
            << QByteArray("one\r\ntwo") << QStringLiteral("one\r\ntwo") << QList<int>{0} << 7;
        // The first CR stands alone and the second pairs with the LF, so the length is 1 + 2 + 1 =
        // 4.
        QTest::newRow("two breaks are two blanks")
            << QByteArray("a\r\r\nb") << QStringLiteral("a  b") << QList<int>{0} << 4;
        QTest::newRow("a break is not a blank's neighbour")
            << QByteArray("a\r\nb") << QStringLiteral("a  b") << QList<int>{} << 0;
        QTest::newRow("undrawn & left out")
            << cp(QStringLiteral("Мо&ре и &&")) << QStringLiteral("море и &") << QList<int>{0} << 8;
        QTest::newRow("&& finds one &")
            << QByteArray("A && B") << QStringLiteral("a & b") << QList<int>{0} << 5;
        QTest::newRow("& before a break shows the break")
            << QByteArray("a&\r\nb") << QStringLiteral("a b") << QList<int>{0} << 3;
        QTest::newRow("a last lone & shows nothing")
            << QByteArray("ab&") << QStringLiteral("b") << QList<int>{1} << 1;
        // The search goes on one place after the start of a match, not after its end.
        QTest::newRow("overlapping matches")
            << QByteArray("aaaa") << QStringLiteral("aa") << QList<int>{0, 1, 2} << 2;
        // The size is given because the bytes hold a zero, at which a plain literal would be cut
        // short.
        QTest::newRow("hostile caption") << QByteArray("<b>%1</b>\\n&amp;\x98\xff\0x", 20)
                                         << QStringLiteral("</B>\\N") << QList<int>{5} << 6;
        // Byte 0x98 is at 16 in the text, but the & at 11 is not drawn, so the match starts at 15.
        // U+044F is я, byte 0xFF in the code page.
        QTest::newRow("hostile caption, control bytes")
            << QByteArray("<b>%1</b>\\n&amp;\x98\xff\0x", 20)
            << QString(QChar(0x98)) + QChar(0x44F) + QChar(0) + QLatin1Char('X') << QList<int>{15}
            << 4;
        // The missing character must not become a question mark, or the query would match this
        // text.
        QTest::newRow("character the code page lacks")
            << QByteArray("a?b") << QStringLiteral("a\u65e5b") << QList<int>{} << 0;
        QTest::newRow("empty query") << QByteArray("text") << QString() << QList<int>{} << 0;
    }

    void sameCharacters() {
        QFETCH(QByteArray, text);
        QFETCH(QString, query);
        QFETCH(QList<int>, offsets);
        QFETCH(int, length);
        // The title "-" occurs in no query, so every hit lies in item 0 of section 0.
        const TextSearch search({"-"}, {{{ikText, text, 0}}});
        Hits expected;
        for (int offset : offsets)
            expected.append({0, 0, offset, length});
        QCOMPARE(findIn(search, query), expected);
    }

    // Titles, headers, texts and captions are searched in document order, each on its own: items
    // of other kinds are not, and no match spans two pieces.
    void documentOrder() {
        const QList<DocText> titles = {"x title", "second", "x"};
        // Kinds 7 and 0 stand for items that are not searched, though their texts hold an x.
        const QList<QList<DocumentItem>> items = {
            {{ikHeader, "head x", 0}, {ikText, "tex", 0}, {ikPicture, "t x", 0}},
            {{7, "x hidden", 0}, {0, "x", 0}, {ikText, "ends x", 0}},
            {}};
        const TextSearch search(titles, items);
        // A hit is section, item, offset and length, with item -1 for the title. Skipped items
        // still count in the numbering, so the hit in section 1 is item 2.
        QCOMPARE(findIn(search, QStringLiteral("x")), (Hits{{0, -1, 0, 1},
                                                            {0, 0, 5, 1},
                                                            {0, 1, 2, 1},
                                                            {0, 2, 2, 1},
                                                            {1, 2, 5, 1},
                                                            {2, -1, 0, 1}}));
        // "tex" ends one piece and "t x" starts the next: together they are no "text".
        QCOMPARE(findIn(search, QStringLiteral("text")), Hits{});
        // "head x" is followed by "tex", so joining the pieces with a blank would give a second
        // match here.
        QCOMPARE(findIn(search, QStringLiteral("x t")), (Hits{{0, -1, 0, 3}}));

        // A reader of section 1's page stands after its title, before its first item.
        const QByteArray x = TextSearch::foldQuery(u"x");
        // These places run in the same order as the six hits above, so index 4 below is the hit in
        // section 1.
        const std::vector<qsizetype> all = search.findAll(x);
        QCOMPARE(stepTo(all, search.itemsStart(1), true, true).index, 4);
        // After the last section's title nothing follows: the look wraps round.
        QCOMPARE(stepTo(all, search.itemsStart(2), true, true), (FindStep{0, true}));
        // A section number out of range, on either side, gives the start of the document.
        QCOMPARE(search.itemsStart(-1), 0);
        QCOMPARE(search.itemsStart(3), 0);
    }

    void emptyDocument() {
        const TextSearch none;
        QVERIFY(none.findAll("a").empty());
        QCOMPARE(none.itemsStart(0), 0);
        // The pieces are all empty, so whatever parts them in the folded text must not be found as
        // a blank or a break.
        const TextSearch emptyTexts({"", ""}, {{{ikText, "", 0}}, {}});
        QVERIFY(emptyTexts.findAll(" ").empty());
        QVERIFY(emptyTexts.findAll(TextSearch::foldQuery(u"\n")).empty());
        QCOMPARE(emptyTexts.itemsStart(1), emptyTexts.folded().size());
    }

    void steps_data() {
        // Values streamed into a row must have exactly the column's type, so the numbers are cast
        // to qsizetype.
        QTest::addColumn<qsizetype>("place");
        QTest::addColumn<bool>("forward");
        QTest::addColumn<bool>("inclusive");
        QTest::addColumn<qsizetype>("index");
        QTest::addColumn<bool>("wrapped");
        // The matches lie at 10, 20 and 30.
        QTest::newRow("typing, at a match")
            << qsizetype(20) << true << true << qsizetype(1) << false;
        QTest::newRow("typing, between") << qsizetype(21) << true << true << qsizetype(2) << false;
        QTest::newRow("typing, past the last")
            << qsizetype(31) << true << true << qsizetype(0) << true;
        QTest::newRow("next from a match")
            << qsizetype(20) << true << false << qsizetype(2) << false;
        QTest::newRow("next from the last")
            << qsizetype(30) << true << false << qsizetype(0) << true;
        // Going back takes the last match before the place: from 20 that is 10, index 0.
        QTest::newRow("previous from a match")
            << qsizetype(20) << false << false << qsizetype(0) << false;
        QTest::newRow("previous from between")
            << qsizetype(25) << false << false << qsizetype(1) << false;
        QTest::newRow("previous from the first")
            << qsizetype(10) << false << false << qsizetype(2) << true;
        QTest::newRow("previous from the start")
            << qsizetype(0) << false << false << qsizetype(2) << true;
    }

    void steps() {
        QFETCH(qsizetype, place);
        QFETCH(bool, forward);
        QFETCH(bool, inclusive);
        QFETCH(qsizetype, index);
        QFETCH(bool, wrapped);
        QCOMPARE(stepTo({10, 20, 30}, place, forward, inclusive), (FindStep{index, wrapped}));
        // With no matches, each row must give the default step, whatever the place and direction.
        QCOMPARE(stepTo({}, place, forward, inclusive), FindStep{});
    }
};

// This main makes a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(TestTextSearch)
#include "tst_textsearch.moc"
