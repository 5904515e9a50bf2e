#pragma once
// The frame header of JPEG data as a PDF writer reads it before embedding the data, and the
// decision whether a picture can go into a PDF at all.
#include <QByteArrayView>

namespace qorlith::pdf {

struct JpegFrame {
    int width = 0;
    int height = 0;
    int components = 0;
    bool adobe = false;      // an APP14 "Adobe" segment: four-component values are stored inverted
    bool arithmetic = false; // arithmetic coding, which PDF's JPEG filter does not cover
};

// Reads the header up to the first scan with libjpeg. False when it cannot be read, when it holds
// stray bytes between the marker segments (which a decoder skips, but a PDF reader need not), or
// when the frame is not one a PDF can carry: not 8 bits per sample, lossless or hierarchical
// coding, not 1, 3 or 4 components.
bool readJpegHeader(QByteArrayView data, JpegFrame& frame);

// Whether the picture can go into a PDF: its header reads (above), and arithmetic-coded data
// converts to Huffman coding (tried in full, nothing kept; see huffmanjpeg.h).
bool readJpegFrame(QByteArrayView data, JpegFrame& frame);

} // namespace qorlith::pdf
