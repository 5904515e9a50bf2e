/*
 * Turns JPEG data into 4-byte pixels with libjpeg: whole, in bands of rows handed to a sink, or as
 * a region at full size. The decode functions borrow the thread's one decompressor, read the
 * header anew, check the memory limits and only then decode; readJpegFacts stops after the header.
 * Library errors come back by longjmp, so each stage sets its own jump point before calling the
 * library. ResetAfterUse then readies the decompressor for the next picture on success and failure
 * alike.
 */
#include "jpegdecode.h"

#include "jpegerrors.h"
#include "orientation.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace qorlith {

namespace {

// A decompressor whose memory is capped at kMaxCoefficientBytes (see jpegerrors.h).
struct Decompressor {
    jpeg_decompress_struct info{};
    JpegErrors err{};
    // Tells the destructor and decompressor() whether `info` was set up; a failed creation leaves
    // it false.
    bool created = false;

    Decompressor() {
        useJpegErrors(err);
        created = create(*this);
    }
    ~Decompressor() {
        if (created)
            jpeg_destroy_decompress(&info);
    }
    // A copy would share the library's memory and destroy it a second time.
    Decompressor(const Decompressor&) = delete;
    Decompressor& operator=(const Decompressor&) = delete;

    static bool create(Decompressor& d) {
        // A jump may only land in a function that is still running, so this point serves creation
        // alone; readHeader and the decoding code each set `err.jump` again.
        if (setjmp(d.err.jump))
            return false;
        createJpegDecompressor(d.info, d.err);
        return true;
    }
};

// One decompressor per thread, made on first use; nullptr when it cannot be made.
Decompressor* decompressor() {
    // A failed creation is kept too: the thread gets nullptr from then on, without another try.
    thread_local Decompressor d;
    return d.created ? &d : nullptr;
}

// Readies a thread's decompressor for the next picture, however its use ended.
struct ResetAfterUse {
    Decompressor& d;
    // Aborting frees the memory of the current picture but keeps the decompressor itself, so an
    // early return in the middle of a decode needs no cleanup of its own.
    ~ResetAfterUse() { jpeg_abort_decompress(&d.info); }
};

// Leaves `out` untouched when it returns false, as for JCS_UNKNOWN.
bool knownColourSpace(J_COLOR_SPACE cs, JpegFacts::ColourSpace& out) {
    switch (cs) {
    case JCS_GRAYSCALE:
        out = JpegFacts::ColourSpace::Grey;
        return true;
    case JCS_RGB:
        out = JpegFacts::ColourSpace::Rgb;
        return true;
    case JCS_YCbCr:
        out = JpegFacts::ColourSpace::YCbCr;
        return true;
    case JCS_CMYK:
        out = JpegFacts::ColourSpace::Cmyk;
        return true;
    case JCS_YCCK:
        out = JpegFacts::ColourSpace::Ycck;
        return true;
    default:
        return false;
    }
}

// For a value of 0 or more and a positive step: 5 blocks in steps of 2 give (5 + 1) / 2 * 2 = 6.
std::int64_t roundUp(std::int64_t value, std::int64_t step) {
    return (value + step - 1) / step * step;
}

// Reads the header up to the first scan and takes its facts; the decompressor is then ready to
// decode. False with the decoder's message in d.err.message otherwise.
bool readHeader(Decompressor& d, const unsigned char* data, std::size_t size, JpegFacts& f) {
    j_decompress_ptr c = &d.info;
    // The error record outlives each picture, so it is cleared before this one can add to it.
    clearJpegErrors(d.err);
    if (setjmp(d.err.jump))
        return false;
    // The library reads straight from `data` without copying it, so the bytes must stay in place
    // until the decode is over.
    jpeg_mem_src(c, data, static_cast<unsigned long>(size));
    jpeg_read_header(c, TRUE);
    if (!knownColourSpace(c->jpeg_color_space, f.colourSpace)) {
        // The library raises no error here, so the message is written by hand for readJpegFacts to
        // pass on.
        std::snprintf(d.err.message, JMSG_LENGTH_MAX, "Could not determine colorspace");
        return false;
    }
    f.width = int(c->image_width);
    f.height = int(c->image_height);
    f.components = c->num_components;
    f.precision = c->data_precision;
    f.progressive = c->progressive_mode;
    f.arithmetic = c->arith_code;
    f.adobeMarker = c->saw_Adobe_marker;
    f.adobeTransform = c->Adobe_transform;
    f.multipleScans = jpeg_has_multiple_scans(c);
    f.strayBytes = d.err.strayBytes;
    // The list holds just the markers the decompressor was told to save. APP1 also carries other
    // data, such as XMP, so the search goes on until one starts with "Exif"; that one decides,
    // even if its tag turns out unreadable.
    for (jpeg_saved_marker_ptr m = c->marker_list; m; m = m->next) {
        if (m->marker == JPEG_APP0 + 1 && m->data_length >= 5 &&
            std::memcmp(m->data, "Exif\0", 5) == 0) {
            f.orientation = exifOrientation(m->data, m->data_length);
            break;
        }
    }
    // As the decoder lays it out: each component's blocks, rounded up to whole MCUs.
    f.coefficientBytes = 0;
    // Example: a component 101 blocks wide and 75 high with sampling factors 2 and 2 counts as 102
    // × 76 blocks, each of 64 coefficients.
    for (int i = 0; i < c->num_components; ++i) {
        const jpeg_component_info& comp = c->comp_info[i];
        f.coefficientBytes += roundUp(comp.width_in_blocks, comp.h_samp_factor) *
                              roundUp(comp.height_in_blocks, comp.v_samp_factor) *
                              std::int64_t(sizeof(JBLOCK));
    }
    return f.width > 0 && f.height > 0;
}

std::int64_t decodedBytes(const JpegFacts& f, int num) {
    // The first factor is widened before multiplying: 65000 × 65000 × 4 is about 16.9 thousand
    // million, far beyond 32 bits.
    return std::int64_t(jpegScaledDim(f.width, num)) * jpegScaledDim(f.height, num) * 4;
}

// Whether a decode at num/8 stays within both limits.
bool safeToDecode(const JpegFacts& f, int num) {
    // A picture in one scan is decoded a few block rows at a time; with several scans the library
    // must buffer the coefficients of the whole picture, whatever the scale, so only then does
    // their size count.
    return decodedBytes(f, num) <= kMaxDecodedBytes &&
           (!f.multipleScans || f.coefficientBytes <= kMaxCoefficientBytes);
}

// Both are decoded to JCS_CMYK, since the library turns YCCK into CMYK but neither into RGB.
bool isCmyk(const JpegFacts& f) {
    return f.colourSpace == JpegFacts::ColourSpace::Cmyk ||
           f.colourSpace == JpegFacts::ColourSpace::Ycck;
}

// Decodes the picture whose header was read at num/8 into rows `pitch` bytes apart, as 4 bytes a
// pixel in colour space `out`. A warning (corrupt or truncated data) still leaves the part that
// could be decoded; an error gives false.
bool decodeRows(Decompressor& d, int num, J_COLOR_SPACE out, int width, int height,
                unsigned char* pixels, std::ptrdiff_t pitch) {
    j_decompress_ptr c = &d.info;
    if (setjmp(d.err.jump))
        return false;
    // The scale and colour space take effect only when set after the header is read and before
    // decompression starts.
    c->scale_num = unsigned(num);
    c->scale_denom = 8;
    c->out_color_space = out;
    jpeg_calc_output_dimensions(c);
    // Checked before a row is written: `pixels` was sized by jpegScaledDim, and a library that
    // rounded otherwise would write past its rows.
    if (int(c->output_width) != width || int(c->output_height) != height ||
        c->output_components != 4)
        return false;
    jpeg_start_decompress(c);
    constexpr JDIMENSION kRowsAtOnce = 16;
    JSAMPROW rows[kRowsAtOnce];
    while (c->output_scanline < c->output_height) {
        const JDIMENSION first = c->output_scanline;
        // With 100 rows, the last turn starts at row 96 and asks for 4. The library may deliver
        // fewer than asked, so the loop goes by output_scanline, which the library moves on.
        const JDIMENSION count = std::min(kRowsAtOnce, c->output_height - first);
        for (JDIMENSION i = 0; i < count; ++i)
            rows[i] = pixels + std::ptrdiff_t(first + i) * pitch;
        // Without progress output_scanline would stay put and the loop would never end.
        if (jpeg_read_scanlines(c, rows, count) == 0)
            return false;
    }
    // An error raised here still gives false, though the rows are already written; after false the
    // content of `pixels` is not to be relied on.
    jpeg_finish_decompress(c);
    return true;
}

// The decoder cannot turn CMYK into RGB; this does, in place.
void cmykToRgb(unsigned char* pixels, std::ptrdiff_t pitch, int width, int height, bool adobe) {
    for (int y = 0; y < height; ++y) {
        unsigned char* p = pixels + std::ptrdiff_t(y) * pitch;
        // Pixels are written as whole 32-bit values, so `pixels` and `pitch` must be multiples of
        // 4.
        auto* line = reinterpret_cast<std::uint32_t*>(p);
        for (int x = 0; x < width; ++x, p += 4) {
            // All four bytes are read before the pixel is written over them.
            int c = p[0], m = p[1], yl = p[2], k = p[3];
            if (!adobe) { // plain CMYK; Adobe's files store the values inverted
                c = 255 - c, m = 255 - m, yl = 255 - yl, k = 255 - k;
            }
            // The values are inverted by now, 255 meaning no ink, so each colour is scaled by the
            // black channel: c = 255 with k = 128 gives red 128, and k = 0 gives black whatever
            // the colour.
            line[x] = 0xFF000000u | std::uint32_t(c * k / 255) << 16 |
                      std::uint32_t(m * k / 255) << 8 | std::uint32_t(yl * k / 255);
        }
    }
}

} // namespace

