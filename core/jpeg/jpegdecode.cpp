#include "core/jpeg/jpegdecode.h"

#include "core/jpeg/jpegerrors.h"
#include "core/jpeg/orientation.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace qorlith {

namespace {

// A decompressor whose memory is capped at kMaxCoefficientBytes (see jpegerrors.h).
struct Decompressor {
    jpeg_decompress_struct info{};
    JpegErrors err{};
    bool created = false;

    Decompressor() {
        useJpegErrors(err);
        created = create(*this);
    }
    ~Decompressor() {
        if (created)
            jpeg_destroy_decompress(&info);
    }
    Decompressor(const Decompressor&) = delete;
    Decompressor& operator=(const Decompressor&) = delete;

    static bool create(Decompressor& d) {
        if (setjmp(d.err.jump))
            return false;
        createJpegDecompressor(d.info, d.err);
        return true;
    }
};

// One decompressor per thread, made on first use; nullptr when it cannot be made.
Decompressor* decompressor() {
    thread_local Decompressor d;
    return d.created ? &d : nullptr;
}

// Readies a thread's decompressor for the next picture, however its use ended.
struct ResetAfterUse {
    Decompressor& d;
    ~ResetAfterUse() { jpeg_abort_decompress(&d.info); }
};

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

std::int64_t roundUp(std::int64_t value, std::int64_t step) {
    return (value + step - 1) / step * step;
}

// Markers the decoder's header lacks a name for: start of scan, start of image, and the one
// marker of no meaning.
constexpr int kSosMarker = 0xDA;
constexpr int kSoiMarker = 0xD8;
constexpr int kTemMarker = 0x01;

// A component's blocks as the decoder lays them out: rounded up to whole MCUs.
std::int64_t paddedBlocks(const jpeg_component_info& comp) {
    return roundUp(comp.width_in_blocks, comp.h_samp_factor) *
           roundUp(comp.height_in_blocks, comp.v_samp_factor);
}

// The blocks a scan of `count` components decodes: an interleaved scan goes over whole MCUs, a
// scan of one component over that component's blocks alone.
std::int64_t blocksOfScan(const jpeg_component_info* const* comps, int count) {
    std::int64_t blocks = 0;
    for (int i = 0; i < count; ++i)
        blocks += count == 1 ? std::int64_t(comps[i]->width_in_blocks) * comps[i]->height_in_blocks
                             : paddedBlocks(*comps[i]);
    return blocks;
}

// The blocks of the scan whose header (after its length) is `sos`, `length` bytes; 0 when the
// header is malformed, which the decoder refuses when it gets there.
std::int64_t blocksOfScan(const jpeg_decompress_struct& c, const unsigned char* sos,
                          std::size_t length) {
    const int count = length > 0 ? sos[0] : 0;
    if (count < 1 || count > MAX_COMPS_IN_SCAN || length < std::size_t(1 + 2 * count + 3))
        return 0;
    const jpeg_component_info* comps[MAX_COMPS_IN_SCAN];
    for (int i = 0; i < count; ++i) {
        const int id = sos[1 + 2 * i];
        const jpeg_component_info* found = nullptr;
        for (int k = 0; k < c.num_components && !found; ++k)
            if (c.comp_info[k].component_id == id)
                found = &c.comp_info[k];
        if (!found)
            return 0;
        comps[i] = found;
    }
    return blocksOfScan(comps, count);
}

// Walks the markers of the data after the first scan's header to the end, adding the blocks of
// each later scan. Entropy-coded data is passed over to the next marker as the decoder does (a
// 0xFF followed by a stuffed zero or a restart marker belongs to it); every other segment is
// skipped by its length. One pass over the bytes, whatever they hold.
std::int64_t laterScanBlocks(const jpeg_decompress_struct& c, const unsigned char* p,
                             const unsigned char* end) {
    std::int64_t blocks = 0;
    while (p < end) {
        p = static_cast<const unsigned char*>(std::memchr(p, 0xFF, std::size_t(end - p)));
        if (!p)
            break;
        while (p + 1 < end && p[1] == 0xFF) // fill bytes
            ++p;
        if (end - p < 2)
            break;
        const int marker = p[1];
        p += 2;
        if (marker == 0x00 || (marker >= JPEG_RST0 && marker <= JPEG_RST0 + 7) ||
            marker == kTemMarker || marker == kSoiMarker) // no segment follows
            continue;
        if (marker == JPEG_EOI || end - p < 2)
            break;
        const std::size_t length = std::size_t(p[0]) << 8 | p[1];
        if (length < 2 || std::size_t(end - p) < length)
            break;
        if (marker == kSosMarker)
            blocks += blocksOfScan(c, p + 2, length - 2);
        p += length;
    }
    return blocks;
}

// The decoding work of the picture whose header the decompressor has just read, up to its first
// scan; its source holds the rest of the data.
std::int64_t decodingWork(j_decompress_ptr c) {
    const std::int64_t first = blocksOfScan(c->cur_comp_info, c->comps_in_scan);
    if (!jpeg_has_multiple_scans(c))
        return first;
    const unsigned char* rest = c->src->next_input_byte;
    return first + laterScanBlocks(*c, rest, rest + c->src->bytes_in_buffer);
}

// Reads the header up to the first scan and takes its facts; the decompressor is then ready to
// decode. False with the decoder's message in d.err.message otherwise.
bool readHeader(Decompressor& d, const unsigned char* data, std::size_t size, JpegFacts& f) {
    j_decompress_ptr c = &d.info;
    clearJpegErrors(d.err);
    if (setjmp(d.err.jump))
        return false;
    jpeg_mem_src(c, data, static_cast<unsigned long>(size));
    jpeg_read_header(c, TRUE);
    if (!knownColourSpace(c->jpeg_color_space, f.colourSpace)) {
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
    for (jpeg_saved_marker_ptr m = c->marker_list; m; m = m->next) {
        if (m->marker == JPEG_APP0 + 1 && m->data_length >= 5 &&
            std::memcmp(m->data, "Exif\0", 5) == 0) {
            f.orientation = exifOrientation(m->data, m->data_length);
            break;
        }
    }
    f.coefficientBytes = 0;
    for (int i = 0; i < c->num_components; ++i)
        f.coefficientBytes += paddedBlocks(c->comp_info[i]) * std::int64_t(sizeof(JBLOCK));
    f.scanBlocks = decodingWork(c);
    return f.width > 0 && f.height > 0;
}

std::int64_t decodedBytes(const JpegFacts& f, int num) {
    return std::int64_t(jpegScaledDim(f.width, num)) * jpegScaledDim(f.height, num) * 4;
}

// Whether the decoder may take a picture on: a coefficient image it must buffer within its memory,
// and its work within the budget.
bool decoderCopes(const JpegFacts& f) {
    return (!f.multipleScans || f.coefficientBytes <= kMaxCoefficientBytes) && withinScanBudget(f);
}

// Whether a decode at num/8 stays within the limits.
bool safeToDecode(const JpegFacts& f, int num) {
    return decodedBytes(f, num) <= kMaxDecodedBytes && decoderCopes(f);
}

bool isCmyk(const JpegFacts& f) {
    return f.colourSpace == JpegFacts::ColourSpace::Cmyk ||
           f.colourSpace == JpegFacts::ColourSpace::Ycck;
}

// Rows the decoder fills at one call.
constexpr JDIMENSION kRowsAtOnce = 16;

// Decodes the picture whose header was read at num/8, as 4 bytes a pixel in colour space `out`,
// kRowsAtOnce rows at most at a time: place(first, count, rows) sets where rows first to
// first + count - 1 go, took(first, got) follows once the decoder filled `got` of them. A warning
// (corrupt or truncated data) still leaves the part that could be decoded; an error gives false.
// Neither callback may leave anything with a destructor behind on this frame's jump point.
template <class Place, class Took>
bool decodeRows(Decompressor& d, int num, J_COLOR_SPACE out, int width, int height, Place place,
                Took took) {
    j_decompress_ptr c = &d.info;
    if (setjmp(d.err.jump))
        return false;
    c->scale_num = unsigned(num);
    c->scale_denom = 8;
    c->out_color_space = out;
    jpeg_calc_output_dimensions(c);
    if (int(c->output_width) != width || int(c->output_height) != height ||
        c->output_components != 4)
        return false;
    jpeg_start_decompress(c);
    JSAMPROW rows[kRowsAtOnce];
    while (c->output_scanline < c->output_height) {
        const JDIMENSION first = c->output_scanline;
        const JDIMENSION count = std::min(kRowsAtOnce, c->output_height - first);
        place(int(first), int(count), rows);
        const JDIMENSION got = jpeg_read_scanlines(c, rows, count);
        if (got == 0)
            return false;
        took(int(first), int(got));
    }
    jpeg_finish_decompress(c);
    return true;
}

// Reads the header and, when a decode at num/8 stays within the limits, runs
// decode(decompressor, facts, width, height) with the decompressor ready at that scaled size.
template <class Decode>
bool decodeScaled(const unsigned char* data, std::size_t size, int num, Decode decode) {
    Decompressor* d = decompressor();
    if (num < 1 || num > 8 || !d)
        return false;
    const ResetAfterUse reset{*d};
    JpegFacts f;
    if (!readHeader(*d, data, size, f) || !safeToDecode(f, num))
        return false;
    return decode(*d, f, jpegScaledDim(f.width, num), jpegScaledDim(f.height, num));
}

// The decoder cannot turn CMYK into RGB; this does, in place.
void cmykToRgb(unsigned char* pixels, std::ptrdiff_t pitch, int width, int height, bool adobe) {
    for (int y = 0; y < height; ++y) {
        unsigned char* p = pixels + std::ptrdiff_t(y) * pitch;
        auto* line = reinterpret_cast<std::uint32_t*>(p);
        for (int x = 0; x < width; ++x, p += 4) {
            int c = p[0], m = p[1], yl = p[2], k = p[3];
            if (!adobe) { // plain CMYK; Adobe's files store the values inverted
                c = 255 - c, m = 255 - m, yl = 255 - yl, k = 255 - k;
            }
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
    facts = f;
    return true;
}

bool withinScanBudget(const JpegFacts& facts) {
    return !facts.multipleScans || facts.scanBlocks <= kMaxScanBlocks;
}

int jpegScaleFor(const JpegFacts& facts, int width, int height) {
    if (facts.width <= 0 || facts.height <= 0 || width <= 0 || height <= 0)
        return 0;
    int num = 1;
    while (num < 8 &&
           (jpegScaledDim(facts.width, num) < width || jpegScaledDim(facts.height, num) < height))
        ++num;
    while (num > 1 && decodedBytes(facts, num) > kMaxDecodedBytes)
        --num;
    return safeToDecode(facts, num) ? num : 0;
}

bool decodeJpeg(const unsigned char* data, std::size_t size, int num, unsigned char* pixels,
                std::ptrdiff_t pitch) {
    return decodeScaled(data, size, num, [&](Decompressor& d, const JpegFacts& f, int w, int h) {
        const bool cmyk = isCmyk(f);
        const auto place = [&](int first, int count, JSAMPROW* rows) {
            for (int i = 0; i < count; ++i)
                rows[i] = pixels + std::ptrdiff_t(first + i) * pitch;
        };
        if (!decodeRows(d, num, cmyk ? JCS_CMYK : JCS_EXT_BGRX, w, h, place, [](int, int) {}))
            return false;
        if (cmyk)
            cmykToRgb(pixels, pitch, w, h, f.adobeMarker);
        return true;
    });
}

bool decodeJpegRows(const unsigned char* data, std::size_t size, int num, JpegRowSink& sink) {
    return decodeScaled(data, size, num, [&](Decompressor& d, const JpegFacts& f, int w, int h) {
        const bool cmyk = isCmyk(f);
        std::vector<std::uint32_t> buffer(std::size_t(w) * kRowsAtOnce);
        const auto row = [&](int i) { return buffer.data() + std::size_t(i) * std::size_t(w); };
        const auto place = [&](int, int count, JSAMPROW* rows) {
            for (int i = 0; i < count; ++i)
                rows[i] = reinterpret_cast<JSAMPROW>(row(i));
        };
        const auto took = [&](int first, int got) {
            if (cmyk)
                cmykToRgb(reinterpret_cast<unsigned char*>(row(0)), std::ptrdiff_t(w) * 4, w, got,
                          f.adobeMarker);
            for (int i = 0; i < got; ++i)
                sink.row(first + i, row(i));
        };
        return decodeRows(d, num, cmyk ? JCS_CMYK : JCS_EXT_BGRX, w, h, place, took);
    });
}

bool decodeJpegRegion(const unsigned char* data, std::size_t size, int x, int y, int width,
                      int height, unsigned char* pixels, std::ptrdiff_t pitch) {
    Decompressor* d = decompressor();
    if (!d || width <= 0 || height <= 0 || x < 0 || y < 0 || x % 32 != 0)
        return false;
    const ResetAfterUse reset{*d};
    JpegFacts f;
    const std::int64_t right = std::int64_t(x) + width, bottom = std::int64_t(y) + height;
    if (!readHeader(*d, data, size, f) || right > f.width || bottom > f.height ||
        (right != f.width && right % 32 != 0) ||
        std::int64_t(width) * height * 4 > kMaxDecodedBytes || !decoderCopes(f))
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
    if (width != f.width) {
        JDIMENSION left = JDIMENSION(x), cropped = JDIMENSION(width);
        jpeg_crop_scanline(c, &left, &cropped);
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
    return true;
}

} // namespace qorlith
