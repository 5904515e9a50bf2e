#pragma once
// The frame header of JPEG data as a PDF writer reads it before embedding the data unchanged.
#include <QByteArrayView>

namespace qorlith::pdf {

struct JpegFrame {
    int width = 0;
    int height = 0;
    int components = 0;
    bool adobe = false; // an APP14 "Adobe" segment: four-component values are stored inverted
};

// Walks the marker segments from the start of the data, one right after another (no stray bytes
// between them, unlike what a decoder tolerates), to the frame header. False when there is none,
// or when the frame cannot go into a PDF as it is: not 8 bits, or not 1, 3 or 4 components.
bool readJpegFrame(QByteArrayView data, JpegFrame& frame);

} // namespace qorlith::pdf
