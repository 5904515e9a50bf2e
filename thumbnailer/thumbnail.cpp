#include "thumbnail.h"

#include "docformat.h"
#include "jpegdecode.h"
#include "orientation.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qorlith {

namespace {

// Reads `length` bytes at `pos`; false on an error or when the file ends before.
bool readAt(int fd, char* to, std::int64_t pos, std::int64_t length) {
    std::int64_t done = 0;
    while (done < length) {
        const ssize_t n = ::pread(fd, to + done, std::size_t(length - done), off_t(pos + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// The records read through one small window that moves on as the cursor asks: small enough to
// stay in the cache and cost the new process few fresh pages, large enough for few reads.
class WindowedFile {
public:
    WindowedFile(int fd, std::int64_t size) : fd_(fd), size_(size) {}
    const char* fetch(std::int64_t pos, std::int64_t need, std::int64_t* held) {
        const std::int64_t length = std::min(std::max(need, kWindow), size_ - pos);
        if (length < need)
            return nullptr;
        window_.resize(std::size_t(length));
        if (!readAt(fd_, window_.data(), pos, length))
            return nullptr;
        *held = length;
        return window_.data();
    }

private:
    static constexpr std::int64_t kWindow = 64 * 1024;
    int fd_;
    std::int64_t size_;
    std::vector<char> window_;
};

// Closes the file however reading it ends.
struct FileDescriptor {
    int fd;
    ~FileDescriptor() {
        if (fd >= 0)
            ::close(fd);
    }
};

std::int64_t pageSize() {
    static const std::int64_t size = ::sysconf(_SC_PAGESIZE);
    return size;
}

// Notes the stored picture the first picture item shows; the rest of the records only go by.
class FirstPictureItem final : public SectionVisitor {
public:
    void section(const char*, std::int32_t, std::int32_t) override {}
    void item(std::int32_t kind, const char*, std::int32_t, std::int32_t pictureRef) override {
        if (kind == kPictureItemKind && !found) {
            found = true;
            ref = pictureRef;
        }
    }
    bool found = false;
    std::int32_t ref = 0; // the first stored picture, unless a picture item comes first
};

template <class T> T failed(std::string* why, const std::string& reason) {
    if (why)
        *why = reason;
    return {};
}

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
        const double total = std::max(end - begin, 1e-9);
        std::uint32_t given = 0;
        for (int s = covered; s <= last; ++s) {
            const double cover = std::min(end, s + 1.0) - std::max(begin, double(s));
            w[s - first] = std::uint32_t(std::max(0.0, cover) / total * 65536.0 + 0.5);
            given += w[s - first];
        }
        // The rounding's remainder goes to the largest share, so the shares add up exactly.
        *std::max_element(w, w + f.taps) += 65536 - given;
        f.first[std::size_t(i)] = first;
    }
    return f;
}

// Takes the decoded rows as they come, averages them down to the thumbnail's size as stored, and
// puts each pixel where the orientation turns it: no whole decoded image is ever held.
class ThumbnailMaker final : public JpegRowSink {
public:
    ThumbnailMaker(int decodedWidth, int decodedHeight, int width, int height, int orientation)
        : across_(footprints(decodedWidth, width)), down_(footprints(decodedHeight, height)),
          width_(width), height_(height), matrix_(orientationMatrix(orientation, width, height)),
          ring_(std::size_t(down_.taps) * std::size_t(width) * 3) {
        image_.width = swapsAxes(orientation) ? height : width;
        image_.height = swapsAxes(orientation) ? width : height;
        image_.rgb.resize(std::size_t(width) * std::size_t(height) * 3);
    }

    void row(int y, const std::uint32_t* pixels) override {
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
            emit(next_++);
    }

    // The thumbnail once every row came; null when the decode stopped short.
    Thumbnail take() { return next_ == height_ ? std::move(image_) : Thumbnail(); }

private:
    std::uint32_t* ringRow(int y) {
        return ring_.data() + std::size_t(y % down_.taps) * std::size_t(width_) * 3;
    }

    void emit(int y) {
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
        const std::ptrdiff_t stride =
            (std::ptrdiff_t(matrix_.m12) * image_.width + matrix_.m11) * 3;
        unsigned char* to = image_.rgb.data() + start;
        for (int x = 0; x < width_; ++x, to += stride) {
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

    Footprints across_, down_;
    int width_, height_;
    OrientationMatrix matrix_;
    std::vector<std::uint32_t> ring_; // across-averaged rows, 16 fraction bits a channel
    int next_ = 0;                    // the next output row to make
    Thumbnail image_;
};

} // namespace

PictureBytes& PictureBytes::operator=(PictureBytes&& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(map_, other.map_);
    std::swap(mapSize_, other.mapSize_);
    return *this;
}

PictureBytes::~PictureBytes() {
    if (map_)
        ::munmap(map_, mapSize_);
}

PictureBytes readFirstPicture(const char* path, std::string* why) {
    const FileDescriptor file{::open(path, O_RDONLY | O_CLOEXEC)};
    struct stat info {};
    if (file.fd < 0 || ::fstat(file.fd, &info) != 0)
        return failed<PictureBytes>(why, std::strerror(errno));
    const std::int64_t size = S_ISREG(info.st_mode) ? std::int64_t(info.st_size) : 0;
    WindowedFile windows(file.fd, size);
    DocCursor in(size, [&](std::int64_t pos, std::int64_t need, std::int64_t* held) {
        return windows.fetch(pos, need, held);
    });
    std::int32_t sectionCount = 0, pictureCount = 0;
    const ParseStatus head = readDocumentHead(in, sectionCount, pictureCount);
    if (head == ParseStatus::NotDocument)
        return failed<PictureBytes>(why, "not a document");
    FirstPictureItem first;
    if (head != ParseStatus::Ok ||
        !walkSections(in, sectionCount, pictureCount, first, SectionTexts::Skip))
        return failed<PictureBytes>(why, "the document is broken");
    if (pictureCount == 0)
        return failed<PictureBytes>(why, "the document holds no picture");
    std::int64_t dataPos = 0;
    std::int32_t length = 0;
    for (std::int32_t k = 0; k <= first.ref; ++k)
        if (!readPictureRecord(in, dataPos, length))
            return failed<PictureBytes>(why, "the document is broken");
    if (length == 0)
        return failed<PictureBytes>(why, "the picture is empty");
    // A mapping starts on a page.
    const std::int64_t start = dataPos / pageSize() * pageSize();
    const auto mapSize = std::size_t(dataPos + length - start);
    void* map = ::mmap(nullptr, mapSize, PROT_READ, MAP_PRIVATE, file.fd, off_t(start));
    if (map == MAP_FAILED)
        return failed<PictureBytes>(why, std::strerror(errno));
    return {static_cast<const unsigned char*>(map) + (dataPos - start), std::size_t(length), map,
            mapSize};
}

Thumbnail uprightThumbnail(const unsigned char* jpeg, std::size_t jpegSize, int size,
                           std::string* why) {
    JpegFacts facts;
    if (!readJpegFacts(jpeg, jpegSize, facts, why) || size <= 0)
        return {};
    // The upright size fitted, then taken back to the stored picture's axes: the picture is
    // decoded and scaled as stored, and only the thumbnail's pixels are turned.
    const bool swap = swapsAxes(facts.orientation);
    int width = swap ? facts.height : facts.width, height = swap ? facts.width : facts.height;
    const int longer = std::max(width, height);
    if (longer > size) {
        const auto fit = [&](int side) {
            return std::max(1, int((std::int64_t(side) * size + longer / 2) / longer));
        };
        if (width >= height)
            width = size, height = fit(height);
        else
            width = fit(width), height = size;
    }
    if (swap)
        std::swap(width, height);
    const int num = jpegScaleFor(facts, width, height);
    if (num == 0)
        return failed<Thumbnail>(why, "the picture is too large to decode");
    ThumbnailMaker maker(jpegScaledDim(facts.width, num), jpegScaledDim(facts.height, num), width,
                         height, facts.orientation);
    Thumbnail made;
    if (decodeJpegRows(jpeg, jpegSize, num, maker))
        made = maker.take();
    if (made.isNull() && why)
        *why = "the picture cannot be decoded";
    return made;
}

Thumbnail documentThumbnail(const char* path, int size, std::string* why) {
    const PictureBytes jpeg = readFirstPicture(path, why);
    return jpeg.empty() ? Thumbnail() : uprightThumbnail(jpeg.data(), jpeg.size(), size, why);
}

} // namespace qorlith
