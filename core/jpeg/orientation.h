#pragma once
// The orientation a camera records in a JPEG's Exif segment (values 1 to 8): how the stored pixels
// turn and mirror to stand upright. Only the pixels shown turn; the stored bytes never change.
#include <cstddef>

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

} // namespace qorlith
