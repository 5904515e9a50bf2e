/*
 * Makes test pictures and image files in memory, and measures pictures and JPEG data. GIF and TIFF
 * files are put together byte by byte, while the PNG, WebP and HEIF helpers patch or extend data
 * that is already encoded. GIF, TIFF and RIFF fields go through the little-endian writers; PNG and
 * box fields go through the big-endian one, and the PNG helpers also recompute the chunk checksum.
 */
#include "tests/import/importfixtures.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>
#include <cmath>
#include <limits>

namespace qorlith::test {

QImage testPattern(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    // Multiplying before dividing keeps the integer gradients smooth and in range: red runs from
    // 40 to at most 219, and at x = 50 of w = 100 it is 130.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(40 + 180 * x / w, 30 + 200 * y / h, 200 - 150 * x / w));
    QPainter p(&image);
    p.fillRect(QRect(w / 8, 0, w / 10, h), QColor(225, 205, 120));
    p.fillRect(QRect(0, h / 2, w, h / 12), QColor(70, 60, 110));
    p.setBrush(QColor(205, 110, 100));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPoint(2 * w / 3, h / 3), w / 6, w / 6);
    return image;
}

QImage paletteTestPattern(int w, int h) {
    static const QRgb kColours[] = {0xFF102030, 0xFFE02020, 0xFF20C040, 0xFF2040E0,
                                    0xFFF0E020, 0xFFFFFFFF, 0xFF808080, 0xFFA020A0};
    QImage image(w, h, QImage::Format_RGB32);
    // Blocks of 14 × 11 pixels take one colour each, and every block row shifts the index by 3, so
    // blocks above one another differ. At (30, 12) the index is 2 + 3 = 5, white.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, kColours[(x / 14 + 3 * (y / 11)) % 8]);
    return image;
}

QByteArray writtenByQt(const QImage& picture, const char* format, int quality) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    // A failed write may leave part of a file in the buffer, so the bytes are dropped and the
    // result is empty.
    return writer.write(picture) ? bytes : QByteArray();
}

namespace {

void putLe16(QByteArray& out, unsigned v) {
    out.append(char(v & 0xFF)).append(char(v >> 8));
}

void putLe32(QByteArray& out, std::uint32_t v) {
    putLe16(out, v & 0xFFFF);
    putLe16(out, v >> 16);
}

// Codes of `bits` bits packed from the lowest bit, in sub-blocks of at most 255 bytes.
class GifCodes {
public:
    // A new code goes above the bits still waiting. At most 7 wait between calls, so a nine-bit
    // code never overflows the 32-bit store. Code 256 emits 0x00 and leaves one set bit; a
    // following 5 makes 1 + (5 << 1) = 11 and emits 0x0B.
    void put(unsigned code, int bits) {
        value_ |= std::uint32_t(code) << filled_;
        filled_ += bits;
        while (filled_ >= 8) {
            bytes_.append(char(value_ & 0xFF));
            value_ >>= 8;
            filled_ -= 8;
        }
    }
    // Call this once, after the last code: it flushes the unfinished byte without resetting the
    // state. Each sub-block starts with its length and a zero ends the list, so 300 bytes become
    // blocks of 255 and 45, 303 bytes in all.
    QByteArray blocks() {
        if (filled_ > 0)
            bytes_.append(char(value_ & 0xFF));
        QByteArray out;
        for (qsizetype at = 0; at < bytes_.size(); at += 255) {
            const QByteArray block = bytes_.mid(at, 255);
            out.append(char(block.size())).append(block);
        }
        return out.append('\0');
    }

private:
    QByteArray bytes_;
    std::uint32_t value_ = 0;
    int filled_ = 0;
};

} // namespace

QByteArray makeGif(const QImage& picture, QColor transparent) {
    const QImage indexed = picture.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
    QByteArray out("GIF89a");
    putLe16(out, unsigned(indexed.width()));
    putLe16(out, unsigned(indexed.height()));
    out.append(char(0xF7)).append('\0').append('\0');
    const QList<QRgb> table = indexed.colorTable();
    // The header announces a table of 256 entries, so a shorter palette is filled up with black.
    for (int i = 0; i < 256; ++i) {
        const QRgb c = i < table.size() ? table[i] : 0;
        out.append(char(qRed(c))).append(char(qGreen(c))).append(char(qBlue(c)));
    }
    // A colour missing from the palette gives -1, as does an invalid one, and the transparency
    // extension is then left out.
    const int clear = transparent.isValid() ? int(table.indexOf(transparent.rgb())) : -1;
    if (clear >= 0)
        out.append("\x21\xF9\x04\x01\0\0", 6).append(char(clear)).append('\0');
    out.append(',');
    putLe32(out, 0);
    putLe16(out, unsigned(indexed.width()));
    putLe16(out, unsigned(indexed.height()));
    out.append('\0').append('\x08');
    GifCodes codes; // nine-bit codes, a clear code before the table would grow to ten
    int sinceClear = 0;
    for (int y = 0; y < indexed.height(); ++y)
        for (int x = 0; x < indexed.width(); ++x) {
            // The count starts at 0, so the stream opens with a clear code. A decoder's table then
            // starts at 258 entries and gains at most one per code, so 250 pixels keep it below
            // 512, where codes would widen to ten bits.
            if (sinceClear++ % 250 == 0)
                codes.put(256, 9);
            codes.put(indexed.pixelIndex(x, y), 9);
        }
    codes.put(257, 9);
    return out.append(codes.blocks()).append(';');
}

