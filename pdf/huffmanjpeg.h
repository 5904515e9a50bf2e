#pragma once
// Lossless conversion of JPEG data to Huffman coding, for arithmetic-coded pictures, which PDF's
// JPEG filter does not cover. The DCT coefficients are read and written again, as jpegtran does,
// never decoded to pixels: the converted data decodes to the very pixels of the original. It is
// sequential (baseline where the quantisation tables allow) with tables made for the picture.
// The original's APPn and COM segments are copied as they are, its JFIF and Adobe segments
// included, and libjpeg adds none of its own: the colour transform and the inversion of Adobe
// CMYK stay as they were.
#include <QByteArrayView>
#include <functional>

namespace qorlith::pdf {

// Converts the data and hands the result to `take` once, when the conversion is done; the bytes
// live only during that call. False when the data cannot be converted: unreadable, more than
// kMaxJpegScans scans, or coefficients needing more than kMaxCoefficientBytes to hold.
bool convertToHuffman(QByteArrayView jpeg, const std::function<void(QByteArrayView)>& take);

// Whether convertToHuffman succeeds on the data; what it writes is counted, not kept.
bool convertsToHuffman(QByteArrayView jpeg);

} // namespace qorlith::pdf
