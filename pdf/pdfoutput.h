#pragma once
// The final PDF written straight to its sink as it goes: the objects in any order, each object's
// offset kept for the cross-reference table that ends the file.
#include <QByteArray>
#include <QByteArrayView>
#include <functional>
#include <initializer_list>
#include <vector>

namespace qorlith::pdf {

// Receives the final file's bytes in order; returning false stops the pass.
using SinkFn = std::function<bool(QByteArrayView)>;

// Thrown when the sink refuses bytes: the pass stops without an error of its own.
struct Stopped {};

class PdfOutput {
public:
    explicit PdfOutput(const SinkFn& sink) : sink_(sink) {}
    // Numbers `count` new objects and gives the first number.
    int reserve(int count = 1);
    // Starts object `id` where the file now stands.
    void begin(int id);
    void end() { write("\nendobj\n"); }
    // Writes object `id` whole: `body` between its opening and its end.
    void object(int id, QByteArrayView body);
    // Small pieces are gathered and passed on together; large ones (picture data) as they are.
    void write(QByteArrayView bytes);
    // The cross-reference table and the trailer naming `root` and `info` (when not 0); then all
    // is passed on.
    void finish(int root, int info);

private:
    void flush();
    void pass(QByteArrayView bytes);

    const SinkFn& sink_;
    QByteArray gathered_;
    qint64 offset_ = 0;
    std::vector<qint64> offsets_{-1}; // by object number; -1 until written (0 is never used)
};

// A reference to object `id`: "id 0 R".
QByteArray reference(int id);
// The same, added to the end of `text`.
void appendReference(QByteArray& text, int id);
// An array of numbers, each with at most two decimals.
QByteArray realArray(std::initializer_list<double> values);
// A text string holding `utf8`'s text, as UTF-16BE after its byte order mark, in hex.
QByteArray textString(QByteArrayView utf8);

} // namespace qorlith::pdf
