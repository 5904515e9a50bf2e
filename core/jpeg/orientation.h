#pragma once
// The orientation a camera records in a JPEG's Exif segment (values 1 to 8): how the stored pixels
// turn and mirror to stand upright. The pixels shown turn by it; a turn the user asks for rewrites
// the tag alone, never the compressed image data.
#include <cstddef>
#include <string>

namespace qorlith {

constexpr int kOrientationUpright = 1;

// The orientation tag of IFD0 in an APP1 segment's data (starting "Exif\0\0"); upright when the
// data is no Exif, the tag is missing or unreadable, or its value is out of range.
int exifOrientation(const unsigned char* app1, std::size_t size);

// Whether the orientation turns the picture a quarter turn, swapping width and height.
constexpr bool swapsAxes(int orientation) {
    return orientation >= 5 && orientation <= 8;
}

// The affine map from a stored picture's coordinates (width × height, y going down) to the
// upright picture's: x' = m11·x + m21·y + dx, y' = m12·x + m22·y + dy (the order QTransform and
// cairo_matrix_t take). Pixel edges map to pixel edges.
struct OrientationMatrix {
    int m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;
};
OrientationMatrix orientationMatrix(int orientation, int width, int height);

// The orientation a picture stands in after a quarter turn to the left or to the right of how it
// stands in `orientation` (mirroring kept); a value outside 1 to 8 counts as upright.
int turnedOrientation(int orientation, bool clockwise);

// JPEG data (`size` bytes) with the orientation tag of its Exif segment set to `orientation` (1 to
// 8), into `out`. The segment the readers take, the first APP1 that is Exif, keeps every other
// byte: its tag's entry is rewritten in place, or, where its first directory lacks the tag, a copy
// of that directory with the tag is appended to the segment and named the first (the old one stays
// unread, so no offset moves). Where that would outgrow a segment, or the Exif data cannot be read,
// the segment gives way to a minimal one. Without Exif, a minimal segment is inserted after the
// APP0 segments that open the data (or right after SOI); an upright picture without Exif is left as
// it is. Every byte from the first segment that is no APP1 Exif on stays as it was. False, leaving
// `out` untouched, when the data is no JPEG (no SOI, or segments broken before the first scan) or
// the orientation is out of range.
bool jpegWithOrientation(const unsigned char* jpeg, std::size_t size, int orientation,
                         std::string& out);

} // namespace qorlith
