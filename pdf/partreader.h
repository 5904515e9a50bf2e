#pragma once
// Reads one PDF that cairo drew into memory (a part, see pdfrender.h) without building a tree of
// it: the cross-reference table (classic, all its subsections) and the trailer are read at once,
// every other value on demand, each a span of the part's bytes. Anything malformed (cut short, a
// broken table, a reference to an object that is not there, a stream running past the end, too
// deep a nesting) throws std::runtime_error; nothing is read out of bounds.
#include <QByteArray>
#include <QByteArrayView>
#include <utility>
#include <vector>

namespace qorlith::pdf {

class PartLexer;

// One value of a part: its kind and its bytes as written (a container from its opening to its
// closing bracket; a reference "N G R"). Comments are never part of a value's kind.
struct PartValue {
    enum Kind : unsigned char {
        Null,
        Boolean,
        Integer,
        Real,
        Name,
        String,    // (literal)
        HexString, // <hex>
        Array,
        Dictionary,
        Reference,
    };
    Kind kind = Null;
    QByteArrayView text;
    int number = 0, generation = 0; // a reference's

    bool isName(QByteArrayView name) const;
};

// An object of a part: its value (a stream's dictionary) and, for a stream, its raw data.
struct PartObject {
    PartValue value;
    bool stream = false;
    QByteArrayView data;
};

// A dictionary's entry: the key as written (with its slash) and its value.
using PartEntry = std::pair<QByteArrayView, PartValue>;

// How deep arrays and dictionaries may nest in one value.
inline constexpr int kMaxPartNesting = 64;

class PartReader {
public:
    // Reads the header, the cross-reference table and the trailer of `bytes`, which must outlive
    // the reader and every value taken from it.
    explicit PartReader(QByteArrayView bytes);

    // The header's version, such as "1.5".
    QByteArray version() const { return version_; }
    PartValue trailer() const { return trailer_; }
    // The trailer's /Root, a dictionary.
    PartValue root() const;
    // One more than the highest object number the table names.
    int size() const { return int(entries_.size()); }
    // Whether the table names object `number` as in use.
    bool has(int number) const;

    // Object `number`'s value (for a stream, its dictionary).
    PartValue object(int number) const;
    // Object `number` whole: a stream's data found by its /Length (direct, or in an object of
    // its own) and checked to end with endstream.
    PartObject read(int number) const;

    // The object a reference names, checked to be in the table with its generation.
    int target(const PartValue& reference) const;
    // Whether the value is null, or a reference to a null object.
    bool isNull(const PartValue& value) const;
    // The value a reference stands for (anything else as it is).
    PartValue resolve(const PartValue& value) const;
    // A dictionary's entries, ordered by key (as the name's bytes read, #xx decoded); of a key
    // written twice, the last.
    std::vector<PartEntry> entries(const PartValue& dictionary) const;
    // The value of `key` in the dictionary as written (a reference not followed; the last, when
    // the key is written twice); Null when it has none.
    PartValue find(const PartValue& dictionary, QByteArrayView key) const;
    // The value of `key` in the dictionary, resolved; Null when it has none.
    PartValue get(const PartValue& dictionary, QByteArrayView key) const;
    // An array's items in order.
    std::vector<PartValue> items(const PartValue& array) const;

    // One value parsed from `bytes` alone (with nothing after it but whitespace and comments).
    static PartValue parseValue(QByteArrayView bytes);

private:
    struct Entry {
        qint64 offset = -1; // -1 when free or not named
        int generation = 0;
    };
    struct Located {
        PartValue value;
        qsizetype streamStart = -1; // where a stream's data starts, -1 for no stream
    };
    // A lexer standing after object `number`'s "N G obj".
    PartLexer body(int number) const;
    Located locate(int number) const;
    void readTable(qsizetype at);
    void readSubsection(qsizetype& at, qint64 first, qint64 count);

    QByteArrayView bytes_;
    QByteArray version_;
    PartValue trailer_;
    std::vector<Entry> entries_;
};

} // namespace qorlith::pdf
