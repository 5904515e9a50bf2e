/*
 * Turns rows of pixels into JPEG data in memory through libjpeg. encodeJpeg turns away bad
 * arguments and works out the pitch, then compress runs the whole libjpeg sequence, with setUp
 * choosing the settings between the object's creation and its start. A libjpeg error jumps back
 * into compress, which returns false, and encodeJpeg then gives an empty string.
 */
#include "core/jpeg/jpegencode.h"

#include "core/jpeg/jpegerrors.h"

#include <bit>
#include <cstdlib>

namespace qorlith {

namespace {

// From this quality on the fast integer DCT's rounding shows; TurboJPEG switches to the accurate
// one there.
constexpr int kAccurateDctQuality = 96;

struct Layout {
    J_COLOR_SPACE space;
    int bytesPerPixel;
};

Layout layoutOf(JpegPixels pixels) {
    switch (pixels) {
    case JpegPixels::Grey:
        return {JCS_GRAYSCALE, 1};
    case JpegPixels::Rgb:
        return {JCS_EXT_RGB, 3};
    case JpegPixels::Xrgb32:
        // 0xFFRRGGBB lies in memory as BB GG RR FF on a little-endian machine and as FF RR GG BB
        // on a big-endian one.
        return {std::endian::native == std::endian::little ? JCS_EXT_BGRX : JCS_EXT_XRGB, 4};
    case JpegPixels::Cmyk:
        return {JCS_CMYK, 4};
    }
    return {JCS_UNKNOWN, 0};
}

// The luma's sampling factors across and down; the chroma's are 1 × 1.
void setSampling(jpeg_compress_struct& c, JpegSampling sampling) {
    const int across = sampling == JpegSampling::Chroma422 || sampling == JpegSampling::Chroma420;
    const int down = sampling == JpegSampling::Chroma420;
    for (int i = 0; i < c.num_components; ++i) {
        // The black of YCCK goes at the luma's resolution.
        const bool full = i == 0 || i == 3;
        // Chroma420 gives the luma 2 × 2 and Chroma422 gives it 2 × 1; Greyscale and Chroma444
        // leave it at 1 × 1.
        c.comp_info[i].h_samp_factor = full ? 1 + across : 1;
        c.comp_info[i].v_samp_factor = full ? 1 + down : 1;
    }
}

void setUp(jpeg_compress_struct& c, int width, int height, Layout layout,
           const JpegEncoding& encoding) {
    c.image_width = JDIMENSION(width);
    c.image_height = JDIMENSION(height);
    c.in_color_space = layout.space;
    c.input_components = layout.bytesPerPixel;
    // The defaults are derived from in_color_space, so it is set before them; they overwrite the
    // quality tables and the DCT method, so those come after.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, encoding.quality, TRUE);
    c.dct_method = encoding.quality >= kAccurateDctQuality ? JDCT_ISLOW : JDCT_FASTEST;
    if (encoding.sampling == JpegSampling::Greyscale)
        jpeg_set_colorspace(&c, JCS_GRAYSCALE);
    else
        jpeg_set_colorspace(&c, layout.space == JCS_CMYK ? JCS_YCCK : JCS_YCbCr);
    // The scan script is built from the colour space and component count, which must be settled by
    // now.
    if (encoding.progressive)
        jpeg_simple_progression(&c);
    // jpeg_set_colorspace resets the sampling factors, so this has to follow it.
    setSampling(c, encoding.sampling);
}

// Compresses into `*out` (malloc'd by libjpeg, for the caller to free, also after a failure).
// False on an error.
bool compress(const unsigned char* pixels, int width, int height, std::ptrdiff_t pitch,
              Layout layout, const JpegEncoding& encoding, unsigned char** out,
              unsigned long* size) {
    JpegErrors errors;
    jpeg_compress_struct c{};
    c.err = useJpegErrors(errors);
    // Set before the object is created, since creation can fail too; c starts zeroed, so
    // destroying it then finds nothing to release.
    if (setjmp(errors.jump)) {
        jpeg_destroy_compress(&c);
        return false;
    }
    jpeg_create_compress(&c);
    jpeg_mem_dest(&c, out, size);
    setUp(c, width, height, layout, encoding);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(pixels + std::ptrdiff_t(c.next_scanline) * pitch);
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    return true;
}

} // namespace

std::string encodeJpeg(const unsigned char* pixels, int width, int height, std::ptrdiff_t pitch,
                       JpegPixels layout, const JpegEncoding& encoding) {
    const Layout l = layoutOf(layout);
    // jpeg_set_quality clamps a quality out of range instead of failing, so the range is checked
    // here.
    if (!pixels || width <= 0 || height <= 0 || encoding.quality < 1 || encoding.quality > 100 ||
        l.bytesPerPixel == 0)
        return {};
    if (pitch == 0)
        pitch = std::ptrdiff_t(width) * l.bytesPerPixel;
    unsigned char* out = nullptr;
    unsigned long size = 0;
    std::string jpeg;
    if (compress(pixels, width, height, pitch, l, encoding, &out, &size))
        jpeg.assign(reinterpret_cast<const char*>(out), size);
    std::free(out);
    return jpeg;
}

} // namespace qorlith