QByteArray makeTiff(const QByteArray& samples, int w, int h, int channels, int orientation,
                    QSize claimed) {
    // Only the width, height and rows-per-strip entries follow the claimed size; the strip's byte
    // count stays that of the real samples.
    const QSize size = claimed.isEmpty() ? QSize(w, h) : claimed;
    struct Entry {
        unsigned tag, type;
        std::uint32_t count, value;
    };
    QList<Entry> entries = {
        {256, 4, 1, std::uint32_t(size.width())},   {257, 4, 1, std::uint32_t(size.height())},
        {258, 3, std::uint32_t(channels), 0},       {259, 3, 1, 1},
        {262, 3, 1, channels == 4 ? 5u : 2u},       {273, 4, 1, 0},
        {277, 3, 1, std::uint32_t(channels)},       {278, 4, 1, std::uint32_t(size.height())},
        {279, 4, 1, std::uint32_t(samples.size())}, {284, 3, 1, 1}};
    // TIFF wants its entries in ascending tag order, so 274 goes in at index 6, between 273 and
    // 277. Changing the list above means checking this index.
    if (orientation)
        entries.insert(6, {274, 3, 1, std::uint32_t(orientation)});
    if (channels == 4)
        entries.append({332, 3, 1, 1});
    // Offsets count the 8-byte header, the entry count, 12 bytes per entry and the closing 4-byte
    // link. Three channels without orientation have 10 entries: the bit depths lie at 134 and the
    // samples at 140. Both can be known only once the optional entries are in.
    const std::uint32_t bitsAt = 8 + 2 + 12 * std::uint32_t(entries.size()) + 4;
    const std::uint32_t stripAt = bitsAt + 2 * std::uint32_t(channels);
    QByteArray out("II*\0\x08\0\0\0", 8);
    putLe16(out, unsigned(entries.size()));
    for (Entry e : entries) {
        if (e.tag == 258)
            e.value = bitsAt;
        if (e.tag == 273)
            e.value = stripAt;
        putLe16(out, e.tag);
        putLe16(out, e.type);
        putLe32(out, e.count);
        if (e.type == 3 && e.count == 1)
            putLe16(out, e.value), putLe16(out, 0);
        else
            putLe32(out, e.value);
    }
    putLe32(out, 0);
    for (int i = 0; i < channels; ++i)
        putLe16(out, 8);
    return out.append(samples);
}

// Walks the segments after the two-byte start marker. A segment's length counts its own two bytes
// but not the marker, so a segment at 2 with length 16 leads to 20. Reads past the end give 0, and
// the walk ends without a result at the scan data or where no marker stands.
QString jpegSampling(const QByteArray& jpeg) {
    const auto u8 = [&](qsizetype at) { return at < jpeg.size() ? quint8(jpeg[at]) : 0u; };
    for (qsizetype at = 2; at + 4 < jpeg.size();) {
        const unsigned marker = u8(at + 1);
        const qsizetype length = (u8(at + 2) << 8) | u8(at + 3);
        if (u8(at) != 0xFF || marker == 0xDA)
            return {};
        if (marker >= 0xC0 && marker <= 0xC2) {
            const unsigned components = u8(at + 9);
            if (components == 1)
                return QStringLiteral("grey");
            // Component records are three bytes long, with the sampling factors in the second,
            // horizontal in the high half. Luma 0x22 over chroma 0x11 is twice the resolution both
            // ways, hence 4:2:0.
            const unsigned luma = u8(at + 11), chroma = u8(at + 14);
            if (components != 3 || chroma != 0x11)
                return QStringLiteral("other");
            return luma == 0x11   ? QStringLiteral("4:4:4")
                   : luma == 0x21 ? QStringLiteral("4:2:2")
                   : luma == 0x22 ? QStringLiteral("4:2:0")
                                  : QStringLiteral("other");
        }
        at += 2 + length;
    }
    return {};
}

