/*
 * Finds the objects of an in-memory PDF through its cross-reference table and hands out their
 * values as spans of its bytes. The constructor starts from the end: the last startxref gives the
 * table's offset, and readTable() fills entries_ and then reads the trailer. Lookups go through
 * body(), which checks an object's number and generation, then locate(), which parses its value;
 * read() adds a stream's data. Parsed values are not cached: find(), entries() and items() run a
 * new PartLexer over the container's text at each call.
 */
#include "pdf/partreader.h"

#include "pdf/partlexer.h"

#include <algorithm>
#include <limits>

namespace qorlith::pdf {

namespace {

// A cross-reference entry's bytes: "oooooooooo ggggg n" and two bytes of end of line.
constexpr qsizetype kEntrySize = 20;

// The caller makes sure that `count` bytes are there; nothing is checked against the size here.
bool digitsAt(QByteArrayView bytes, qsizetype at, qsizetype count) {
    for (qsizetype k = at; k < at + count; ++k) {
        if (bytes[k] < '0' || bytes[k] > '9')
            return false;
    }
    return true;
}

// A space counts too, because an entry may end in a space and a single CR or LF as well as in CR
// LF.
bool isLineEnd(char c) {
    return c == ' ' || c == '\r' || c == '\n';
}

QByteArray headerVersion(QByteArrayView bytes) {
    if (!bytes.startsWith("%PDF-"))
        partError("its header is missing");
    qsizetype end = 5;
    while (end < bytes.size() && ((bytes[end] >= '0' && bytes[end] <= '9') || bytes[end] == '.'))
        ++end;
    const QByteArrayView version = bytes.sliced(5, end - 5);
    const qsizetype point = version.indexOf('.');
    // One point with digits on both sides: "1.5" passes, while "1.", ".5" and "1.5.2" are refused.
    if (point <= 0 || point + 1 >= version.size() || version.lastIndexOf('.') != point)
        partError("its header names no version");
    return version.toByteArray();
}

} // namespace

PartReader::PartReader(QByteArrayView bytes) : bytes_(bytes), version_(headerVersion(bytes)) {
    const qsizetype mark = bytes.lastIndexOf(QByteArrayView("startxref"));
    if (mark < 0)
        partError("it has no startxref");
    PartLexer lexer(bytes, mark + 9);
    lexer.skipSpace(false);
    const qint64 table = lexer.unsignedNumber(bytes.size() - 1);
    // Comments must not be skipped here: %%EOF is itself one to the lexer and would be gone before
    // the test.
    lexer.skipSpace(false);
    if (!lexer.startsWith("%%EOF"))
        partError("it does not end with %%EOF");
    readTable(table);
}

void PartReader::readTable(qsizetype at) {
    PartLexer lexer(bytes_, at);
    // Tested before expect(), which would skip whitespace and comments first: the offset has to
    // hit the keyword exactly.
    if (!lexer.startsWith("xref"))
        partError("startxref points to no cross-reference table");
    lexer.expect("xref");
    for (;;) {
        lexer.skipSpace(false);
        if (lexer.startsWith("trailer"))
            break;
        const qint64 first = lexer.unsignedNumber(bytes_.size());
        const qint64 count = lexer.unsignedNumber(bytes_.size());
        lexer.skipSpace(false);
        qsizetype entries = lexer.at();
        readSubsection(entries, first, count);
        // The entries are read by their fixed width, not by the lexer, so a new one takes over
        // where readSubsection() left `entries`.
        lexer = PartLexer(bytes_, entries);
    }
    lexer.expect("trailer");
    trailer_ = lexer.value(0);
    if (trailer_.kind != PartValue::Dictionary)
        partError("its trailer is no dictionary");
    // Looked up only now, since get() may follow a reference and needs the filled table for it.
    if (get(trailer_, "/Prev").kind != PartValue::Null)
        partError("it has been updated, which a drawn part never is");
}

void PartReader::readSubsection(qsizetype& at, qint64 first, qint64 count) {
    // Checked before the resize, so a false count cannot ask for more entries than the part has
    // bytes. With 1000 bytes and the entries starting at 300, at most 35 fit. Both numbers are at
    // most the part's size, so their sum cannot overflow.
    if (first + count > bytes_.size() || count > (bytes_.size() - at) / kEntrySize)
        partError("a cross-reference subsection runs past the end");
    // Subsections may come in any order, so the table only grows; numbers between them keep offset
    // -1 and count as absent.
    if (std::size_t(first + count) > entries_.size())
        entries_.resize(std::size_t(first + count));
    for (qint64 k = 0; k < count; ++k, at += kEntrySize) {
        const QByteArrayView line = bytes_.sliced(at, kEntrySize);
        if (!digitsAt(line, 0, 10) || line[10] != ' ' || !digitsAt(line, 11, 5) ||
            line[16] != ' ' || (line[17] != 'n' && line[17] != 'f') || !isLineEnd(line[18]) ||
            !isLineEnd(line[19]))
            partError("a cross-reference entry is broken");
        const qint64 number = first + k;
        // Object 0 and free entries keep offset -1, which has() reports as not there.
        if (number == 0 || line[17] == 'f')
            continue;
        Entry& entry = entries_[std::size_t(number)];
        if (entry.offset >= 0)
            partError("the cross-reference table names an object twice");
        entry.offset = digitsValue(line.first(10));
        entry.generation = int(digitsValue(line.sliced(11, 5)));
        if (entry.offset >= bytes_.size() || entry.generation > 65535)
            partError("a cross-reference entry points past the end");
    }
}

PartValue PartReader::root() const {
    const PartValue root = get(trailer_, "/Root");
    if (root.kind != PartValue::Dictionary)
        partError("its trailer names no catalog");
    return root;
}

bool PartReader::has(int number) const {
    return number > 0 && std::size_t(number) < entries_.size() &&
           entries_[std::size_t(number)].offset >= 0;
}

PartLexer PartReader::body(int number) const {
    if (!has(number))
        partError("it refers to an object it lacks");
    const Entry& entry = entries_[std::size_t(number)];
    PartLexer lexer(bytes_, entry.offset);
    // The number is read before the generation, as || works from left to right; both must agree
    // with the table, or the offset leads to the wrong place.
    if (lexer.unsignedNumber(std::numeric_limits<int>::max()) != number ||
        lexer.unsignedNumber(65535) != entry.generation)
        partError("an object is not where the cross-reference table says");
    lexer.expect("obj");
    return lexer;
}

PartReader::Located PartReader::locate(int number) const {
    PartLexer lexer = body(number);
    Located located{lexer.value(0), -1};
    // What follows the value decides: "stream" after a dictionary or "endobj"; all else is an
    // error.
    const QByteArrayView end = lexer.keyword();
    if (end == "stream" && located.value.kind == PartValue::Dictionary) {
        // The line end after "stream" is not part of the data. Just one is skipped, since further
        // such bytes belong to the data; a lone CR is refused.
        if (lexer.startsWith("\r\n"))
            lexer.skip(2);
        else if (lexer.startsWith("\n"))
            lexer.skip(1);
        else
            partError("a stream's data does not start on a line of its own");
        located.streamStart = lexer.at();
    } else if (end != "endobj") {
        partError("an object does not end with endobj");
    }
    return located;
}

PartValue PartReader::object(int number) const {
    return locate(number).value;
}

PartObject PartReader::read(int number) const {
    const Located located = locate(number);
    if (located.streamStart < 0)
        return {located.value, false, {}};
    // The length may be a reference. get() goes through object() and not read(), so a /Length
    // naming its own stream yields a dictionary and fails the test below instead of recursing
    // without end.
    const PartValue length = get(located.value, "/Length");
    if (length.kind != PartValue::Integer || length.text.startsWith('-'))
        partError("a stream has no length");
    bool ok = false;
    // The lexer sets no limit on an integer's digits, so the conversion can fail on a long one.
    const qint64 size = length.text.toLongLong(&ok);
    if (!ok || size > bytes_.size() - located.streamStart)
        partError("a stream runs past the end");
    // A wrong length shows here: unless only whitespace or comments lie between, the keyword is
    // not found after the data.
    PartLexer lexer(bytes_, located.streamStart + size);
    lexer.expect("endstream");
    lexer.expect("endobj");
    return {located.value, true, bytes_.sliced(located.streamStart, size)};
}

int PartReader::target(const PartValue& reference) const {
    if (reference.kind != PartValue::Reference)
        partError("a value taken for a reference is none");
    if (!has(reference.number) ||
        entries_[std::size_t(reference.number)].generation != reference.generation)
        partError("it refers to an object it lacks");
    return reference.number;
}

bool PartReader::isNull(const PartValue& value) const {
    if (value.kind != PartValue::Reference)
        return value.kind == PartValue::Null;
    // The first token is enough, so a large object is not parsed just to learn that it is not
    // null.
    PartLexer lexer = body(target(value));
    return lexer.keyword() == "null";
}

PartValue PartReader::resolve(const PartValue& value) const {
    // One step only: should the object hold a reference in turn, that is returned as it is, so
    // references in a circle cannot loop.
    return value.kind == PartValue::Reference ? object(target(value)) : value;
}

std::vector<PartEntry> PartReader::entries(const PartValue& dictionary) const {
    if (dictionary.kind != PartValue::Dictionary)
        partError("a value taken for a dictionary is none");
    std::vector<PartEntry> found;
    // Starts after the "<<". The text was parsed once as a container, so a > where a key should
    // stand can only be the closing ">>".
    PartLexer lexer(dictionary.text, 2);
    bool encoded = false;
    for (lexer.skipSpace(); lexer.peek() != '>'; lexer.skipSpace()) {
        const PartValue key = lexer.value(1);
        // Names are decoded only when some key has a #, which spares the copies otherwise.
        encoded = encoded || key.text.contains('#');
        found.emplace_back(key.text, lexer.value(1));
    }
    if (encoded) {
        // Sorted and compared by the names' bytes as read.
        std::vector<std::pair<QByteArray, PartEntry>> keyed;
        keyed.reserve(found.size());
        for (const PartEntry& entry : found)
            keyed.emplace_back(decodedName(entry.first), entry);
        // The stable sort keeps equal keys in the order written, so the last of each run is the
        // one to keep. From "/AB 1 /A#42 2" only the entry with the value 2 stays, its key still
        // spelled "/A#42".
        std::stable_sort(keyed.begin(), keyed.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        found.clear();
        for (std::size_t k = 0; k < keyed.size(); ++k) {
            if (k + 1 == keyed.size() || keyed[k + 1].first != keyed[k].first)
                found.push_back(keyed[k].second);
        }
        return found;
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const PartEntry& a, const PartEntry& b) { return a.first < b.first; });
    // A key written twice (cairo does so in a page's resources) has its last value.
    std::size_t kept = 0;
    // Compacts in place: `kept` never passes k, so no entry is overwritten before it is read.
    for (std::size_t k = 0; k < found.size(); ++k) {
        if (k + 1 == found.size() || found[k + 1].first != found[k].first)
            found[kept++] = found[k];
    }
    found.resize(kept);
    return found;
}

PartValue PartReader::get(const PartValue& dictionary, QByteArrayView key) const {
    return resolve(find(dictionary, key));
}

PartValue PartReader::find(const PartValue& dictionary, QByteArrayView key) const {
    if (dictionary.kind != PartValue::Dictionary)
        partError("a value taken for a dictionary is none");
    PartValue found; // the last, when the key is written twice
    PartLexer lexer(dictionary.text, 2);
    // Runs to the end even after a match, because a later entry with the same key replaces the
    // earlier one.
    for (lexer.skipSpace(); lexer.peek() != '>'; lexer.skipSpace()) {
        const PartValue name = lexer.value(1);
        const PartValue value = lexer.value(1);
        if (name.isName(key))
            found = value;
    }
    return found;
}

std::vector<PartValue> PartReader::items(const PartValue& array) const {
    if (array.kind != PartValue::Array)
        partError("a value taken for an array is none");
    std::vector<PartValue> found;
    // Starts after the opening bracket; nested arrays are taken whole by value(), so the ] that
    // ends the loop is this array's own.
    PartLexer lexer(array.text, 1);
    for (lexer.skipSpace(); lexer.peek() != ']'; lexer.skipSpace())
        found.push_back(lexer.value(1));
    return found;
}

// The result's text points into `bytes`, which must outlive it. A reference is only parsed, as
// there is no table here to check it against.
PartValue PartReader::parseValue(QByteArrayView bytes) {
    PartLexer lexer(bytes, 0);
    const PartValue value = lexer.value(0);
    lexer.skipSpace();
    if (!lexer.atEnd())
        partError("more follows a value");
    return value;
}

} // namespace qorlith::pdf
