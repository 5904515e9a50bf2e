#include "thumbnailer/thumbnail.h"

#include "core/fileio/fileidentity.h"
#include "core/fileio/readrange.h"
#include "core/fileio/savebackup.h"
#include "core/format/docformat.h"
#include "core/jpeg/jpegdecode.h"
#include "core/jpeg/orientation.h"
#include "thumbnailer/shrink.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace qorlith {

namespace {

// Reads `length` bytes at `pos`; false on an error or when the file ends before.
bool readAt(int fd, char* to, std::int64_t pos, std::int64_t length) {
    int error = 0;
    return readRange(fd, to, std::size_t(pos), std::size_t(length), &error) == std::size_t(length);
}

// The records read through one small window that moves on as the cursor asks: small enough to
// stay in the cache and cost the new process few fresh pages, large enough for few reads.
class WindowedFile {
public:
    WindowedFile(int fd, std::int64_t base, std::int64_t size)
        : fd_(fd), base_(base), size_(size) {}
    // Past the section records only a picture record's length is read before its data is skipped:
    // a window of a page then reads little beyond it.
    void readRecordsOnly() { windowSize_ = 4096; }
    const char* fetch(std::int64_t pos, std::int64_t need, std::int64_t* held) {
        const std::int64_t length = std::min(std::max(need, windowSize_), size_ - pos);
        if (length < need)
            return nullptr;
        window_.resize(std::size_t(length));
        if (!readAt(fd_, window_.data(), base_ + pos, length))
            return nullptr;
        *held = length;
        return window_.data();
    }

private:
    std::int64_t windowSize_ = 64 * 1024;
    int fd_;
    std::int64_t base_; // where the content starts in the file
    std::int64_t size_;
    std::vector<char> window_;
};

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

} // namespace

std::vector<unsigned char> readFirstPicture(const char* path, std::string* why) {
    using Bytes = std::vector<unsigned char>;
    // After an interrupted save the old content may come from the save's backup.
    const backup::ContentSource source(path);
    const int fd = source.fd();
    const std::optional<FileIdentity> before = fd < 0 ? std::nullopt : fileIdentity(fd);
    if (!before)
        return failed<Bytes>(why, std::strerror(errno));
    const std::int64_t size = source.fromBackup() ? source.backupLength() : before->size;
    WindowedFile windows(fd, source.offset(), size);
    DocCursor in(size, [&](std::int64_t pos, std::int64_t need, std::int64_t* held) {
        return windows.fetch(pos, need, held);
    });
    std::int32_t sectionCount = 0, pictureCount = 0;
    const ParseStatus head = readDocumentHead(in, sectionCount, pictureCount);
    if (head == ParseStatus::NotDocument)
        return failed<Bytes>(why, "not a document");
    FirstPictureItem first;
    if (head != ParseStatus::Ok ||
        !walkSections(in, sectionCount, pictureCount, first, SectionTexts::Skip))
        return failed<Bytes>(why, "the document is broken");
    if (pictureCount == 0)
        return failed<Bytes>(why, "the document holds no picture");
    windows.readRecordsOnly();
    std::int64_t dataPos = 0;
    std::int32_t length = 0;
    for (std::int32_t k = 0; k <= first.ref; ++k)
        if (!readPictureRecord(in, dataPos, length))
            return failed<Bytes>(why, "the document is broken");
    if (length == 0)
        return failed<Bytes>(why, "the picture is empty");
    runReadHook(fd);
    Bytes jpeg(std::size_t(length), 0);
    const bool read =
        readAt(fd, reinterpret_cast<char*>(jpeg.data()), source.offset() + dataPos, length);
    // Records and picture data read from a file that was written meanwhile may not belong
    // together: only a file that stayed as it was from the first read to the last is trusted.
    const std::optional<FileIdentity> after = fileIdentity(fd);
    if (!after || *after != *before)
        return failed<Bytes>(why, "the document changed while it was read");
    if (!read)
        return failed<Bytes>(why, "the picture cannot be read");
    return jpeg;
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
    const std::vector<unsigned char> jpeg = readFirstPicture(path, why);
    return jpeg.empty() ? Thumbnail() : uprightThumbnail(jpeg.data(), jpeg.size(), size, why);
}

} // namespace qorlith
