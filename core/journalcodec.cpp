/*
 * Turns journal records into lists of byte views for writing, and reads them back. Encoder gathers
 * small values in a buffer that becomes a part when outside bytes or the record's end come, and
 * finish() frames the parts. For reading, recordAt checks the frame and gives the payload's range,
 * and decodeBase or decodeStep accepts the fields a Decoder reads from it only if they fill it
 * exactly. Pictures are numbered by their place in the pool decodeStep extends, so steps must be
 * decoded in written order.
 */
#include "core/journalcodec.h"

#include "core/fileio/savebackup.h"

#include <QtEndian>

namespace qorlith::journal {

namespace {

quint64 payloadSum(const std::vector<QByteArrayView>& parts) {
    backup::Checksum sum;
    for (const QByteArrayView& part : parts)
        sum.add(part.data(), std::size_t(part.size()));
    return sum.value();
}

} // namespace

void Encoder::u32(quint32 v) {
    char b[4];
    qToLittleEndian(v, b);
    current_.append(b, 4);
}

void Encoder::u64(quint64 v) {
    char b[8];
    qToLittleEndian(v, b);
    current_.append(b, 8);
}

void Encoder::bytes(QByteArrayView v) {
    u32(quint32(v.size()));
    current_.append(v);
}

void Encoder::outside(QByteArrayView v) {
    u32(quint32(v.size()));
    // Closes the part that ends with the length, so the outside bytes follow it. They are only
    // viewed and must outlive the use of finish()'s result.
    flush();
    if (!v.isEmpty())
        parts_.push_back(v);
}

void Encoder::flush() {
    if (current_.isEmpty())
        return;
    // A list never moves its elements when it grows, so the views already in parts_ stay valid.
    own_.push_back(std::move(current_));
    current_ = QByteArray();
    parts_.push_back(own_.back());
}

std::vector<QByteArrayView> Encoder::finish() {
    flush();
    qsizetype length = 0;
    for (const QByteArrayView& part : parts_)
        length += part.size();
    const quint64 sum = payloadSum(parts_);
    u32(quint32(length));
    flush();
    // The length is known only now, so it is added last and turned to the front: parts A, B and
    // length L go from A B L to L A B. The sum, taken before, covers the payload alone.
    std::rotate(parts_.begin(), parts_.end() - 1, parts_.end());
    u64(sum);
    flush();
    return parts_;
}

const char* Decoder::take(qsizetype n) {
    // Once a read fails, all later ones give zero or empty values, so callers can test ok() at the
    // end.
    if (!ok_ || n < 0 || end_ - at_ < n) {
        ok_ = false;
        return nullptr;
    }
    const char* p = file_->data() + at_;
    at_ += n;
    return p;
}

quint8 Decoder::u8() {
    const char* p = take(1);
    return p ? quint8(*p) : 0;
}

quint32 Decoder::u32() {
    const char* p = take(4);
    return p ? qFromLittleEndian<quint32>(p) : 0;
}

quint64 Decoder::u64() {
    const char* p = take(8);
    return p ? qFromLittleEndian<quint64>(p) : 0;
}

QByteArray Decoder::bytes() {
    const qsizetype n = qsizetype(u32());
    const char* p = take(n);
    return p ? QByteArray(p, n) : QByteArray();
}

SharedBytes Decoder::shared() {
    const qsizetype n = qsizetype(u32());
    const qsizetype from = at_;
    if (!take(n))
        return {};
    return SharedBytes(file_, std::size_t(from), std::size_t(n));
}

void encodeBase(Encoder& out, const JournalBase& base) {
    out.u8(quint8(kBase));
    out.bytes(base.path.toUtf8());
    out.i64(base.size);
    out.i64(base.modifiedSeconds);
    out.i64(base.modifiedNanoseconds);
    out.u64(base.sections);
}

std::optional<JournalBase> decodeBase(Decoder& in) {
    if (in.u8() != quint8(kBase))
        return std::nullopt;
    JournalBase base;
    base.path = QString::fromUtf8(in.bytes());
    base.size = in.i64();
    base.modifiedSeconds = in.i64();
    base.modifiedNanoseconds = in.i64();
    base.sections = in.u64();
    if (!in.ok() || !in.atEnd())
        return std::nullopt;
    return base;
}

namespace {

template <typename T, typename F> void decodeSplice(Decoder& in, JournalSplice<T>& splice, F one) {
    splice.at = qsizetype(in.i64());
    splice.removed = qsizetype(in.i64());
    const quint32 count = in.u32();
    // Every element reads at least one byte, so a count larger than the payload can hold stops at
    // the first failed read.
    for (quint32 k = 0; k < count && in.ok(); ++k)
        splice.inserted.append(one());
}

QList<DocumentItem> decodeItems(Decoder& in) {
    QList<DocumentItem> items;
    const quint32 count = in.u32();
    for (quint32 k = 0; k < count && in.ok(); ++k) {
        DocumentItem item;
        item.kind = ItemKind(qint32(in.u32()));
        item.caption = in.bytes();
        item.pictureRef = qint32(in.u32());
        items.append(item);
    }
    return items;
}

// A picture of a step: none (0), one written here (1, its bytes), one written before (2, its
// number), one of the state the step applies to (3, its slot), an empty one (4).
Picture decodePicture(Decoder& in, QList<Picture>& pool, std::vector<qint32>& slotOf) {
    const quint8 kind = in.u8();
    // One entry for each picture keeps slotOf parallel to the inserted pictures; kind 3 alone
    // replaces the -1.
    slotOf.push_back(-1);
    if (kind == 1) {
        try {
            pool.append(Picture::fromJpeg(in.shared()));
        } catch (...) {
            // An unreadable picture still takes its number; otherwise later references of kind 2
            // would be one picture off.
            pool.append(Picture());
        }
        return pool.back();
    }
    const qint32 n = kind == 2 || kind == 3 ? qint32(in.u32()) : 0;
    // A number outside the pool falls through to the last branch and fails the record.
    if (kind == 2 && n >= 0 && n < pool.size())
        return pool[n];
    if (kind == 3)
        slotOf.back() = n;
    else if (kind == 4)
        return Picture::fromJpeg(QByteArray());
    else if (kind != 0)
        in.fail(); // no such kind
    return Picture();
}

} // namespace

std::optional<JournalStep> decodeStep(Decoder& in, QList<Picture>& pool) {
    if (in.u8() != quint8(kStep))
        return std::nullopt;
    JournalStep step;
    // Braces evaluate their values left to right, so the two words are read in file order;
    // function arguments would not promise that.
    step.before = {qint32(in.u32()), qint32(in.u32())};
    step.after = {qint32(in.u32()), qint32(in.u32())};
    decodeSplice(in, step.titles, [&] { return in.bytes(); });
    decodeSplice(in, step.items, [&] { return decodeItems(in); });
    decodeSplice(in, step.pictures, [&] { return decodePicture(in, pool, step.pictureSlots); });
    decodeSplice(in, step.inUse, [&] { return in.u8() != 0; });
    if (!in.ok() || !in.atEnd())
        return std::nullopt;
    return step;
}

bool recordAt(const ByteBuffer& file, qsizetype at, qsizetype* from, qsizetype* to,
              qsizetype* next) {
    const qsizetype size = qsizetype(file.size());
    if (size - at < 4)
        return false;
    const qsizetype length = qsizetype(qFromLittleEndian<quint32>(file.data() + at));
    // With `at` 16 and a length of 10, the payload is [20, 30) and `next` is 38, so the file needs
    // 38 bytes.
    if (size - at - 4 - 8 < length)
        return false;
    *from = at + 4;
    *to = *from + length;
    const quint64 sum = payloadSum({QByteArrayView(file.data() + *from, length)});
    if (qFromLittleEndian<quint64>(file.data() + *to) != sum)
        return false;
    *next = *to + 8;
    return true;
}

} // namespace qorlith::journal
