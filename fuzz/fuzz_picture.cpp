// Feeds arbitrary bytes to the picture path as stored picture data: header read, DCT scale choice
// for several drawing sizes, a decode into a buffer of exactly the scaled size, and the row by row
// decode at the smallest scale. An unreadable header is an expected outcome of bad data. Under
// AddressSanitizer, the heap a decode takes (the decoder's own, such as the coefficient image of a
// picture it buffers whole, which it allocates a component at a time) must stay within the
// decoder's limit; the process's resident size is held to its limit by libFuzzer (-rss_limit_mb,
// see README.md).
#include "core/picture.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>

#if defined(__clang__) && defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/allocator_interface.h>
#define QORLITH_COUNT_HEAP 1
#endif
#endif

namespace {

#ifdef QORLITH_COUNT_HEAP
// Heap taken on this thread while counting, and its peak.
thread_local bool counting = false;
thread_local long long liveBytes = 0;
thread_local long long peakBytes = 0;

void onMalloc(const volatile void*, std::size_t size) {
    if (counting && (liveBytes += (long long)size) > peakBytes)
        peakBytes = liveBytes;
}

void onFree(const volatile void* p) {
    if (counting && p)
        liveBytes -= (long long)__sanitizer_get_allocated_size(p);
}

[[maybe_unused]] const bool hooksInstalled =
    __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree) != 0;

// Headroom over the limit for the decoder's small tables.
constexpr long long kHeapSlack = 1 << 20;

// Runs `decode`, failing when the heap it took at its peak exceeds the decoder's limit.
template <typename F> void withinDecoderLimit(F decode) {
    liveBytes = peakBytes = 0;
    counting = true;
    decode();
    counting = false;
    if (peakBytes > qorlith::Picture::kMaxCoefficientBytes + kHeapSlack) {
        std::fprintf(stderr, "a decode took %lld bytes of heap\n", peakBytes);
        std::abort();
    }
}
#else
template <typename F> void withinDecoderLimit(F decode) {
    decode();
}
#endif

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

// Checks that rows handed over one at a time come in order, each once, within the picture; reads
// every pixel so that a row pointing outside its buffer shows.
class RowOrder final : public qorlith::JpegRowSink {
public:
    RowOrder(int width, int height) : width_(width), height_(height) {}
    void row(int y, const std::uint32_t* pixels) override {
        if (y != next_ || y >= height_)
            std::abort();
        ++next_;
        for (int x = 0; x < width_; ++x)
            sum_ += pixels[x];
    }

private:
    int width_, height_;
    int next_ = 0;
    std::uint32_t sum_ = 0;
};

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
        withinDecoderLimit([&] {
            qorlith::decodeJpeg(picture.jpegData().view(), num, pixels.data(), scaled.width() * 4);
        });
        decodedScales |= 1u << num;
    }
    // The thumbnailer's decode, row by row at the smallest scale.
    if (const int num = picture.scaleFor({1, 1}); num > 0) {
        const QSize scaled = picture.scaledSize(num);
        RowOrder order(scaled.width(), scaled.height());
        const QByteArrayView view = picture.jpegData().view();
        withinDecoderLimit([&] {
            qorlith::decodeJpegRows(reinterpret_cast<const unsigned char*>(view.data()),
                                    std::size_t(view.size()), num, order);
        });
    }
    return 0;
}
