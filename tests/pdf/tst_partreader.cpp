// The reader of the PDFs cairo draws into memory: every kind of token, the cross-reference table
// in subsections, streams with direct and indirect lengths, and malformed input of every sort,
// which must throw, never crash nor read out of bounds (the sanitizer build runs this too).
#include "core/coreUnit.h"
#include "pdf/partreader.h"
#include "pdf/pdfcopy.h"
#include "pdf/pdffinish.h"
#include "pdf/pdfrender.h"
#include "tests/support/jpegfixtures.h"

#include <QtTest>
#include <stdexcept>

using namespace qorlith;
using namespace qorlith::pdf;

namespace {

// A part of `objects` (numbered from 1) with a classic table; `splits` are the object numbers
// that open a new subsection (object 0 is always in the first one).
QByteArray makePart(const QList<QByteArray>& objects, const QList<int>& splits = {},
                    const QByteArray& trailerExtra = {}) {
    // The two header lines take 15 bytes, so object 1 starts at offset 15. Rows that edit the
    // header have to keep its length, or the offsets in the table would no longer fit.
    QByteArray bytes = "%PDF-1.5\n%\xB5\xED\xAE\xFB\n";
    QList<qsizetype> offsets;
    for (qsizetype k = 0; k < objects.size(); ++k) {
        // Taken before the object is appended, so the offset is that of the first digit of its
        // number. The list counts from 0 and the objects from 1: offsets[k] belongs to object k +
        // 1.
        offsets.append(bytes.size());
        bytes += QByteArray::number(k + 1) + " 0 obj\n" + objects[k] + "\nendobj\n";
    }
    const qsizetype table = bytes.size();
    bytes += "xref\n";
    // Object 0 counts too, so five objects give a /Size of 6 and, without splits, one subsection
    // headed "0 6".
    const int size = int(objects.size()) + 1;
    // Each round writes one subsection for the numbers from `first` up to but not including `end`.
    // Six objects with a split at 4 give "0 4" and then "4 3". A split at 0, or at `size` or
    // above, changes nothing.
    for (int first = 0; first < size;) {
        int end = first + 1;
        while (end < size && !splits.contains(end))
            ++end;
        bytes += QByteArray::number(first) + ' ' + QByteArray::number(end - first) + '\n';
        for (int n = first; n < end; ++n) {
            // Both forms are 20 bytes long: ten digits, a space, five digits, a space, the letter,
            // a space and the newline. Object 0 is the free entry and has no offset in the list.
            bytes +=
                n == 0 ? QByteArray("0000000000 65535 f \n")
                       : QByteArray::number(offsets[n - 1]).rightJustified(10, '0') + " 00000 n \n";
        }
        first = end;
    }
    // /Root is fixed at object 1, so the first of `objects` has to be the catalog for the part to
    // be valid. `trailerExtra` goes inside the dictionary and must bring its own leading space.
    bytes += "trailer\n<< /Size " + QByteArray::number(size) + " /Root 1 0 R" + trailerExtra +
             " >>\nstartxref\n" + QByteArray::number(table) + "\n%%EOF\n";
    return bytes;
}

// Looks at every value of the part: each object read whole, every container walked, every
// reference checked to name an object of the table.
void walk(const PartReader& part, const PartValue& value) {
    // A reference is looked up but not followed, so the recursion ends even though a page's
    // /Parent and its parent's /Kids name each other. Objects get their turn through the loop in
    // readAll instead.
    if (value.kind == PartValue::Array) {
        for (const PartValue& item : part.items(value))
            walk(part, item);
    } else if (value.kind == PartValue::Dictionary) {
        for (const PartEntry& entry : part.entries(value))
            walk(part, entry.second);
    } else if (value.kind == PartValue::Reference) {
        // The result is dropped on purpose: the call is made for the exception due when the table
        // has no such object or the generation differs.
        part.target(value);
    }
}

// Puts a whole part through the reader and returns how many objects are in use. The malformed-part
// tests call this rather than the constructor alone, so a fault counts as caught whether it shows
// up in the table, the trailer or only when an object is read.
int readAll(QByteArrayView bytes) {
    const PartReader part(bytes);
    walk(part, part.trailer());
    // Called for its check alone. A /Root that names an existing object which is no catalog, such
    // as 5 0 R with the value 18, passes the walk over the trailer, since that only asks whether
    // the object exists.
    part.root();
    int objects = 0;
    for (int n = 1; n < part.size(); ++n) {
        if (part.has(n)) {
            walk(part, part.read(n).value);
            ++objects;
        }
    }
    return objects;
}

// The place in the list is the object's number: 1 the catalog, 2 the page tree, 3 the page, 4 its
// contents, 5 the length of those contents. The 18 in object 5 is the exact byte count of the
// stream data in object 4, so a change to one needs a change to the other.
QList<QByteArray> validObjects() {
    return {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page % 1\n   /Parent 2 0 R /Contents 4 0 R /MediaBox [0 0 595.28 841.89] >>",
        "<< /Length 5 0 R >>\nstream\nq 1 0 0 1 0 0 cm Q\nendstream",
        "18",
    };
}

// Uses each value's source text, undecoded. Latin-1 turns every byte into one character, so no
// byte is lost in the comparison.
QString joined(const std::vector<PartValue>& values) {
    QStringList texts;
    for (const PartValue& v : values)
        texts.append(QString::fromLatin1(v.text));
    return texts.join(QLatin1Char('|'));
}

} // namespace

