#pragma once
// The decoder's own parts, for the units of qorlith_jpeg alone: a decompressor for each thread, the
// header read into JpegFacts, and the limits a decode is held to.
#include "core/jpeg/jpegdecode.h"
#include "core/jpeg/jpegerrors.h"

#include <cstddef>
#include <cstdint>

namespace qorlith::jpegdecoder {

// A decompressor whose memory is capped at kMaxCoefficientBytes (see jpegerrors.h).
struct Decompressor {
    jpeg_decompress_struct info{};
    JpegErrors err{};
    bool created = false;

    Decompressor();
    ~Decompressor();
    Decompressor(const Decompressor&) = delete;
    Decompressor& operator=(const Decompressor&) = delete;
};

// The calling thread's decompressor, made on first use; nullptr when it cannot be made.
Decompressor* decompressor();

// Readies a thread's decompressor for the next picture, however its use ended.
struct ResetAfterUse {
    Decompressor& d;
    ~ResetAfterUse() { jpeg_abort_decompress(&d.info); }
};

// Reads the header up to the first scan and takes its facts; the decompressor is then ready to
// decode. False with the decoder's message in d.err.message otherwise.
bool readHeader(Decompressor& d, const unsigned char* data, std::size_t size, JpegFacts& f);

// The bytes of the picture's pixels decoded at num/8.
std::int64_t decodedBytes(const JpegFacts& f, int num);

// Whether the decoder may take a picture on: a coefficient image it must buffer within its memory,
// and its work within the budget.
bool decoderCopes(const JpegFacts& f);

// Whether a decode at num/8 stays within the limits.
bool safeToDecode(const JpegFacts& f, int num);

// Whether the picture holds CMYK (or YCCK), which the decoder gives as CMYK for the caller to turn
// into RGB.
bool isCmyk(const JpegFacts& f);

} // namespace qorlith::jpegdecoder
