#pragma once
// The thumbnail of a document: its first picture in reading order, upright, fitted into a square.
// Only the section records and that one picture's bytes are read from the file. Built on the
// standard library, libjpeg and libpng alone: file managers start the thumbnailer once for every
// document they show, and loading a toolkit would take longer than making the thumbnail.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qorlith {

// 8-bit RGB pixels, row after row, as a PNG stores them.
struct Thumbnail {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;
    bool isNull() const { return width <= 0 || height <= 0; }
};

// A picture's JPEG data, mapped read-only from its document: the system reads its pages as the
// decoder comes to them and nothing is copied.
class PictureBytes {
public:
    PictureBytes() = default;
    PictureBytes(const unsigned char* data, std::size_t size, void* map, std::size_t mapSize)
        : data_(data), size_(size), map_(map), mapSize_(mapSize) {}
    PictureBytes(PictureBytes&& other) noexcept { *this = std::move(other); }
    PictureBytes& operator=(PictureBytes&& other) noexcept;
    ~PictureBytes();

    const unsigned char* data() const { return data_; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

private:
    const unsigned char* data_ = nullptr;
    std::size_t size_ = 0;
    void* map_ = nullptr;
    std::size_t mapSize_ = 0;
};

// The JPEG data of the document's first picture: that of the first picture item of the first
// section holding one, else that of the first stored picture. Only the section and picture
// records before it are read. Empty, with the reason in `why`, when the file cannot be read, is no
// document, is broken or holds no picture.
PictureBytes readFirstPicture(const char* path, std::string* why = nullptr);

// The picture turned upright by its Exif orientation with its longer side `size` pixels, or its
// natural size when that is smaller. Null, with the reason in `why`, when it cannot be decoded.
Thumbnail uprightThumbnail(const unsigned char* jpeg, std::size_t jpegSize, int size,
                           std::string* why = nullptr);

// Both of the above: the document's thumbnail, null (and `why` set) when it has none.
Thumbnail documentThumbnail(const char* path, int size, std::string* why = nullptr);

} // namespace qorlith
