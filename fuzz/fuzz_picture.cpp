// Feeds arbitrary bytes to the picture path as stored picture data: header read, DCT scale choice
// for several drawing sizes, and a decode into a buffer of exactly the scaled size. An unreadable
// header is an expected outcome of bad data.
#include "picture.h"

#include <cstdint>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// Pixels that end right before a page the process may not touch: the system's decoder carries no
// sanitizer checks, so a write past the end must fault by itself.
class GuardedPixels {
public:
    explicit GuardedPixels(std::size_t size) {
        const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        mapped_ = (size + page - 1) / page * page + page;
        void* m =
            mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (m == MAP_FAILED)
            std::abort();
        base_ = static_cast<unsigned char*>(m);
        if (mprotect(base_ + mapped_ - page, page, PROT_NONE) != 0)
            std::abort();
        data_ = base_ + mapped_ - page - size;
    }
    ~GuardedPixels() { munmap(base_, mapped_); }
    GuardedPixels(const GuardedPixels&) = delete;
    GuardedPixels& operator=(const GuardedPixels&) = delete;
    unsigned char* data() const { return data_; }

private:
    unsigned char* base_ = nullptr;
    unsigned char* data_ = nullptr;
    std::size_t mapped_ = 0;
};

// Sizes the viewer and the designer draw at: a dot, a page picture, the natural size and an
// extreme aspect; the natural size is filled in per picture.
constexpr QSize kTargets[] = {{1, 1}, {538, 408}, {0, 0}, {7, 3000}};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    qorlith::Picture picture;
    try {
        picture = qorlith::Picture::fromJpeg(bytes);
    } catch (const qorlith::CoreError&) {
        return 0; // undecodable header: rejected, as a load would be
    }
    if (picture.isEmpty())
        return 0;
    if (picture.width() <= 0 || picture.height() <= 0)
        std::abort();
    unsigned decodedScales = 0; // one decode per distinct scale is enough
    for (QSize target : kTargets) {
        if (target.isEmpty())
            target = picture.size();
        const int num = picture.scaleFor(target);
        if (num < 0 || num > 8)
            std::abort();
        if (num == 0 || (decodedScales & (1u << num)))
            continue;
        const QSize scaled = picture.scaledSize(num);
        const qint64 bytesNeeded = qint64(scaled.width()) * scaled.height() * 4;
        if (scaled.isEmpty() || bytesNeeded > qorlith::Picture::kMaxDecodedBytes)
            std::abort();
        GuardedPixels pixels(static_cast<std::size_t>(bytesNeeded));
        qorlith::decodeJpeg(picture.jpegData().view(), num, pixels.data(), scaled.width() * 4);
        decodedScales |= 1u << num;
    }
    return 0;
}
