#pragma once
// The tokens of a drawn part (see partreader.h), read over one span of its bytes with every step
// bounds-checked: whitespace and comments, keywords, numbers and whole values.
#include "pdf/partreader.h"

namespace qorlith::pdf {

[[noreturn]] void partError(const char* what);

// The bytes of a name with each #xx written out.
QByteArray decodedName(QByteArrayView name);

// The value of a run of at most 18 decimal digits, already checked to be one.
qint64 digitsValue(QByteArrayView digits);

class PartLexer {
public:
    PartLexer(QByteArrayView bytes, qsizetype at) : bytes_(bytes), at_(at) {}

    qsizetype at() const { return at_; }
    bool atEnd() const { return at_ >= bytes_.size(); }
    // The byte where the lexer stands; the part must not end there.
    char peek() const;
    bool startsWith(QByteArrayView text) const { return bytes_.sliced(at_).startsWith(text); }
    void skip(qsizetype count);

    // Whitespace, and comments too unless `comments` is false.
    void skipSpace(bool comments = true);
    // The run of regular bytes (no whitespace, no delimiter) where the lexer stands, after
    // whitespace and comments; empty when there is none.
    QByteArrayView keyword();
    // A keyword that must be `expected`.
    void expect(QByteArrayView expected);
    // A keyword of decimal digits alone, at most `max`.
    qint64 unsignedNumber(qint64 max);
    // One whole value; `depth` containers hold it already.
    PartValue value(int depth);

private:
    PartValue container(int depth, PartValue::Kind kind);
    PartValue number(QByteArrayView token, qsizetype start);
    void name();
    void literalString();
    void hexString();

    QByteArrayView bytes_;
    qsizetype at_;
};

} // namespace qorlith::pdf
