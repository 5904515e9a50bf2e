#pragma once
// JPEG headers read and pictures decoded at a DCT scale through libjpeg, with the standard library
// alone, so that the thumbnailer links no toolkit. Picture (picture.h) wraps these for the windows.
#include <cstddef>
#include <cstdint>
#include <string>

namespace qorlith {

// Pixels a decode may produce at most (128 MiB of 32-bit pixels).
inline constexpr std::int64_t kMaxDecodedBytes = std::int64_t(128) << 20;
// Memory the decoder itself may take, above all for the coefficient image of a picture it must
// buffer whole: enough for a 24-megapixel photograph without chroma subsampling, far less than a
// forged header could ask for. The decoder is held to it as well.
inline constexpr std::int64_t kMaxCoefficientBytes = std::int64_t(256) << 20;
// Work a picture that comes in several scans may ask of the decoder: over its scans, the DCT
// blocks of the components each scan covers. This much takes the decoder about a second; a
// progressive photograph as encoders write it asks for a small part of it, a forged picture of a
// few hundred scans over a huge frame for many times it.
inline constexpr std::int64_t kMaxScanBlocks = 100'000'000;

// What a JPEG's header says, as the decoder itself reads it (up to the first scan). Lossless and
// hierarchical frames have none: the decoder refuses their headers.
struct JpegFacts {
    enum class ColourSpace { Grey, Rgb, YCbCr, Cmyk, Ycck };
    int width = 0;
    int height = 0;
    int components = 0;
    ColourSpace colourSpace = ColourSpace::YCbCr;
    int precision = 8; // bits per sample
    bool progressive = false;
    bool arithmetic = false;  // arithmetic rather than Huffman coding
    bool adobeMarker = false; // an APP14 "Adobe" segment: CMYK values are stored inverted
    int adobeTransform = 0;   // its colour transform: 0 none, 1 YCbCr, 2 YCCK
    // Progressive, or sequential with components in separate scans: the decoder must buffer the
    // whole coefficient image before it can give the first row.
    bool multipleScans = false;
    // Size of that coefficient image (all components at full size, in DCT blocks).
    std::int64_t coefficientBytes = 0;
    // The decoding work: over the picture's scans, as the markers after the header list them, the
    // DCT blocks of the components each scan covers (each component at its sampled size). A
    // picture in one scan is decoded from that scan alone: its blocks.
    std::int64_t scanBlocks = 0;
    // Bytes that are no marker segment lay between segments: a decoder skips them, a PDF reader
    // need not.
    bool strayBytes = false;
    // The Exif orientation (1 to 8, see orientation.h) of the first APP1 segment that is Exif;
    // upright when there is none or it cannot be read.
    int orientation = 1;
};

// Reads the facts of JPEG data; false, with the decoder's message in `why`, when its header
// cannot be read or names no colour space the decoder can convert.
bool readJpegFacts(const unsigned char* data, std::size_t size, JpegFacts& facts,
                   std::string* why = nullptr);

// What reading the facts from the first bytes of JPEG data came to.
enum class JpegHeadRead {
    Read,     // the header ended within them: the facts are those of the whole data, but for the
              // decoding work of later scans, which counts the scans within them alone
    NeedMore, // the header runs past them, or they could not be read: read more, or the whole
};
// Reads the facts of JPEG data from its first `size` bytes of `total`. When `size` is `total`,
// NeedMore means what readJpegFacts's false does.
JpegHeadRead readJpegHeadFacts(const unsigned char* data, std::size_t size, std::size_t total,
                               JpegFacts& facts, std::string* why = nullptr);

// Whether the decoding work stays within kMaxScanBlocks. A picture in one scan always does: its
// work is that of its pixels, which the decoded-size limit bounds.
bool withinScanBudget(const JpegFacts& facts);

// A side of the picture decoded at num/8.
constexpr int jpegScaledDim(int dim, int num) {
    return (dim * num + 7) / 8;
}

// The DCT scale (num/8, num 1..8) to decode at for a picture of at least `width` × `height`: the
// smallest that still gives that size, lowered while the result would exceed kMaxDecodedBytes. 0
// when the picture is too large to decode (its pixels even at 1/8, or a coefficient image it must
// buffer beyond kMaxCoefficientBytes), asks too much work (withinScanBudget), or the size is
// empty.
int jpegScaleFor(const JpegFacts& facts, int width, int height);

// Decodes JPEG data at the DCT scale num/8 into 32-bit pixels 0xFFRRGGBB (native byte order),
// rows `pitch` bytes apart; `pixels` must hold the scaled size. Corrupt or truncated data still
// gives what could be decoded. False when nothing could be decoded or the image is unsafe to decode
// (its pixels beyond kMaxDecodedBytes, a coefficient image to buffer beyond kMaxCoefficientBytes,
// or work beyond kMaxScanBlocks).
bool decodeJpeg(const unsigned char* data, std::size_t size, int num, unsigned char* pixels,
                std::ptrdiff_t pitch);

// Receives the rows of a picture as they are decoded, top to bottom: `pixels` holds one row of
// 32-bit pixels 0xFFRRGGBB (native byte order), valid until the call returns.
class JpegRowSink {
public:
    virtual void row(int y, const std::uint32_t* pixels) = 0;

protected:
    ~JpegRowSink() = default;
};

// Decodes as decodeJpeg does, handing the rows to `sink` a few at a time instead of filling a
// whole image, for a reader that reduces them as they come. False as decodeJpeg is.
bool decodeJpegRows(const unsigned char* data, std::size_t size, int num, JpegRowSink& sink);

// Columns a region's edges keep to: an iMCU's width at most, so that the decoder can start a row
// there.
inline constexpr int kJpegRegionColumns = 32;

// Decodes the region of the full-size picture `width` × `height` large at (`x`, `y`), as
// decodeJpeg does, into pixels of the region's size: the rows above it are skipped without being
// made into pixels (the decoder still reads their data), the columns beside it are left out, and
// the decode stops after its last row. The region's left edge must lie on a multiple of
// kJpegRegionColumns and its right edge on another or on the picture's. False when nothing
// could be decoded, the region is not so placed within the picture, or the decode is unsafe (the
// region's pixels beyond kMaxDecodedBytes, a coefficient image beyond kMaxCoefficientBytes, or
// work beyond kMaxScanBlocks).
bool decodeJpegRegion(const unsigned char* data, std::size_t size, int x, int y, int width,
                      int height, unsigned char* pixels, std::ptrdiff_t pitch);

} // namespace qorlith