// Qt Test runs each slot once for every row of the slot with the same name and "_data", so a new
// case is usually just a new row. The tests go from single values through containers and tables to
// whole parts, then to a part drawn by the renderer and to the final pass that joins parts.
class TestPartReader : public QObject {
    Q_OBJECT

private slots:
    // The text column holds the exact slice of the input that makes up the value: whitespace and
    // comments around it are gone, while everything inside it, escapes included, stays as written.
    void tokens_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("text");
        // The kind goes in as an int because the column is declared as one; QFETCH needs the
        // declared type and the fetched type to match.
        const auto row = [](const char* name, const QByteArray& in, PartValue::Kind kind,
                            const QByteArray& text) {
            QTest::newRow(name) << in << int(kind) << text;
        };
        row("null", "null", PartValue::Null, "null");
        row("true", "true", PartValue::Boolean, "true");
        row("false", " false ", PartValue::Boolean, "false");
        row("integer", "42", PartValue::Integer, "42");
        row("negative integer", "-17", PartValue::Integer, "-17");
        row("signed integer", "+3", PartValue::Integer, "+3");
        row("real without a leading digit", ".5", PartValue::Real, ".5");
        row("real without digits after the point", "-3.", PartValue::Real, "-3.");
        row("negative real under one", "-.002", PartValue::Real, "-.002");
        row("real", "595.275591", PartValue::Real, "595.275591");
        row("name", "/Type", PartValue::Name, "/Type");
        // The text keeps #20 undecoded. Decoding matters only when names are compared, as
        // referenceNumbers and the key order in containers_data show.
        row("name with #xx", "/A#20B", PartValue::Name, "/A#20B");
        row("empty name", "/ ", PartValue::Name, "/");
        row("name ended by a delimiter", "/Page%1", PartValue::Name, "/Page");
        row("literal string", "(plain)", PartValue::String, "(plain)");
        row("empty string", "()", PartValue::String, "()");
        row("nested parentheses", "(a (b (c)) d)", PartValue::String, "(a (b (c)) d)");
        row("escaped parenthesis", "(a \\) b)", PartValue::String, "(a \\) b)");
        row("escaped backslash", "(a\\\\)", PartValue::String, "(a\\\\)");
        row("octal escape", "(\\101\\0)", PartValue::String, "(\\101\\0)");
        // Inside a string a percent sign opens no comment, and the line break is kept byte for
        // byte rather than turned into a single newline.
        row("string across lines", "(a\r\nb%c)", PartValue::String, "(a\r\nb%c)");
        row("hex string", "<48656C6c6F>", PartValue::HexString, "<48656C6c6F>");
        row("hex string with whitespace", "<48 65\n6>", PartValue::HexString, "<48 65\n6>");
        row("empty hex string", "<>", PartValue::HexString, "<>");
        row("array", "[1 2 3]", PartValue::Array, "[1 2 3]");
        row("empty array", "[]", PartValue::Array, "[]");
        row("dictionary", "<</A 1>>", PartValue::Dictionary, "<</A 1>>");
        row("empty dictionary", "<< >>", PartValue::Dictionary, "<< >>");
        row("reference", "12 0 R", PartValue::Reference, "12 0 R");
        row("reference with a generation", "12 3 R", PartValue::Reference, "12 3 R");
        // A reference is three tokens, and a comment may stand between them. The value's text runs
        // from the first digit to the R, so it takes in the comment.
        row("reference across a comment", "5 %c\n0 R", PartValue::Reference, "5 %c\n0 R");
        row("comments around", "% one\n 42 % two", PartValue::Integer, "42");
        // The length of 9 has to be given: without it the QByteArray would end at the first zero
        // byte, four bytes in, and the 7 would never reach the parser.
        row("every whitespace", QByteArray("\t\r\n\f\0 7 \0", 9), PartValue::Integer, "7");
    }
    void tokens() {
        QFETCH(QByteArray, input);
        QFETCH(int, kind);
        QFETCH(QByteArray, text);
        const PartValue value = PartReader::parseValue(input);
        QCOMPARE(int(value.kind), kind);
        QCOMPARE(value.text.toByteArray(), text);
    }

    void referenceNumbers() {
        const PartValue value = PartReader::parseValue("123 7 R");
        QCOMPARE(value.number, 123);
        QCOMPARE(value.generation, 7);
        // #42 is the byte for B, so the name is equal to /AB although its text differs. The next
        // check shows that the kind counts as well: a string holding the same characters is no
        // name.
        QVERIFY(PartReader::parseValue("/A#42").isName("/AB"));
        QVERIFY(!PartReader::parseValue("(/AB)").isName("/AB"));
    }

    void containers_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("expected"); // items, or entries as key=value, in order
        QTest::newRow("numbers") << QByteArray("[1 2 3]") << "1|2|3";
        // A number may be the start of a reference, which only the two tokens after it can tell.
        // "1 2 0" does not end in R, so 1 stands alone, and "2 0 R" is then taken as one item.
        QTest::newRow("references among numbers") << QByteArray("[1 2 0 R 3]") << "1|2 0 R|3";
        QTest::newRow("no whitespace") << QByteArray("[/A/B(c)<d0>[1[2]]<</K 1>>true]")
                                       << "/A|/B|(c)|<d0>|[1[2]]|<</K 1>>|true";
        QTest::newRow("comments inside") << QByteArray("[ % c ]\n 1 % d\n ]") << "1";
        // Entries come back sorted by key, not in the order of the input, so the expected texts
        // here must be written in sorted order.
        QTest::newRow("entries by key") << QByteArray("<< /B 2 /A 1 >>") << "/A=1|/B=2";
        QTest::newRow("comment after a name")
            << QByteArray("<< /Type /Page % 1\n   /Parent 3 0 R >>") << "/Parent=3 0 R|/Type=/Page";
        QTest::newRow("a key twice keeps the last")
            << QByteArray("<< /x16 16 0 R /x16 17 0 R >>") << "/x16=17 0 R";
        // The order follows the decoded keys: /A#42 counts as /AB and falls between /AA and /AC.
        // By its raw bytes it would come first, as # sorts before A. The key itself is still
        // returned as spelled in the input.
        QTest::newRow("keys decoded to order")
            << QByteArray("<< /AC 3 /A#42 1 /AA 2 >>") << "/AA=2|/A#42=1|/AC=3";
        QTest::newRow("nested values")
            << QByteArray("<</A<</B[1 2]>>/C(>>)>>") << "/A=<</B[1 2]>>|/C=(>>)";
    }
    void containers() {
        QFETCH(QByteArray, input);
        QFETCH(QString, expected);
        // items() and entries() are members of a reader, so a valid part is needed to have one.
        // The value being split comes from `input` and has nothing to do with that part.
        const QByteArray part = makePart(validObjects());
        const PartReader reader(part);
        const PartValue value = PartReader::parseValue(input);
        if (value.kind == PartValue::Array) {
            QCOMPARE(joined(reader.items(value)), expected);
            return;
        }
        QStringList entries;
        for (const auto& [key, item] : reader.entries(value))
            entries.append(QString::fromLatin1(key) + '=' + QString::fromLatin1(item.text));
        QCOMPARE(entries.join(QLatin1Char('|')), expected);
    }

    void tables_data() {
        QTest::addColumn<QList<int>>("splits");
        QTest::newRow("one subsection") << QList<int>{};
        // Every number from 1 to 6 opens a subsection, so the seven entries, object 0 included,
        // stand in seven subsections of one entry.
        QTest::newRow("a subsection each") << QList<int>{1, 2, 3, 4, 5, 6};
        QTest::newRow("two subsections") << QList<int>{4};
    }
    void tables() {
        QFETCH(QList<int>, splits);
        QList<QByteArray> objects = validObjects();
        // Data that holds the keywords and delimiters a reader could stop at.
        objects.append("<< /Length 22 >>\nstream\r\n) endstream\n>> endobj\nendstream");
        // Seven entries in all: object 0, the five valid objects, and object 6 with the awkward
        // data. /Info is a direct dictionary, so get() is also tried on a value that is no
        // reference.
        const QByteArray part = makePart(objects, splits, " /Info << /Title (t) >>");
        const PartReader reader(part);
        QCOMPARE(reader.version(), QByteArray("1.5"));
        QCOMPARE(reader.size(), 7);
        // Object 0 is in the table but free, and 7 is the first number past the end; both count as
        // absent.
        QVERIFY(!reader.has(0));
        QVERIFY(!reader.has(7));
        QCOMPARE(readAll(part), 6);
        QVERIFY(reader.get(reader.root(), "/Type").isName("/Catalog"));
        // get() follows a reference to the object's value, while find() returns the entry as
        // written. The same /Pages therefore gives a dictionary here and a Reference from find()
        // below. A missing key gives Null rather than an exception.
        const PartValue pages = reader.get(reader.root(), "/Pages");
        QCOMPARE(reader.get(pages, "/Count").text.toByteArray(), QByteArray("1"));
        QCOMPARE(reader.find(pages, "/Kids").text.toByteArray(), QByteArray("[3 0 R]"));
        QCOMPARE(int(reader.find(reader.root(), "/Pages").kind), int(PartValue::Reference));
        QCOMPARE(int(reader.get(pages, "/Missing").kind), int(PartValue::Null));
        // The length of this stream is 5 0 R, so the reader has to fetch object 5 and its 18
        // before it knows where the data ends. The newline before endstream is not among the 18
        // bytes and stays out of the data.
        const PartObject indirect = reader.read(4);
        QVERIFY(indirect.stream);
        QCOMPARE(indirect.data.toByteArray(), QByteArray("q 1 0 0 1 0 0 cm Q"));
        const PartObject direct = reader.read(6);
        QVERIFY(direct.stream);
        // The data is cut by its length of 22, not by searching for the keyword, which already
        // occurs two bytes in. The final newline is the 22nd byte and so belongs to the data. The
        // line break after "stream" is a CR and LF here, and neither byte may leak into the data.
        QCOMPARE(direct.data.toByteArray(), QByteArray(") endstream\n>> endobj\n"));
        QVERIFY(!reader.read(5).stream);
        QCOMPARE(reader.object(5).text.toByteArray(), QByteArray("18"));
        QCOMPARE(reader.get(reader.trailer(), "/Info").kind, PartValue::Dictionary);
    }

    void malformedValues_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::newRow("nothing") << QByteArray("  % only a comment");
        QTest::newRow("string not closed") << QByteArray("(abc");
        // The inner pair closes, which brings the depth back to one and not to zero, so the string
        // is still open when the input ends.
        QTest::newRow("nested string not closed") << QByteArray("((a)");
        // The input ends in a single backslash: the byte it should escape lies past the end and
        // must not be read.
        QTest::newRow("escape at the end") << QByteArray("(a\\");
        QTest::newRow("hex string not closed") << QByteArray("<41");
        QTest::newRow("hex string with a stray byte") << QByteArray("<4g>");
        QTest::newRow("broken #xx") << QByteArray("/A#4");
        QTest::newRow("#xx not hex") << QByteArray("/A#zz");
        QTest::newRow("array not closed") << QByteArray("[1 2");
        QTest::newRow("dictionary not closed") << QByteArray("<< /A 1");
        QTest::newRow("dictionary half closed") << QByteArray("<< /A 1 >");
        QTest::newRow("key without value") << QByteArray("<< /A >>");
        QTest::newRow("key that is no name") << QByteArray("<< 1 2 >>");
        QTest::newRow("stray closing bracket") << QByteArray("]");
        QTest::newRow("stray closing parenthesis") << QByteArray(")");
        QTest::newRow("brace") << QByteArray("{1}");
        QTest::newRow("unknown keyword") << QByteArray("foo");
        QTest::newRow("two signs") << QByteArray("--5");
        QTest::newRow("two points") << QByteArray("1.2.3");
        QTest::newRow("sign alone") << QByteArray("-");
        // parseValue takes exactly one value. Only whitespace and comments may follow it, so a
        // second number is an error and not ignored.
        QTest::newRow("more after the value") << QByteArray("1 2");
        // 99999999999 does not fit a 32-bit int. The row below has a generation above 65535, the
        // largest that PDF allows.
        QTest::newRow("reference too large") << QByteArray("99999999999 0 R");
        QTest::newRow("generation too large") << QByteArray("1 999999 R");
        // The brackets balance, so only the depth is wrong. A parser that went down level by level
        // without a limit could use up the stack here, which is a crash and not an exception.
        QTest::newRow("deep arrays") << QByteArray(100000, '[') + QByteArray(100000, ']');
        QByteArray dictionaries;
        // Each round opens one dictionary as the value of the key before it. The 100000 closing
        // signs match the 50000 openings, so again nothing but the depth is at fault.
        for (int k = 0; k < 50000; ++k)
            dictionaries += "<</A";
        QTest::newRow("deep dictionaries") << dictionaries + " 1" + QByteArray(100000, '>');
        // One level above the limit. Together with nestingWithinTheLimit, which uses exactly
        // kMaxPartNesting levels, this pins the limit from both sides.
        QTest::newRow("just deeper than allowed")
            << QByteArray(kMaxPartNesting + 1, '[') + QByteArray(kMaxPartNesting + 1, ']');
    }
    void malformedValues() {
        QFETCH(QByteArray, input);
        // Only std::runtime_error and types derived from it pass. Another exception, such as
        // std::bad_alloc from an oversized allocation, fails the test.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, PartReader::parseValue(input));
    }

    void nestingWithinTheLimit() {
        const QByteArray input =
            QByteArray(kMaxPartNesting, '[') + QByteArray(kMaxPartNesting, ']');
        QCOMPARE(PartReader::parseValue(input).text.size(), input.size());
    }

    void everyPrefixOfAValueThrows() {
        // One value with an array, a reference, an escaped parenthesis, a hex string, a #xx name
        // and a nested dictionary, so the cuts fall inside many kinds of token. The outer
        // dictionary closes only with the last byte, which is why every shorter prefix, the empty
        // one included, has to throw.
        const QByteArray value = "<< /A [1 2 0 R (x\\)) <ab> /N#20] /B << /C -.5 >> >>";
        QCOMPARE(PartReader::parseValue(value).text.size(), value.size());
        for (qsizetype n = 0; n < value.size(); ++n)
            QVERIFY_THROWS_EXCEPTION(std::runtime_error, PartReader::parseValue(value.first(n)));
    }

    // Only declared here; the definition stands below the class, after addTableRows, which it
    // calls.
    void malformedParts_data();
    void malformedParts() {
        QFETCH(QByteArray, part);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, readAll(part));
    }

    // Whatever the cut, short of the closing %%EOF: an exception.
    void everyPrefixOfAPartThrows() {
        const QByteArray part = makePart(validObjects(), {3});
        QCOMPARE(readAll(part), 5);
        // The loop stays below `end`, so the longest prefix tried ends in "%%EO". The newline
        // after the marker is left out of the count because a part cut just before it still has
        // its whole closing marker.
        const qsizetype end = part.lastIndexOf("%%EOF") + 5;
        for (qsizetype n = 0; n < end; ++n)
            QVERIFY_THROWS_EXCEPTION(std::runtime_error, readAll(QByteArrayView(part).first(n)));
    }

    // A part as cairo draws it: every object readable, the pages as drawn, the placeholder found.
    void drawnPartReadsWhole() {
        DocumentModel doc;
        doc.SectionTitles = {"One", "Two"};
        doc.SectionItems = {{DocumentItem{ikText, "text", 0}, DocumentItem{ikPicture, "p", 0}},
                            {DocumentItem{ikHeader, "head", 0}}};
        doc.Pictures = {Picture::fromJpeg(test::makeJpeg(40, 30))};
        // Runs parallel to Pictures: entry k tells whether slot k is in use, so the two lists need
        // the same length.
        doc.PictureInUse = {true};
        EmbeddablePictures embeddable(doc);
        QByteArray bytes;
        // The plan covers the sections from 0 up to but not including 2, together with the
        // contents. The output arrives in pieces, which the callback gathers into `bytes`; nothing
        // may be read from there before the result is known to be ok.
        const RenderResult result =
            renderPart(doc, QStringLiteral("Заголовок"), PartPlan{0, 2, true}, embeddable,
                       [&bytes](QByteArrayView piece) {
                           bytes += piece;
                           return true;
                       });
        QVERIFY(result.ok);
        QVERIFY(readAll(bytes) > 0);
        const PartReader part(bytes);
        const PartValue pages = part.get(part.root(), "/Pages");
        QCOMPARE(part.get(pages, "/Count").text.toInt(), result.pages);
        // The number of /Kids equals the number of pages, so the drawn page tree is expected to be
        // flat, with every page directly under the root.
        QCOMPARE(int(part.items(part.get(pages, "/Kids")).size()), result.pages);
        QList<int> found;
        for (int n = 1; n < part.size(); ++n) {
            if (!part.has(n))
                continue;
            const PartObject object = part.read(n);
            // An image without /Subtype is no special case: get() returns Null for it, and Null is
            // not the name /Image.
            if (object.stream && part.get(object.value, "/Subtype").isName("/Image"))
                found.append(placeholderSlot(object.data));
        }
        // Exactly one image, standing for slot 0 of Pictures. A placeholder stored twice or one
        // carrying another slot would change the list.
        QCOMPARE(found, QList<int>{0});
    }

    // A page tree that meets a node twice fails the final pass rather than walking it again,
    // which for a node listing itself twice would never end.
    void pageTreeMeetingANodeTwiceFails_data() {
        QTest::addColumn<QList<QByteArray>>("objects"); // 1 the catalog, 2 the tree's root
        QTest::addColumn<int>("pages");
        const QByteArray page = "<< /Type /Page /MediaBox [0 0 10 10] >>";
        // In each row `pages` equals the /Count of the tree's root, so the page total gives no
        // reason of its own to fail and the repeated node is what remains.
        QTest::newRow("a node listing itself")
            << QList<QByteArray>{"<< /Type /Catalog /Pages 2 0 R >>",
                                 "<< /Type /Pages /Kids [2 0 R 2 0 R] /Count 2 >>"}
            << 2;
        QTest::newRow("two nodes listing each other")
            << QList<QByteArray>{"<< /Type /Catalog /Pages 2 0 R >>",
                                 "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                 "<< /Type /Pages /Kids [2 0 R 2 0 R] /Count 1 >>"}
            << 1;
        // There is no loop in this tree, only one leaf reached by two entries, and that has to
        // fail too.
        QTest::newRow("a page listed twice")
            << QList<QByteArray>{"<< /Type /Catalog /Pages 2 0 R >>",
                                 "<< /Type /Pages /Kids [3 0 R 3 0 R] /Count 2 >>", page}
            << 2;
    }
    void pageTreeMeetingANodeTwiceFails() {
        QFETCH(QList<QByteArray>, objects);
        QFETCH(int, pages);
        // makePart always writes version 1.5, so the header is changed to kPdfVersion afterwards.
        // The new version must be as long as the old one, because the offsets in the table are
        // already fixed.
        QList<QByteArray> parts{
            makePart(objects).replace("%PDF-1.5", QByteArray("%PDF-") + kPdfVersion)};
        // Accepts and drops all output, so a failure cannot come from writing.
        const SinkFn sink = [](QByteArrayView) { return true; };
        PdfOutput out(sink);
        const DocumentModel doc;
        pdf::Pictures pictures(doc, out);
        startPdf(out);
        QString error;
        QVERIFY(!finishPdf(
            parts, pages, {}, {}, out, pictures, [] { return true; }, &error));
        // The message is compared because a false result alone could have another cause.
        QCOMPARE(error, QStringLiteral("a drawn part's page tree meets a node twice"));
    }
};

