/*
 * Splits a span of PDF bytes into tokens and whole values, each value a view into that span.
 * value() looks at the first byte and hands over to the routine for that kind; container() calls
 * value() again for its keys and items, passing the depth down. The routines move the shared
 * position at_ forward, and a value's text is what lies between the position before and after.
 * Only number() steps back, when its look ahead finds no reference. Malformed input ends in
 * partError(), which throws.
 */
#include "pdf/partlexer.h"

#include <limits>
#include <stdexcept>
#include <string>

namespace qorlith::pdf {

namespace {

bool isWhite(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

bool isDelimiter(char c) {
    switch (c) {
    case '(':
    case ')':
    case '<':
    case '>':
    case '[':
    case ']':
    case '{':
    case '}':
    case '/':
    case '%':
        return true;
    default:
        return false;
    }
}

bool isRegular(char c) {
    return !isWhite(c) && !isDelimiter(c);
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool allDigits(QByteArrayView token) {
    // An empty run counts as no number, so a missing token is refused by the callers and not read
    // as 0.
    if (token.isEmpty())
        return false;
    for (char c : token) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

// Whether `token` is a number: a sign, digits, a point, digits, with one digit at least.
bool isNumber(QByteArrayView token, bool* real) {
    qsizetype at = 0, digits = 0;
    *real = false;
    if (at < token.size() && (token[at] == '+' || token[at] == '-'))
        ++at;
    for (; at < token.size(); ++at) {
        if (token[at] >= '0' && token[at] <= '9')
            ++digits;
        else if (token[at] == '.' && !*real)
            *real = true;
        else
            return false;
    }
    // "-.5" and "4." pass, a lone "." or "+" does not.
    return digits > 0;
}

} // namespace

qint64 digitsValue(QByteArrayView digits) {
    qint64 n = 0;
    for (const char c : digits)
        n = n * 10 + (c - '0');
    return n;
}

void partError(const char* what) {
    throw std::runtime_error(std::string("a drawn part is malformed: ") + what);
}

QByteArray decodedName(QByteArrayView name) {
    QByteArray decoded;
    decoded.reserve(name.size());
    for (qsizetype k = 0; k < name.size(); ++k) {
        // A # without two hex digits after it stays as it is; "/A#42" becomes "/AB".
        if (name[k] == '#' && k + 2 < name.size() && hexDigit(name[k + 1]) >= 0 &&
            hexDigit(name[k + 2]) >= 0) {
            decoded += char(hexDigit(name[k + 1]) * 16 + hexDigit(name[k + 2]));
            k += 2;
        } else {
            decoded += name[k];
        }
    }
    return decoded;
}

bool PartValue::isName(QByteArrayView name) const {
    if (kind != Name)
        return false;
    // `name` is given with its slash and without escapes: "/L#65ngth" matches "/Length". Text
    // without a # is compared directly, which spares the copy.
    return text.contains('#') ? decodedName(text) == name : text == name;
}

char PartLexer::peek() const {
    if (atEnd())
        partError("it is cut short");
    return bytes_[at_];
}

void PartLexer::skip(qsizetype count) {
    // Compared with what is left, so that no sum of position and count can overflow.
    if (count > bytes_.size() - at_)
        partError("it is cut short");
    at_ += count;
}

void PartLexer::skipSpace(bool comments) {
    while (at_ < bytes_.size()) {
        const char c = bytes_[at_];
        if (isWhite(c)) {
            ++at_;
        } else if (c == '%' && comments) {
            // The line end itself is left for the next round, which takes it as whitespace.
            while (at_ < bytes_.size() && bytes_[at_] != '\n' && bytes_[at_] != '\r')
                ++at_;
        } else {
            break;
        }
    }
}

QByteArrayView PartLexer::keyword() {
    skipSpace();
    const qsizetype start = at_;
    while (at_ < bytes_.size() && isRegular(bytes_[at_]))
        ++at_;
    return bytes_.sliced(start, at_ - start);
}

void PartLexer::expect(QByteArrayView expected) {
    // The whole run is compared, so "endobjx" does not pass for "endobj".
    if (keyword() != expected)
        partError("a keyword is missing");
}

qint64 PartLexer::unsignedNumber(qint64 max) {
    const QByteArrayView token = keyword();
    // The length is checked before the digits are added up: 18 digits always fit a qint64, longer
    // runs might not.
    if (!allDigits(token) || token.size() > 18)
        partError("a number is missing or too large");
    const qint64 n = digitsValue(token);
    if (n > max)
        partError("a number is too large");
    return n;
}

PartValue PartLexer::value(int depth) {
    skipSpace();
    // Taken after the whitespace, so that the value's text begins with its own first byte.
    const qsizetype start = at_;
    const char c = peek();
    PartValue v;
    if (c == '/') {
        name();
        v.kind = PartValue::Name;
    } else if (c == '(') {
        literalString();
        v.kind = PartValue::String;
    } else if (c == '<' && at_ + 1 < bytes_.size() && bytes_[at_ + 1] == '<') {
        // Tested before the single <, or a dictionary would be read as a hex string.
        return container(depth, PartValue::Dictionary);
    } else if (c == '<') {
        hexString();
        v.kind = PartValue::HexString;
    } else if (c == '[') {
        return container(depth, PartValue::Array);
    } else if (isRegular(c)) {
        const QByteArrayView token = keyword();
        if (token == "true" || token == "false")
            v.kind = PartValue::Boolean;
        else if (token == "null")
            v.kind = PartValue::Null;
        else
            return number(token, start);
    } else {
        partError("a value is missing");
    }
    v.text = bytes_.sliced(start, at_ - start);
    return v;
}

// A number, or the reference it opens ("N G R").
PartValue PartLexer::number(QByteArrayView token, qsizetype start) {
    PartValue v;
    bool real = false;
    if (!isNumber(token, &real))
        partError("an unknown keyword stands where a value should");
    v.kind = real ? PartValue::Real : PartValue::Integer;
    v.text = token;
    // Only a bare run of digits can open a reference; "-1" and "2.0" need no look ahead.
    if (!allDigits(token))
        return v;
    // In "[1 0 2]" the 1 is followed by digits but then by "2", not "R", so the lexer returns to
    // just after the 1 and the 0 is read as the next item.
    const qsizetype after = at_;
    const QByteArrayView generation = keyword();
    if (allDigits(generation) && keyword() == "R") {
        // The lengths come first, which keeps digitsValue() within its 18 digits; ten digits can
        // still exceed an int, hence the second test.
        if (token.size() > 10 || generation.size() > 5 ||
            digitsValue(token) > std::numeric_limits<int>::max() || digitsValue(generation) > 65535)
            partError("a reference's number is too large");
        v.kind = PartValue::Reference;
        v.number = int(digitsValue(token));
        v.generation = int(digitsValue(generation));
        v.text = bytes_.sliced(start, at_ - start);
        return v;
    }
    at_ = after;
    return v;
}

PartValue PartLexer::container(int depth, PartValue::Kind kind) {
    // The outermost container has depth 0, so 64 levels pass and the next is refused. This bounds
    // the recursion through value().
    if (depth >= kMaxPartNesting)
        partError("its values nest too deep");
    const qsizetype start = at_;
    const bool dictionary = kind == PartValue::Dictionary;
    skip(dictionary ? 2 : 1);
    for (;;) {
        skipSpace();
        const char c = peek();
        if (!dictionary && c == ']') {
            skip(1);
            break;
        }
        if (dictionary && c == '>') {
            if (!startsWith(">>"))
                partError("a dictionary is not closed");
            skip(2);
            break;
        }
        if (dictionary && value(depth + 1).kind != PartValue::Name)
            partError("a dictionary's key is no name");
        // A key without a value fails here, since the closing > opens no value.
        value(depth + 1);
    }
    PartValue v;
    v.kind = kind;
    v.text = bytes_.sliced(start, at_ - start);
    return v;
}

void PartLexer::name() {
    skip(1);
    while (at_ < bytes_.size() && isRegular(bytes_[at_])) {
        if (bytes_[at_] == '#') {
            if (at_ + 2 >= bytes_.size() || hexDigit(bytes_[at_ + 1]) < 0 ||
                hexDigit(bytes_[at_ + 2]) < 0)
                partError("a name has a broken #xx");
            // Steps onto the second hex digit; the increment below passes it.
            at_ += 2;
        }
        ++at_;
    }
}

void PartLexer::literalString() {
    skip(1);
    int open = 1;
    while (open > 0) {
        const char c = peek();
        // A backslash is passed together with the byte after it, so "\(" and "\)" leave the count
        // of open brackets alone.
        if (c == '\\')
            skip(1);
        else if (c == '(')
            ++open;
        else if (c == ')')
            --open;
        skip(1);
    }
}

void PartLexer::hexString() {
    skip(1);
    for (char c = peek(); c != '>'; c = peek()) {
        if (hexDigit(c) < 0 && !isWhite(c))
            partError("a hex string holds a stray byte");
        skip(1);
    }
    skip(1);
}

} // namespace qorlith::pdf
