#include "import/picturedecode.h"

#include "import/containerwalk.h"

#include <algorithm>

namespace qorlith::importing {

namespace {

// A box of an ISO media file: where its contents start and end.
struct Box {
    std::int64_t start = 0, end = 0;
    bool found() const { return end > 0; }
};

// The first box of `type` among the boxes from `at` to `end`.
Box childBox(const Bytes& b, std::int64_t at, std::int64_t end, QByteArrayView type) {
    while (at + 8 <= end && b.has(at, 8)) {
        const std::int64_t size = b.u32be(at);
        if (size < 8 || at + size > end)
            return {};
        if (b.data.sliced(at + 4, 4) == type)
            return {at + 8, at + size};
        at += size;
    }
    return {};
}

// An unsigned number of `bytes` bytes (0, 4 or 8), big-endian.
std::int64_t number(const Bytes& b, std::int64_t at, unsigned bytes) {
    return bytes == 8   ? (std::int64_t(b.u32be(at)) << 32) | b.u32be(at + 4)
           : bytes == 4 ? std::int64_t(b.u32be(at))
                        : 0;
}

// The item type of `item` in the item information box.
QByteArrayView itemType(const Bytes& b, const Box& iinf, std::int64_t item) {
    const unsigned version = b.u8(iinf.start);
    for (std::int64_t at = iinf.start + (version == 0 ? 6 : 8); at + 8 <= iinf.end;) {
        const std::int64_t size = b.u32be(at);
        if (size < 8 || at + size > iinf.end)
            return {};
        const unsigned v = b.u8(at + 8);
        const std::int64_t id = v == 2 ? b.u16be(at + 12) : b.u32be(at + 12);
        const std::int64_t typeAt = at + 12 + (v == 2 ? 4 : 6);
        if (b.data.sliced(at + 4, 4) == "infe" && v >= 2 && id == item && b.has(typeAt, 4))
            return b.data.sliced(typeAt, 4);
        at += size;
    }
    return {};
}

// Where the data of `item` starts, by the item location box: in the file, or in the item data
// box (construction method 1); -1 when it cannot be told.
std::int64_t itemData(const Bytes& b, const Box& iloc, const Box& idat, std::int64_t item) {
    const unsigned version = b.u8(iloc.start);
    const unsigned sizes = b.u8(iloc.start + 4), more = b.u8(iloc.start + 5);
    const unsigned offsetSize = sizes >> 4, lengthSize = sizes & 15, baseSize = more >> 4;
    const unsigned indexSize = version ? more & 15 : 0;
    std::int64_t at = iloc.start + 6;
    const std::int64_t count = version < 2 ? b.u16be(at) : b.u32be(at);
    at += version < 2 ? 2 : 4;
    for (std::int64_t i = 0; i < count && at < iloc.end; ++i) {
        const std::int64_t id = version < 2 ? b.u16be(at) : b.u32be(at);
        at += version < 2 ? 2 : 4;
        const unsigned method = version ? b.u16be(at) & 15 : 0;
        at += (version ? 2 : 0) + 2;
        const std::int64_t base = number(b, at, baseSize);
        at += baseSize;
        const std::int64_t extents = b.u16be(at);
        at += 2;
        if (id == item && extents >= 1) {
            const std::int64_t offset = base + number(b, at + indexSize, offsetSize);
            return method == 0 ? offset : method == 1 && idat.found() ? idat.start + offset : -1;
        }
        at += extents * (indexSize + offsetSize + lengthSize);
    }
    return -1;
}

} // namespace

QSize heifCanvasSize(QByteArrayView data) {
    const Bytes b{data};
    const Box meta = childBox(b, 0, data.size(), "meta");
    if (!meta.found())
        return {};
    const std::int64_t children = meta.start + 4;
    const Box pitm = childBox(b, children, meta.end, "pitm");
    const Box iinf = childBox(b, children, meta.end, "iinf");
    const Box iloc = childBox(b, children, meta.end, "iloc");
    const Box idat = childBox(b, children, meta.end, "idat");
    if (!pitm.found() || !iinf.found() || !iloc.found())
        return {};
    const std::int64_t primary =
        b.u8(pitm.start) == 0 ? b.u16be(pitm.start + 4) : b.u32be(pitm.start + 4);
    const QByteArrayView type = itemType(b, iinf, primary);
    if (type != "grid" && type != "iovl")
        return {};
    const std::int64_t at = itemData(b, iloc, idat, primary);
    // A grid: version, flags, rows and columns less one; an overlay: version, flags, four fill
    // values. Then the canvas's width and height, of 32 bits where the flags' lowest bit is set.
    const std::int64_t sizeAt = at + (type == "grid" ? 4 : 10);
    const bool wide = b.u8(at + 1) & 1;
    if (at < 0 || !b.has(sizeAt, wide ? 8 : 4))
        return {};
    const std::int64_t w = wide ? b.u32be(sizeAt) : b.u16be(sizeAt);
    const std::int64_t h = wide ? b.u32be(sizeAt + 4) : b.u16be(sizeAt + 2);
    return QSize(int(std::min<std::int64_t>(w, 0x7FFFFFFF)),
                 int(std::min<std::int64_t>(h, 0x7FFFFFFF)));
}

} // namespace qorlith::importing
