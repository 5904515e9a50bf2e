// The header of a picture read, with the decoding work its scans ask for, and the limits a decode
// is held to; the decompressor each thread reads and decodes with.
#include "core/jpeg/jpegdecompressor.h"

#include "core/jpeg/orientation.h"

#include <cstdio>
#include <cstring>

namespace qorlith {

namespace jpegdecoder {

namespace {

// Makes the decompressor, which can fail; apart from the constructor so that the jump lands in a
// frame of its own.
bool create(Decompressor& d) {
    if (setjmp(d.err.jump))
        return false;
    createJpegDecompressor(d.info, d.err);
    return true;
}

} // namespace

Decompressor::Decompressor() {
    useJpegErrors(err);
    created = create(*this);
}

Decompressor::~Decompressor() {
    if (created)
        jpeg_destroy_decompress(&info);
}

Decompressor* decompressor() {
    thread_local Decompressor d;
    return d.created ? &d : nullptr;
}

namespace {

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

} // namespace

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

bool decoderCopes(const JpegFacts& f) {
    return (!f.multipleScans || f.coefficientBytes <= kMaxCoefficientBytes) && withinScanBudget(f);
}

bool safeToDecode(const JpegFacts& f, int num) {
    return decodedBytes(f, num) <= kMaxDecodedBytes && decoderCopes(f);
}

bool isCmyk(const JpegFacts& f) {
    return f.colourSpace == JpegFacts::ColourSpace::Cmyk ||
           f.colourSpace == JpegFacts::ColourSpace::Ycck;
}

} // namespace jpegdecoder

using namespace jpegdecoder;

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

JpegHeadRead readJpegHeadFacts(const unsigned char* data, std::size_t size, std::size_t total,
                               JpegFacts& facts, std::string* why) {
    if (size >= total)
        return readJpegFacts(data, size, facts, why) ? JpegHeadRead::Read : JpegHeadRead::NeedMore;
    Decompressor* d = decompressor();
    if (!d)
        return JpegHeadRead::NeedMore;
    const ResetAfterUse reset{*d};
    JpegFacts f;
    // Bytes left over after the header show that it ended before them: the decoder never looked
    // further, so the whole data gives the same header.
    if (!readHeader(*d, data, size, f) || d->info.src->bytes_in_buffer == 0)
        return JpegHeadRead::NeedMore;
    facts = f;
    return JpegHeadRead::Read;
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

} // namespace qorlith
