#pragma once
// The thumbnail of a document: its first picture in reading order, upright, fitted into a square.
// Only the section records and that one picture's bytes are read from the file. Built on the
// standard library, libjpeg and libpng alone: file managers start the thumbnailer once for every
// document they show, and loading a toolkit would take longer than making the thumbnail.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qorlith {

// 8-bit RGB pixels, row after row, as a PNG stores them.
struct Thumbnail {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;
    bool isNull() const { return width <= 0 || height <= 0; }
};

// The JPEG data of the document's first picture: that of the first picture item of the first
// section holding one, else that of the first stored picture. Only the section and picture
// records before it are read, and then its data, by positioned reads. Empty, with the reason in
// `why`, when the file cannot be read, is no document, is broken, holds no picture, or changed
// while it was read (its size, modification time or identity differ after from before).
std::vector<unsigned char> readFirstPicture(const char* path, std::string* why = nullptr);

// The picture turned upright by its Exif orientation with its longer side `size` pixels, or its
// natural size when that is smaller. Null, with the reason in `why`, when it cannot be decoded.
Thumbnail uprightThumbnail(const unsigned char* jpeg, std::size_t jpegSize, int size,
                           std::string* why = nullptr);

// Both of the above: the document's thumbnail, null (and `why` set) when it has none.
Thumbnail documentThumbnail(const char* path, int size, std::string* why = nullptr);

} // namespace qorlith