double psnr(const QImage& a, const QImage& b) {
    if (a.size() != b.size())
        return 0;
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
            const int d[3] = {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q)};
            sum += d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        }
    const double mse = sum / (3.0 * x.width() * x.height());
    // Equal pictures would divide by zero. A mean squared error of 1 gives about 48.1 dB.
    return mse == 0 ? std::numeric_limits<double>::infinity() : 10 * std::log10(255 * 255 / mse);
}

QImage overWhite(const QImage& picture) {
    QImage out(picture.size(), QImage::Format_RGB32);
    out.fill(Qt::white);
    // The temporary painter is destroyed at the end of this statement, so painting is finished
    // before the image is returned.
    QPainter(&out).drawImage(0, 0, picture);
    return out;
}

namespace {

std::uint32_t crc32(QByteArrayView data) {
    std::uint32_t crc = 0xFFFFFFFF;
    for (const char c : data) {
        crc ^= quint8(c);
        // The subtraction yields all ones when the low bit is set and zero otherwise, which
        // applies the polynomial without a branch.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
    }
    return ~crc;
}

void putBe32(QByteArray& data, qsizetype at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        data[at + i] = char(v >> (24 - 8 * i));
}

} // namespace

// The header chunk's data starts at 16, after the 8-byte signature, length and type. Its checksum
// at 29 covers the type and 13 data bytes, 17 from offset 12, so it must be computed after both
// sizes are written. The data must hold at least 33 bytes.
QByteArray withPngSize(QByteArray png, QSize size) {
    putBe32(png, 16, std::uint32_t(size.width()));
    putBe32(png, 20, std::uint32_t(size.height()));
    putBe32(png, 29, crc32(QByteArrayView(png).sliced(12, 17)));
    return png;
}

QByteArray withBoxSize(QByteArray data, QByteArrayView what, QSize size) {
    const qsizetype at = data.indexOf(what);
    if (at < 0)
        return {};
    putBe32(data, at + what.size() + 4, std::uint32_t(size.width()));
    putBe32(data, at + what.size() + 8, std::uint32_t(size.height()));
    return data;
}

QByteArray exifTiff(int orientation) {
    QByteArray tiff("MM\0*\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01", 18);
    // The six zeros complete the four-byte value field and give the empty link to a next
    // directory.
    return tiff.append(char(orientation >> 8)).append(char(orientation)).append(6, '\0');
}

QByteArray withPngChunk(const QByteArray& png, const char* type, const QByteArray& data) {
    QByteArray chunk(4, '\0');
    putBe32(chunk, 0, std::uint32_t(data.size()));
    chunk.append(type, 4).append(data).append(4, '\0');
    // The checksum leaves out the length field and itself: 26 bytes of data make a 38-byte chunk,
    // of which 30 are summed.
    putBe32(chunk, chunk.size() - 4, crc32(QByteArrayView(chunk).sliced(4, chunk.size() - 8)));
    constexpr qsizetype kAfterHeader = 8 + 25;
    return png.left(kAfterHeader) + chunk + png.mid(kAfterHeader);
}

QByteArray withWebpExif(const QByteArray& webp, int w, int h, const QByteArray& exif) {
    QByteArray body("WEBPVP8X\x0A\0\0\0\x08\0\0\0", 16);
    // Sizes are stored minus one in 24 bits, so the top byte of each 32-bit write is cut off: a
    // width of 300 becomes 299, bytes 2B 01 00.
    putLe32(body, std::uint32_t(w - 1));
    body.chop(1);
    putLe32(body, std::uint32_t(h - 1));
    body.chop(1);
    body.append(webp.mid(12)).append("EXIF", 4);
    putLe32(body, std::uint32_t(exif.size()));
    body.append(exif);
    // RIFF chunks start at even offsets; the padding byte counts in the outer size but not in the
    // chunk's own.
    if (exif.size() % 2)
        body.append('\0');
    QByteArray out("RIFF", 4);
    putLe32(out, std::uint32_t(body.size()));
    return out + body;
}

QByteArray noiseAfter(const QByteArray& data, qsizetype signature, qsizetype total) {
    QByteArray out = data.left(signature);
    // The fixed seed and wrapping 32-bit arithmetic give the same noise in every run.
    std::uint32_t x = 12345;
    while (out.size() < total) {
        x = x * 1103515245 + 12345;
        out.append(char(x >> 16));
    }
    return out;
}

} // namespace qorlith::test
