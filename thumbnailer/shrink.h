#pragma once
// Shrinking a picture to its thumbnail as the decoder hands over its rows.
#include "core/jpeg/jpegdecode.h"
#include "core/jpeg/orientation.h"
#include "thumbnailer/thumbnail.h"

#include <cstdint>
#include <vector>

namespace qorlith {

// How `to` output positions average `from` source positions: a box filter over each one's exact
// footprint, for any ratio. Output position i takes `taps` sources from first[i] on, with shares
// weights[i * taps + k] in 1/65536 that add up exactly (zero where its footprint is shorter).
struct Footprints {
    int taps = 1;
    std::vector<int> first;
    std::vector<std::uint32_t> weights;
    int last(int i) const {
        int k = taps - 1;
        while (k > 0 && weights[std::size_t(i * taps + k)] == 0)
            --k;
        return first[std::size_t(i)] + k;
    }
};
Footprints footprints(int from, int to);

// Takes a picture's decoded rows (`decodedWidth` × `decodedHeight`) as they come, averages them
// down to `width` × `height` (the thumbnail's size as the picture is stored) and puts each pixel
// where the Exif `orientation` turns it: no whole decoded image is ever held.
class ThumbnailMaker final : public JpegRowSink {
public:
    ThumbnailMaker(int decodedWidth, int decodedHeight, int width, int height, int orientation);
    void row(int y, const std::uint32_t* pixels) override;
    // The thumbnail once every row came; null when the decode stopped short.
    Thumbnail take() { return next_ == height_ ? std::move(image_) : Thumbnail(); }

private:
    std::uint32_t* ringRow(int y) {
        return ring_.data() + std::size_t(y % down_.taps) * std::size_t(width_) * 3;
    }
    void makeRow(int y); // output row y, from the rows in the ring

    Footprints across_, down_;
    int width_, height_;
    OrientationMatrix matrix_;
    std::vector<std::uint32_t> ring_; // across-averaged rows, 16 fraction bits a channel
    int next_ = 0;                    // the next output row to make
    Thumbnail image_;
};

} // namespace qorlith