namespace {

// Parts whose header, table or trailer is broken.
void addTableRows(const QList<QByteArray>& objects) {
    // Each row spoils one spot of a valid part. Edits to the header keep its length and all others
    // lie at or behind the start of the table, so the objects and the table stay where the offsets
    // say and only the intended fault is left.
    const QByteArray good = makePart(objects);
    // The newline in front keeps the search from matching the end of "startxref"; adding 1 steps
    // over it to the x.
    const qsizetype table = good.lastIndexOf("\nxref\n") + 1;
    // A `from` that does not occur leaves the part valid. The row then fails because nothing
    // throws, so an edit that no longer matches makePart's output does not go unnoticed.
    const auto replaced = [&good](const QByteArray& from, const QByteArray& to) {
        QByteArray bytes = good;
        return bytes.replace(from, to);
    };
    // Gives an object's offset in the ten digits the table uses, so that a row can find or forge
    // an entry. The newline in the search makes sure that the whole number matches, not the tail
    // of a longer one.
    const auto offsetOf = [&good](int number) {
        return QByteArray::number(good.indexOf("\n" + QByteArray::number(number) + " 0 obj") + 1)
            .rightJustified(10, '0');
    };
    QTest::newRow("no header") << QByteArray(good).replace("%PDF-1.5", "%XYZ-1.5");
    QTest::newRow("no version") << QByteArray(good).replace("%PDF-1.5", "%PDF-15 ");
    QTest::newRow("no startxref") << replaced("startxref", "startxrex");
    QTest::newRow("no %%EOF") << replaced("%%EOF", "%%EOX");
    // Offset 40 falls inside the dictionary of object 1, which runs from byte 23 to byte 55, so no
    // table starts there.
    QTest::newRow("startxref into an object")
        << replaced("startxref\n" + QByteArray::number(table), "startxref\n40");
    QTest::newRow("startxref past the end")
        << replaced("startxref\n" + QByteArray::number(table), "startxref\n99999999");
    QTest::newRow("subsection longer than the table") << replaced("xref\n0 6", "xref\n0 7");
    // The count must be refused as malformed; a failed attempt to allocate room for it would throw
    // the wrong type and fail the row.
    QTest::newRow("subsection of huge count") << replaced("xref\n0 6", "xref\n0 999999999");
    QTest::newRow("subsection far off") << replaced("xref\n0 6", "xref\n2000000000 6");
    QTest::newRow("entry past the end") << replaced(offsetOf(3) + " 00000 n", "0099999999 00000 n");
    // The offset is in range and an object does start there, but it is object 2. Only comparing
    // the number found there with the entry's own reveals the fault.
    QTest::newRow("entry at the wrong object")
        << replaced(offsetOf(3) + " 00000 n", offsetOf(2) + " 00000 n");
    QTest::newRow("entry with a wrong generation")
        << replaced(offsetOf(3) + " 00000 n", offsetOf(3) + " 00001 n");
    QTest::newRow("entry broken") << replaced(offsetOf(3) + " 00000 n", offsetOf(3) + " 0000x n");
    QTest::newRow("entry of another kind")
        << replaced(offsetOf(3) + " 00000 n", offsetOf(3) + " 00000 x");
    // Adds a subsection "2 1" that repeats the entry of object 2 with the same offset. Even a
    // repeat that agrees with the first entry has to be refused.
    QTest::newRow("object named twice")
        << replaced("trailer\n", "2 1\n" + offsetOf(2) + " 00000 n \ntrailer\n");
}

} // namespace

