// Measures the picture window at 100 % against plain work in the same run, on a 24-megapixel and
// a 48-megapixel photograph-like JPEG in a 1280 x 900 window:
//   first paint at 100 % (until every pixel shown is sharp) vs libjpeg-turbo's plain full-size
//     decode of the picture, or for a picture beyond the decode limit of the region shown;
//   a pan step of 50 pixels at 100 % vs copying the window's pixels once (medians of the steps);
//   memory while zoomed, above the process's memory just before the window opened, vs the
//     decode limit + 64 MB.
// Each picture is measured in a child process of its own, so that its memory is its own.
// Then the decoding budget, on progressive pictures of hundreds of scans:
//   refusing a picture far beyond it (the header read and its scans counted) vs libjpeg reading
//     the same header alone, and vs that header and a plain pass over the bytes for 0xFF;
//   decoding a picture just within it, fitted to the window, vs that refusal, for scale.
// Usage: qorlith_bench_picture
#include "bench/benchdoc.h"
#include "core/jpeg/jpegencode.h"
#include "core/jpeg/jpegerrors.h"
#include "core/picture.h"
#include "tests/support/scriptedjpeg.h"
#include "ui/picturedecode.h"
#include "viewer/picture/zoompicture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <jpeglib.h>
#include <malloc.h>
#include <memory>
#include <vector>

namespace {

constexpr QSize kWindow(1280, 900);
constexpr int kPanSteps = 40;
// Steps of 50 pixels around a square: right, down, left, up.
constexpr QPointF kPan[4] = {{-50, 0}, {0, -50}, {50, 0}, {0, 50}};
constexpr int kRounds = 3;
// Memory a zoomed window may take above the process's own, beyond the decode limit.
constexpr qint64 kZoomedSlack = qint64(64) << 20;

// Smooth gradients with fine detail over them, as a photograph has, 4:2:0 at quality 90: finer
// than the benchmark document's pictures (bench::makePhoto), as a zoomed window shows detail.
QByteArray makeDetailedPhoto(int w, int h) {
    std::vector<unsigned char> px(std::size_t(w) * h * 3);
    quint32 noise = 12345;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            noise = noise * 1103515245u + 12345u;
            const int grain = int(noise >> 28) - 8;
            unsigned char* p = &px[(std::size_t(y) * w + x) * 3];
            const double wave = std::sin(x / 37.0) * std::cos(y / 53.0) * 40;
            p[0] =
                static_cast<unsigned char>(qBound(0, 120 + x * 100 / w + int(wave) + grain, 255));
            p[1] = static_cast<unsigned char>(qBound(0, 90 + y * 120 / h - int(wave) + grain, 255));
            p[2] = static_cast<unsigned char>(qBound(0, 160 - x * 60 / w + grain, 255));
        }
    return QByteArray::fromStdString(
        qorlith::encodeJpeg(px.data(), w, h, 0, qorlith::JpegPixels::Rgb,
                            {.quality = 90, .sampling = qorlith::JpegSampling::Chroma420}));
}

// libjpeg-turbo's plain decode of the whole picture, into memory of its own.
double plainFullDecode(const QByteArray& jpeg, QSize size) {
    tjhandle tj = tjInitDecompress();
    QElapsedTimer t;
    t.start();
    const std::unique_ptr<unsigned char[]> pixels(
        new unsigned char[std::size_t(size.width()) * size.height() * 4]);
    tjDecompress2(tj, reinterpret_cast<const unsigned char*>(jpeg.constData()),
                  static_cast<unsigned long>(jpeg.size()), pixels.get(), size.width() * 4, 0,
                  size.height(), TJPF_BGRX, 0);
    const double ms = t.nsecsElapsed() / 1e6;
    tjDestroy(tj);
    return ms;
}

// libjpeg-turbo's plain decode of a region, into memory of its own: the columns cropped, the
// rows above skipped.
double plainRegionDecode(const QByteArray& jpeg, QRect region) {
    jpeg_decompress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_decompress(&c);
    QElapsedTimer t;
    t.start();
    jpeg_mem_src(&c, reinterpret_cast<const unsigned char*>(jpeg.constData()),
                 static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&c, TRUE);
    c.out_color_space = JCS_EXT_BGRX;
    jpeg_start_decompress(&c);
    JDIMENSION left = JDIMENSION(region.x()), width = JDIMENSION(region.width());
    jpeg_crop_scanline(&c, &left, &width);
    jpeg_skip_scanlines(&c, JDIMENSION(region.y()));
    const std::unique_ptr<unsigned char[]> pixels(
        new unsigned char[std::size_t(width) * region.height() * 4]);
    for (int y = 0; y < region.height(); ++y) {
        JSAMPROW r = pixels.get() + std::size_t(width) * y * 4;
        jpeg_read_scanlines(&c, &r, 1);
    }
    const double ms = t.nsecsElapsed() / 1e6;
    jpeg_abort_decompress(&c);
    jpeg_destroy_decompress(&c);
    return ms;
}

