#pragma once
// JPEG data encoded from pixels through libjpeg, with the standard library alone: the one encoder
// of the suite, with which its tests, benchmarks and fuzzing corpora make their pictures. Every
// setting that shapes the data is the caller's to name.
#include <cstddef>
#include <string>

namespace qorlith {

// How the pixels handed to encodeJpeg are laid out, rows top to bottom.
enum class JpegPixels {
    Grey,   // one byte a pixel
    Rgb,    // three bytes a pixel: red, green, blue
    Xrgb32, // 32-bit pixels 0xFFRRGGBB in native byte order, as the decoder gives them
    // Four bytes a pixel: cyan, magenta, yellow, black, stored as given (Adobe's files hold them
    // inverted) in YCCK with Adobe's segment.
    Cmyk,
};

// How the colour is stored: as YCbCr with its chroma at full size, halved across, or halved both
// ways, or as one grey component.
enum class JpegSampling { Chroma444, Chroma422, Chroma420, Greyscale };

struct JpegEncoding {
    int quality;              // 1 to 100, as libjpeg scales its standard tables
    JpegSampling sampling;    // Grey pixels only as Greyscale, Cmyk ones never
    bool progressive = false; // libjpeg's standard progression, else one sequential scan
};

// Encodes `width` × `height` pixels laid out as `layout`, rows `pitch` bytes apart (0 when they
// follow one another). The DCT is libjpeg's fast integer one below quality 96 and its accurate one
// from there, as libjpeg-turbo's TurboJPEG API chooses. Empty when libjpeg refuses: a side outside
// 1 to 65500, a quality outside 1 to 100, grey pixels asked for in colour or CMYK ones in grey.
std::string encodeJpeg(const unsigned char* pixels, int width, int height, std::ptrdiff_t pitch,
                       JpegPixels layout, const JpegEncoding& encoding);

} // namespace qorlith