bool readJpegFacts(const unsigned char* data, std::size_t size, JpegFacts& facts,
                   std::string* why) {
    Decompressor* d = decompressor();
    if (!d) {
        if (why)
            *why = "decoder unavailable";
        return false;
    }
    const ResetAfterUse reset{*d};
    JpegFacts f;
    if (!readHeader(*d, data, size, f)) {
        if (why)
            *why = d->err.message;
        return false;
    }
    // Copied only on success, so a failed read leaves the caller's facts as they were.
    facts = f;
    return true;
}

int jpegScaleFor(const JpegFacts& facts, int width, int height) {
    if (facts.width <= 0 || facts.height <= 0 || width <= 0 || height <= 0)
        return 0;
    int num = 1;
    // Drawing 4000 × 3000 at 1000 × 700: 1/8 gives a width of only 500, 2/8 gives 1000 × 750, so 2
    // is taken. A target larger than the picture ends at 8, since pictures are never enlarged
    // here.
    while (num < 8 &&
           (jpegScaledDim(facts.width, num) < width || jpegScaledDim(facts.height, num) < height))
        ++num;
    while (num > 1 && decodedBytes(facts, num) > kMaxDecodedBytes)
        --num;
    // Even 1/8 can be too large, and no scale helps against an oversized coefficient buffer; both
    // give 0.
    return safeToDecode(facts, num) ? num : 0;
}