void TestPartReader::malformedParts_data() {
    // The column has to exist before any row is added, and addTableRows adds its rows to this same
    // table.
    QTest::addColumn<QByteArray>("part");
    const QList<QByteArray> objects = validObjects();
    addTableRows(objects);
    QByteArray good = makePart(objects);
    const auto replaced = [&good](const QByteArray& from, const QByteArray& to) {
        QByteArray bytes = good;
        return bytes.replace(from, to);
    };
    // Builds the part anew around the changed body, so the table fits and the object itself is the
    // only thing wrong. `number` counts from 1, as in the part.
    const auto withObject = [&objects](int number, const QByteArray& body) {
        QList<QByteArray> changed = objects;
        changed[number - 1] = body;
        return makePart(changed);
    };
    QTest::newRow("no trailer") << replaced("trailer", "trailex");
    // /Prev points to an older table, as in a file with updates appended. The reader takes parts
    // with a single table only.
    QTest::newRow("updated part") << makePart(objects, {}, " /Prev 10");
    QTest::newRow("no catalog") << replaced("/Root 1 0 R", "/Root 5 0 R");
    QTest::newRow("reference to a missing object") << withObject(2, "<< /Kids [9 0 R] >>");
    // Object 3 exists, but with generation 0, so finding the number in the table is not enough.
    QTest::newRow("reference of a wrong generation") << withObject(2, "<< /Kids [3 1 R] >>");
    QTest::newRow("length past the end")
        << withObject(4, "<< /Length 999 >>\nstream\nab\nendstream");
    // After one byte of data the reader meets "b" where endstream has to stand.
    QTest::newRow("length short of the data")
        << withObject(4, "<< /Length 1 >>\nstream\nab\nendstream");
    QTest::newRow("negative length") << withObject(4, "<< /Length -1 >>\nstream\nab\nendstream");
    QTest::newRow("no length") << withObject(4, "<< >>\nstream\nab\nendstream");
    QTest::newRow("length that is a name")
        << withObject(4, "<< /Length /L >>\nstream\nab\nendstream");
    // The length of object 4 is object 4 itself. Looking it up must end in an exception rather
    // than in reading the same stream over and over.
    QTest::newRow("length in a stream")
        << withObject(4, "<< /Length 4 0 R >>\nstream\nab\nendstream");
    QTest::newRow("data on the keyword's line")
        << withObject(4, "<< /Length 2 >>\nstream ab\nendstream");
    QTest::newRow("stream of no dictionary") << withObject(4, "[1]\nstream\nab\nendstream");
    // Object 5 is also the length of the stream in object 4, so this fault, like the others put
    // into object 5, can already surface while object 4 is being read.
    QTest::newRow("object not ended") << withObject(5, "18 19");
    QTest::newRow("string not closed") << withObject(5, "(18");
    QTest::newRow("dictionary not closed") << withObject(2, "<< /Kids [3 0 R]");
    QTest::newRow("array not closed") << withObject(2, "<< /Kids [3 0 R >>");
    QTest::newRow("too deep") << withObject(5, QByteArray(5000, '[') + QByteArray(5000, ']'));
}

// Starts the tests with a QCoreApplication, so no display is needed. The moc output is included
// below because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestPartReader)
#include "tst_partreader.moc"
