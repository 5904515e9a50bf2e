#pragma once
// The records of the recovery journal (recoveryjournal.h) as bytes: each is its length (32 bits),
// its payload, whose first byte says its kind, and a checksum of the payload (64 bits), all
// little-endian. Picture bytes are written as parts of their own, so they are not copied.
#include "core/recoveryjournal.h"

#include <QByteArray>
#include <QByteArrayView>
#include <list>
#include <vector>

namespace qorlith::journal {

inline constexpr char kMagic[] = "QORLITH-JOURNAL1"; // the file's first 16 bytes
inline constexpr qsizetype kMagicSize = 16;
inline constexpr char kBase = 'B', kStep = 'S', kPosition = 'P';

// A record's payload being written, in parts: bytes of its own and picture bytes outside it.
class Encoder {
public:
    void u8(quint8 v) { current_.append(char(v)); }
    void u32(quint32 v);
    void i64(qint64 v) { u64(quint64(v)); }
    void u64(quint64 v);
    void bytes(QByteArrayView v);
    void outside(QByteArrayView v); // its length first, then the bytes as a part of their own
    // The record whole: length, payload parts, checksum.
    std::vector<QByteArrayView> finish();

private:
    void flush();
    QByteArray current_;
    std::list<QByteArray> own_;
    std::vector<QByteArrayView> parts_;
};

class Decoder {
public:
    Decoder(const std::shared_ptr<const ByteBuffer>& file, qsizetype from, qsizetype to)
        : file_(file), at_(from), end_(to) {}
    bool ok() const { return ok_; }
    quint8 u8();
    quint32 u32();
    qint64 i64() { return qint64(u64()); }
    quint64 u64();
    QByteArray bytes();
    SharedBytes shared(); // bytes, sharing the file's buffer
    bool atEnd() const { return at_ == end_; }
    void fail() { ok_ = false; }

private:
    const char* take(qsizetype n);
    std::shared_ptr<const ByteBuffer> file_;
    qsizetype at_;
    qsizetype end_;
    bool ok_ = true;
};

void encodeBase(Encoder& out, const JournalBase& base);
std::optional<JournalBase> decodeBase(Decoder& in);
std::optional<JournalStep> decodeStep(Decoder& in, QList<Picture>& pool);

// The payload of the record starting at `at` in `file`, as [from, to); none when the record is cut
// short or its checksum is wrong. `next` gets where the following record starts.
bool recordAt(const ByteBuffer& file, qsizetype at, qsizetype* from, qsizetype* to,
              qsizetype* next);

} // namespace qorlith::journal
