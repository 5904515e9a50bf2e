#include "thumbnailer/shrink.h"

#include <algorithm>
#include <cmath>

namespace qorlith {

Footprints footprints(int from, int to) {
    Footprints f;
    const double step = double(from) / to;
    f.taps = std::min(int(std::ceil(step)) + 1, from);
    f.first.resize(std::size_t(to));
    f.weights.assign(std::size_t(to) * std::size_t(f.taps), 0);
    for (int i = 0; i < to; ++i) {
        const double begin = i * step, end = std::min(double(from), (i + 1) * step);
        const int covered = std::min(from - 1, int(begin));
        const int last = std::clamp(int(std::ceil(end)) - 1, covered, covered + f.taps - 1);
        // Moved back near the end, so that all `taps` sources lie within the row.
        const int first = std::min(covered, from - f.taps);
        std::uint32_t* w = f.weights.data() + std::size_t(i) * std::size_t(f.taps);
        // Each source's share is the difference of two rounded edges of the footprint, so the
        // shares add up to exactly 65536 however many there are, and none goes below zero.
        const double total = std::max(end - begin, 1e-9);
        const auto edge = [&](double t) {
            return std::uint32_t(std::llround(65536.0 * (t - begin) / total));
        };
        for (int s = covered; s <= last; ++s)
            w[s - first] = edge(std::min(end, s + 1.0)) - edge(std::max(begin, double(s)));
        f.first[std::size_t(i)] = first;
    }
    return f;
}

ThumbnailMaker::ThumbnailMaker(int decodedWidth, int decodedHeight, int width, int height,
                               int orientation)
    : across_(footprints(decodedWidth, width)), down_(footprints(decodedHeight, height)),
      width_(width), height_(height), matrix_(orientationMatrix(orientation, width, height)),
      ring_(std::size_t(down_.taps) * std::size_t(width) * 3) {
    image_.width = swapsAxes(orientation) ? height : width;
    image_.height = swapsAxes(orientation) ? width : height;
    image_.rgb.resize(std::size_t(width) * std::size_t(height) * 3);
}

void ThumbnailMaker::row(int y, const std::uint32_t* pixels) {
    // Across first, into the ring of rows that the output rows still to come need.
    std::uint32_t* out = ringRow(y);
    const int taps = across_.taps;
    for (int x = 0; x < width_; ++x) {
        const std::uint32_t* in = pixels + across_.first[std::size_t(x)];
        const std::uint32_t* w = across_.weights.data() + std::size_t(x) * std::size_t(taps);
        std::uint32_t r = 0, g = 0, b = 0;
        for (int k = 0; k < taps; ++k) {
            const std::uint32_t p = in[k];
            r += ((p >> 16) & 0xFF) * w[k];
            g += ((p >> 8) & 0xFF) * w[k];
            b += (p & 0xFF) * w[k];
        }
        out[3 * x] = r, out[3 * x + 1] = g, out[3 * x + 2] = b;
    }
    while (next_ < height_ && down_.last(next_) <= y)
        makeRow(next_++);
}

void ThumbnailMaker::makeRow(int y) {
    const int first = down_.first[std::size_t(y)];
    const std::uint32_t* w = down_.weights.data() + std::size_t(y) * std::size_t(down_.taps);
    int used = down_.taps;
    while (used > 1 && w[used - 1] == 0)
        --used;
    // Where the row's first pixel goes and how the next one moves: each pixel's centre goes
    // where the orientation's map takes it, in doubled coordinates to stay whole numbers.
    const int u0 = (matrix_.m11 + matrix_.m21 * (2 * y + 1) + 2 * matrix_.dx) / 2;
    const int v0 = (matrix_.m12 + matrix_.m22 * (2 * y + 1) + 2 * matrix_.dy) / 2;
    const std::ptrdiff_t start = (std::ptrdiff_t(v0) * image_.width + u0) * 3;
    const std::ptrdiff_t stride = (std::ptrdiff_t(matrix_.m12) * image_.width + matrix_.m11) * 3;
    for (int x = 0; x < width_; ++x) {
        unsigned char* to = image_.rgb.data() + start + x * stride;
        std::uint64_t sum[3] = {};
        for (int k = 0; k < used; ++k) {
            const std::uint32_t* in = ringRow(first + k) + 3 * x;
            for (int c = 0; c < 3; ++c)
                sum[c] += std::uint64_t(in[c]) * w[k];
        }
        for (int c = 0; c < 3; ++c)
            to[c] = static_cast<unsigned char>(
                std::min<std::uint64_t>(255, (sum[c] + (std::uint64_t(1) << 31)) >> 32));
    }
}

} // namespace qorlith