bool decodeJpeg(const unsigned char* data, std::size_t size, int num, unsigned char* pixels,
                std::ptrdiff_t pitch) {
    Decompressor* d = decompressor();
    if (num < 1 || num > 8 || !d)
        return false;
    const ResetAfterUse reset{*d};
    JpegFacts f;
    // The limits are checked against the header of this very data, not against facts the caller
    // may hold from earlier.
    if (!readHeader(*d, data, size, f) || !safeToDecode(f, num))
        return false;
    // The caller's buffer must hold this many rows of this many 4-byte pixels, `pitch` bytes
    // apart.
    const int width = jpegScaledDim(f.width, num), height = jpegScaledDim(f.height, num);
    const bool cmyk = isCmyk(f);
    if (!decodeRows(*d, num, cmyk ? JCS_CMYK : JCS_EXT_BGRX, width, height, pixels, pitch))
        return false;
    if (cmyk)
        cmykToRgb(pixels, pitch, width, height, f.adobeMarker);
    return true;
}

bool decodeJpegRows(const unsigned char* data, std::size_t size, int num, JpegRowSink& sink) {
    Decompressor* d = decompressor();
    if (num < 1 || num > 8 || !d)
        return false;
    const ResetAfterUse reset{*d};
    JpegFacts f;
    if (!readHeader(*d, data, size, f) || !safeToDecode(f, num))
        return false;
    const int width = jpegScaledDim(f.width, num), height = jpegScaledDim(f.height, num);
    const bool cmyk = isCmyk(f);
    constexpr int kRowsAtOnce = 16;
    // Made before the jump point below: nothing with a destructor may begin after it.
    std::vector<std::uint32_t> rows(std::size_t(width) * kRowsAtOnce);
    j_decompress_ptr c = &d->info;
    // An error jumps back into this same function, so its return still frees `rows` and runs
    // `reset`.
    if (setjmp(d->err.jump))
        return false;
    c->scale_num = unsigned(num);
    c->scale_denom = 8;
    c->out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRX;
    jpeg_calc_output_dimensions(c);
    if (int(c->output_width) != width || int(c->output_height) != height ||
        c->output_components != 4)
        return false;
    jpeg_start_decompress(c);
    JSAMPROW pointers[kRowsAtOnce];
    // The same 16 rows are filled again for each band.
    for (int i = 0; i < kRowsAtOnce; ++i)
        pointers[i] = reinterpret_cast<JSAMPROW>(rows.data() + std::size_t(i) * std::size_t(width));
    while (c->output_scanline < c->output_height) {
        const int first = int(c->output_scanline);
        const JDIMENSION count =
            std::min(JDIMENSION(kRowsAtOnce), c->output_height - c->output_scanline);
        const JDIMENSION got = jpeg_read_scanlines(c, pointers, count);
        if (got == 0)
            return false;
        // Only the rows just delivered are converted, before the sink sees them.
        if (cmyk)
            cmykToRgb(pointers[0], std::ptrdiff_t(width) * 4, width, int(got), f.adobeMarker);
        // The next band overwrites these rows, so a sink that needs them longer must copy them.
        // Rows handed over before a later error are not taken back.
        for (JDIMENSION i = 0; i < got; ++i)
            sink.row(first + int(i), rows.data() + std::size_t(i) * std::size_t(width));
    }
    jpeg_finish_decompress(c);
    return true;
}

