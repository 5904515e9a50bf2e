/*
 * Builds a PDF front to back for a sink, noting where each object starts. Numbers come from
 * reserve, and each must be started exactly once, through begin or object, before finish lists
 * them all and passes on what is still gathered. Offsets count bytes as they are written, not as
 * they reach the sink, so gathering never shifts them. A sink that refuses bytes ends the work
 * with a Stopped exception. The free functions format values for object bodies.
 */
#include "pdf/pdfoutput.h"

#include <QCryptographicHash>
#include <QString>
#include <charconv>
#include <cstring>
#include <stdexcept>

namespace qorlith::pdf {

namespace {

constexpr qsizetype kGather = qsizetype(256) << 10;

// A cross-reference line, 20 bytes as the format fixes them, written at `line`.
void xrefLine(char* line, qint64 offset) {
    // From finish only entry 0 arrives negative, since it throws for any other unwritten number;
    // entry 0 becomes the head of the free list.
    if (offset < 0) {
        std::memcpy(line, "0000000000 65535 f \n", 20);
        return;
    }
    std::memcpy(line, "0000000000 00000 n \n", 20);
    // Digits fill from the right over the template's zeros, which stay as padding: 1234 gives
    // 0000001234.
    for (int k = 9; k >= 0 && offset > 0; --k, offset /= 10)
        line[k] = char('0' + offset % 10);
}

} // namespace

QByteArray reference(int id) {
    QByteArray text;
    appendReference(text, id);
    return text;
}

void appendReference(QByteArray& text, int id) {
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, id).ptr;
    text.append(digits, end - digits);
    text += " 0 R";
}

QByteArray realArray(std::initializer_list<double> values) {
    QByteArray text = "[";
    for (double v : values) {
        // Two decimals, without the zeros and point that end it.
        QByteArray number = QByteArray::number(v, 'f', 2);
        // 12.50 becomes 12.5, and 3.00 loses both zeros, then its point, to become 3.
        while (number.endsWith('0'))
            number.chop(1);
        if (number.endsWith('.'))
            number.chop(1);
        text += number + ' ';
    }
    text.chop(1);
    return text + ']';
}

QByteArray textString(QByteArrayView utf8) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    const QString text = QString::fromUtf8(utf8);
    // Five bytes of opening, four digits per UTF-16 unit and the closing bracket need 6 + 4n; the
    // one spare byte is cut off at the end.
    QByteArray hex(6 + 4 * text.size() + 1, Qt::Uninitialized);
    std::memcpy(hex.data(), "<FEFF", 5);
    char* at = hex.data() + 5;
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        for (int shift = 12; shift >= 0; shift -= 4)
            *at++ = kDigits[(unit >> shift) & 0xF];
    }
    *at++ = '>';
    hex.truncate(at - hex.data());
    return hex;
}

int PdfOutput::reserve(int count) {
    // Entry 0 is there from the start, so the first number given is 1; reserve(3) then covers 1 to
    // 3.
    const int first = int(offsets_.size());
    offsets_.resize(offsets_.size() + std::size_t(count), -1);
    return first;
}

void PdfOutput::begin(int id) {
    if (id <= 0 || std::size_t(id) >= offsets_.size() || offsets_[std::size_t(id)] >= 0)
        throw std::logic_error("an object was written twice or never numbered");
    offsets_[std::size_t(id)] = offset_;
    write(QByteArray::number(id) + " 0 obj\n");
}

void PdfOutput::object(int id, QByteArrayView body) {
    begin(id);
    write(body);
    end();
}

void PdfOutput::write(QByteArrayView bytes) {
    offset_ += bytes.size();
    // A piece that fills the buffer to exactly kGather is still gathered.
    if (gathered_.size() + bytes.size() <= kGather) {
        gathered_.append(bytes);
        return;
    }
    // What was gathered goes out before the new piece, or the bytes would reach the sink out of
    // order.
    flush();
    if (bytes.size() < kGather)
        gathered_.append(bytes);
    else
        pass(bytes);
}

void PdfOutput::finish(int root, int info) {
    // Taken before the table is written, because startxref must give the table's own position.
    const qint64 start = offset_;
    QByteArray table = "xref\n0 " + QByteArray::number(qulonglong(offsets_.size())) + "\n";
    const qsizetype head = table.size();
    table.resize(head + qsizetype(20 * offsets_.size()));
    for (std::size_t id = 0; id < offsets_.size(); ++id) {
        if (id > 0 && offsets_[id] < 0)
            throw std::logic_error("an object was numbered but never written");
        // The table's ten digits reach a little under 10 GB.
        if (offsets_[id] > qint64(9'999'999'999))
            throw std::runtime_error("the PDF is too large for its cross-reference table");
        xrefLine(table.data() + head + qsizetype(20 * id), offsets_[id]);
    }
    write(table);
    // The file's identifier: a digest of where its objects lie.
    const QByteArray id =
        QCryptographicHash::hash(table, QCryptographicHash::Md5).toHex().prepend('<').append('>');
    QByteArray trailer = "trailer\n<< /Size " + QByteArray::number(qulonglong(offsets_.size())) +
                         " /Root " + reference(root);
    if (info > 0)
        trailer += " /Info " + reference(info);
    trailer +=
        " /ID [" + id + " " + id + "] >>\nstartxref\n" + QByteArray::number(start) + "\n%%EOF\n";
    write(trailer);
    flush();
}

void PdfOutput::pass(QByteArrayView bytes) {
    if (!sink_(bytes))
        throw Stopped();
}

void PdfOutput::flush() {
    if (gathered_.isEmpty())
        return;
    // Taken out first, so that a stop leaves nothing to pass on again; kept for the next
    // gathering after.
    QByteArray bytes;
    bytes.swap(gathered_);
    pass(bytes);
    bytes.resize(0);
    gathered_.swap(bytes);
}

} // namespace qorlith::pdf
