// Pictures decoded at a DCT scale: whole into the caller's pixels, by rows into a sink, or a region
// of the full-size picture.
#include "core/jpeg/jpegdecode.h"

#include "core/jpeg/jpegdecompressor.h"

#include <algorithm>
#include <vector>

namespace qorlith {

using namespace jpegdecoder;

namespace {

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
    if (!d || width <= 0 || height <= 0 || x < 0 || y < 0 || x % kJpegRegionColumns != 0)
        return false;
    const ResetAfterUse reset{*d};
    JpegFacts f;
    const std::int64_t right = std::int64_t(x) + width, bottom = std::int64_t(y) + height;
    if (!readHeader(*d, data, size, f) || right > f.width || bottom > f.height ||
        (right != f.width && right % kJpegRegionColumns != 0) ||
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
        JSAMPROW rows[kRowsAtOnce];
        const int n = std::min(int(kRowsAtOnce), height - row);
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