bool decodeJpegRegion(const unsigned char* data, std::size_t size, int x, int y, int width,
                      int height, unsigned char* pixels, std::ptrdiff_t pitch) {
    Decompressor* d = decompressor();
    // The library can start a cropped row only where a block group (iMCU) begins. At full size
    // these are 8, 16 or 32 pixels wide for horizontal sampling factors 1, 2 and 4, and 32 is a
    // multiple of each.
    if (!d || width <= 0 || height <= 0 || x < 0 || y < 0 || x % 32 != 0)
        return false;
    const ResetAfterUse reset{*d};
    JpegFacts f;
    // Summed in 64 bits, since x + width may not fit an int.
    const std::int64_t right = std::int64_t(x) + width, bottom = std::int64_t(y) + height;
    // The pixel limit counts the region alone, so a part of a picture too large to decode whole
    // can still be read; the coefficient limit counts the whole picture.
    if (!readHeader(*d, data, size, f) || right > f.width || bottom > f.height ||
        (right != f.width && right % 32 != 0) ||
        std::int64_t(width) * height * 4 > kMaxDecodedBytes ||
        (f.multipleScans && f.coefficientBytes > kMaxCoefficientBytes))
        return false;
    const bool cmyk = isCmyk(f);
    j_decompress_ptr c = &d->info;
    if (setjmp(d->err.jump))
        return false;
    c->scale_num = 8;
    c->scale_denom = 8;
    c->out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRX;
    jpeg_start_decompress(c);
    if (c->output_components != 4)
        return false;
    // Cropping has to come after the start and before the first row. A region of full width begins
    // at 0 and needs none.
    if (width != f.width) {
        JDIMENSION left = JDIMENSION(x), cropped = JDIMENSION(width);
        jpeg_crop_scanline(c, &left, &cropped);
        // The library moves the left edge back to a group's start and widens the row to match.
        // With a sampling factor of 3 the groups are 24 pixels wide, so x = 32 would become 24 and
        // the rows would no longer fit the buffer.
        if (int(left) != x || int(cropped) != width)
            return false;
    }
    if (y > 0 && jpeg_skip_scanlines(c, JDIMENSION(y)) != JDIMENSION(y))
        return false;
    for (int row = 0; row < height;) {
        JSAMPROW rows[16];
        const int n = std::min(16, height - row);
        for (int i = 0; i < n; ++i)
            rows[i] = pixels + std::ptrdiff_t(row + i) * pitch;
        const JDIMENSION got = jpeg_read_scanlines(c, rows, JDIMENSION(n));
        if (got == 0)
            return false;
        row += int(got);
    }
    if (cmyk)
        cmykToRgb(pixels, pitch, width, height, f.adobeMarker);
    // jpeg_finish_decompress would raise an error while rows below the region are unread, so the
    // abort in `reset` ends the decode instead.
    return true;
}

} // namespace qorlith