// Repaints until every pixel shown is sharp (decoded on the decode threads, handed over through
// events); the milliseconds it took.
double paintUntilSharp(qorlith::ZoomPicture& view, QImage& target) {
    QElapsedTimer t;
    t.start();
    view.render(&target);
    while (!view.isSharp()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(200);
    }
    view.render(&target);
    return t.nsecsElapsed() / 1e6;
}

void measure(const char* name, const QByteArray& jpeg) {
    int argc = 1;
    char arg0[] = "qorlith_bench_picture";
    char* argv[] = {arg0, nullptr};
    QApplication app(argc, argv);
    const qorlith::Picture picture = qorlith::Picture::fromJpeg(jpeg);
    const QSize size = picture.size();
    const bool whole =
        qint64(size.width()) * size.height() * 4 <= qorlith::Picture::kMaxDecodedBytes;
    const QRect shown(
        QPoint((size.width() - kWindow.width()) / 2, (size.height() - kWindow.height()) / 2),
        kWindow);

    double plain = 1e99, first = 1e99;
    std::vector<double> panSteps, copySteps; // each step's time, of all rounds
    qint64 above = 0;                        // kB
    for (int round = 0; round < kRounds; ++round) {
        plain =
            std::min(plain, whole ? plainFullDecode(jpeg, size) : plainRegionDecode(jpeg, shown));

        malloc_trim(0);
        const qint64 before = bench::resetPeakMemory(); // peak memory counted from here
        {
            qorlith::ZoomPicture view;
            view.resize(kWindow);
            view.setPicture(picture);
            QImage target(kWindow, QImage::Format_RGB32);
            view.render(&target);             // the window as it opens, fitted
            qorlith::waitForPictureDecodes(); // its pixels made before the clock starts
            first = std::min(first, paintUntilSharp(view, (view.actualSize(), target)));
            // The tiles ahead of the pan arrive before it begins.
            QElapsedTimer settle;
            settle.start();
            while (settle.elapsed() < 3000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QElapsedTimer t;
            for (int step = 0; step < kPanSteps; ++step) {
                t.start();
                view.panBy(kPan[step % 4]);
                view.render(&target);
                panSteps.push_back(t.nsecsElapsed() / 1e6);
            }
            above = std::max(above, bench::peakMemoryRise(before) / 1024);
            // The plain work: the window's pixels copied once out of a picture-sized buffer, at
            // the same places the pan goes through.
            std::vector<unsigned char> source(std::size_t(size.width()) * size.height() * 4, 1);
            QImage copied(kWindow, QImage::Format_RGB32);
            const qsizetype pitch = qsizetype(size.width()) * 4;
            QPoint at = shown.topLeft();
            for (int step = 0; step < kPanSteps; ++step) {
                t.start();
                at -= kPan[step % 4].toPoint();
                for (int y = 0; y < kWindow.height(); ++y)
                    std::memcpy(copied.scanLine(y),
                                source.data() + (at.y() + y) * pitch + at.x() * 4,
                                std::size_t(kWindow.width()) * 4);
                copySteps.push_back(t.nsecsElapsed() / 1e6);
            }
        }
    }
    // The median step, steadier than the mean on a machine doing other work.
    const auto median = [](std::vector<double>& v) {
        std::nth_element(v.begin(), v.begin() + qsizetype(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    const double pan = median(panSteps), copy = median(copySteps);
    const double limitKb = double(qorlith::Picture::kMaxDecodedBytes + kZoomedSlack) / 1024;
    std::printf("%s (%dx%d, %s)\n", name, size.width(), size.height(),
                whole ? "decoded whole" : "decoded by tiles");
    std::printf("  first paint at 100 %%:  %8.1f ms vs plain %s decode %8.1f ms  ratio %.2f (goal "
                "<= 1.2)\n",
                first, whole ? "full-size" : "region", plain, first / plain);
    std::printf("  pan step of 50 px:     %8.2f ms vs copying the window %6.2f ms  ratio %.2f "
                "(goal <= 1.5)\n",
                pan, copy, pan / copy);
    std::printf(
        "  memory while zoomed:   %8.1f MB vs limit + 64 MB %8.1f MB  ratio %.2f (goal <= 1)\n",
        above / 1024.0, limitKb / 1024, above / limitKb);
}

// Scans of the budget's pictures, as many as a hostile file may bring within the scan limit.
constexpr int kManyScans = qorlith::kMaxJpegScans - 1;
constexpr int kBudgetRounds = 5;

// A w × h greyscale picture with grain and a diagonal ramp, progressive in `scans` scans laid out
// by the tests' progressiveScript.
QByteArray makeManyScanPicture(int w, int h, int scans) {
    quint32 noise = 12345;
    const std::string jpeg = qorlith::test::writeScriptedJpeg(
        w, h, 1, JCS_GRAYSCALE, qorlith::test::progressiveScript(scans),
        [w, &noise](unsigned char* row, int y) {
            for (int x = 0; x < w; ++x) {
                noise = noise * 1103515245u + 12345u;
                row[x] = static_cast<unsigned char>(64 + (x + y) % 128 + (noise >> 29));
            }
        });
    return QByteArray(jpeg.data(), qsizetype(jpeg.size()));
}

// The picture with the size its progressive frame header gives changed: its scans stay as they
// are, over a frame as large as a forged header may claim.
QByteArray withFrameSize(QByteArray jpeg, QSize size) {
    const qsizetype sof = jpeg.indexOf("\xFF\xC2");
    if (sof < 0)
        return {};
    jpeg[sof + 5] = char(size.height() >> 8), jpeg[sof + 6] = char(size.height());
    jpeg[sof + 7] = char(size.width() >> 8), jpeg[sof + 8] = char(size.width());
    return jpeg;
}

// libjpeg reading a header, as plain as it comes; with `pass`, then a pass over the rest of the
// data for its 0xFF bytes, where markers may begin.
bool readHeader(const QByteArray& jpeg, bool pass) {
    jpeg_decompress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_decompress(&c);
    jpeg_mem_src(&c, reinterpret_cast<const unsigned char*>(jpeg.constData()),
                 static_cast<unsigned long>(jpeg.size()));
    bool read = jpeg_read_header(&c, TRUE) == JPEG_HEADER_OK;
    if (read && pass) {
        const unsigned char* p = c.src->next_input_byte;
        const unsigned char* const end = p + c.src->bytes_in_buffer;
        std::size_t found = 0;
        while ((p = static_cast<const unsigned char*>(std::memchr(p, 0xFF, std::size_t(end - p)))))
            ++found, ++p;
        read = found > 0;
    }
    jpeg_destroy_decompress(&c);
    return read;
}

// Refusal as a window meets it: the picture read, then asked for a scale to draw at.
bool refused(const QByteArray& jpeg) {
    return qorlith::Picture::fromJpeg(jpeg).scaleFor(kWindow) == 0;
}

// The best time of `work`, in milliseconds a run, over kBudgetRounds rounds of `repeat` runs;
// negative when a run failed.
double bestMs(const std::function<bool()>& work, int repeat) {
    double best = 1e99;
    for (int round = 0; round < kBudgetRounds; ++round) {
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < repeat; ++i)
            if (!work())
                return -1;
        best = std::min(best, t.nsecsElapsed() / 1e6 / repeat);
    }
    return best;
}

void measureBudget() {
    // The forged picture: the scans of a 900 x 900 picture, about a hundred kilobytes, over a
    // frame of 11000 x 11000. The one within the budget is real: 500 x 400 blocks in every scan.
    const QByteArray costly =
        withFrameSize(makeManyScanPicture(900, 900, kManyScans), {11000, 11000});
    const QByteArray within = makeManyScanPicture(4000, 3200, kManyScans);
    const qorlith::Picture costlyPicture = qorlith::Picture::fromJpeg(costly);
    const qorlith::Picture withinPicture = qorlith::Picture::fromJpeg(within);
    const int num = withinPicture.scaleFor(kWindow);
    const QSize scaled = withinPicture.scaledSize(num);
    std::vector<unsigned char> pixels(std::size_t(scaled.width()) * std::size_t(scaled.height()) *
                                      4);
    constexpr int kRepeat = 200; // the header and the refusal take microseconds
    const double header = bestMs([&] { return readHeader(costly, false); }, kRepeat);
    const double pass = bestMs([&] { return readHeader(costly, true); }, kRepeat);
    const double refusal = bestMs([&] { return refused(costly); }, kRepeat);
    const double decoded = bestMs(
        [&] {
            return qorlith::decodeJpeg(within, num, pixels.data(), qsizetype(scaled.width()) * 4);
        },
        1);
    std::printf("decoding budget (at most %lld blocks), pictures of %d scans\n",
                static_cast<long long>(qorlith::kMaxScanBlocks), kManyScans);
    std::printf("  refusing %lld blocks (%lld bytes): %8.4f ms vs libjpeg reading its header "
                "%8.4f ms  ratio %.1f\n",
                static_cast<long long>(costlyPicture.facts().scanBlocks),
                static_cast<long long>(costly.size()), refusal, header, refusal / header);
    std::printf("  the same refusal: %8.4f ms vs that header and a pass over the bytes for 0xFF "
                "%8.4f ms  ratio %.2f (goal <= 2)\n",
                refusal, pass, refusal / pass);
    std::printf("  decoding %lld blocks at %d/8: %8.1f ms vs that refusal %8.4f ms  ratio %.0f\n",
                static_cast<long long>(withinPicture.facts().scanBlocks), num, decoded, refusal,
                decoded / refusal);
}

} // namespace

int main() {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const struct {
        const char* name;
        QSize size;
    } photos[] = {{"24 megapixels", {6000, 4000}}, {"48 megapixels", {8000, 6000}}};
    for (const auto& photo : photos) {
        const QByteArray jpeg = makeDetailedPhoto(photo.size.width(), photo.size.height());
        std::fflush(stdout);
        bench::inForkedChild<int>([&] {
            measure(photo.name, jpeg);
            std::fflush(stdout);
            return 0;
        });
    }
    bench::inForkedChild<int>([] {
        measureBudget();
        std::fflush(stdout);
        return 0;
    });
    return 0;
}
