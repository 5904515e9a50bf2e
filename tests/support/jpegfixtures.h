#pragma once
// JPEG data made for tests with the encoder of libjpeg-turbo.
#include <QByteArray>
#include <QColor>

namespace qorlith::test {

enum class JpegKind { Baseline, Progressive, Greyscale, Cmyk };

// A w × h picture filled with `colour`.
QByteArray makeJpeg(int w, int h, QColor colour = Qt::red, JpegKind kind = JpegKind::Baseline);
// A w × h picture of random noise at high quality: a few bytes per pixel, as large as JPEG data
// of that size gets.
QByteArray makeNoiseJpeg(int w, int h);
// A w × h picture: left half `left`, right half `right` (to check orientation after scaling).
QByteArray makeSplitJpeg(int w, int h, QColor left, QColor right);

} // namespace qorlith::test
