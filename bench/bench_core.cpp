// Measures the document core against plain file I/O of the same bytes, in one run:
//   load  vs reading the file through a small buffer, as cat does;
//   save  vs writing the same number of bytes and syncing them;
//   peak memory of a load (in a forked child) vs the file's size;
//   pixel decodes during a load (must be none);
//   fitting a 24-megapixel JPEG into 538 x 408 vs a plain decode at 1/8 of the same file.
// Usage: qorlith_bench [FOLDER]   (the ~512 MB document is made in a temporary folder there)
//        qorlith_bench --fit       (the fitting figure only)
#include "benchdoc.h"
#include "coreUnit.h"
#include "fittedpicture.h"
#include "util.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <turbojpeg.h>

#include <algorithm>
#include <cstdio>
#include <dlfcn.h>
#include <vector>

// The decoder's entry points are wrapped to count how often pixels (and headers) are decoded.
namespace {
long pixelDecodes = 0;
long headerReads = 0;
template <typename F> F real(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}
} // namespace

extern "C" int tjDecompress2(tjhandle handle, const unsigned char* jpegBuf, unsigned long jpegSize,
                             unsigned char* dstBuf, int width, int pitch, int height,
                             int pixelFormat, int flags) {
    static const auto next = real<decltype(&tjDecompress2)>("tjDecompress2");
    ++pixelDecodes;
    return next(handle, jpegBuf, jpegSize, dstBuf, width, pitch, height, pixelFormat, flags);
}

extern "C" int tjDecompressHeader3(tjhandle handle, const unsigned char* jpegBuf,
                                   unsigned long jpegSize, int* width, int* height,
                                   int* jpegSubsamp, int* jpegColorspace) {
    static const auto next = real<decltype(&tjDecompressHeader3)>("tjDecompressHeader3");
    ++headerReads;
    return next(handle, jpegBuf, jpegSize, width, height, jpegSubsamp, jpegColorspace);
}

using namespace bench;

namespace {

constexpr int kRounds = 5;

struct ChildLoad {
    bool ok = false;
    qint64 peakBytes = 0;
    long decodes = 0;
    long headers = 0;
};

// Loads the document in a forked child and reports the rise of its peak resident memory and the
// decoder calls made.
ChildLoad loadInChild(const QString& path) {
    return inForkedChild<ChildLoad>([&path] {
        Document = DocumentModel();
        const qint64 base = resetPeakMemory();
        pixelDecodes = headerReads = 0;
        ChildLoad r;
        r.ok = LoadDocument(path);
        r.peakBytes = peakMemoryRise(base);
        r.decodes = pixelDecodes;
        r.headers = headerReads;
        return r;
    });
}

int documentFigures(const QString& folder) {
    const QString doc = prepareDocument(folder);
    if (doc.isEmpty())
        return 1;
    const QString copy = QDir(folder).filePath(QStringLiteral("copy.qorlix"));
    const QString plain = QDir(folder).filePath(QStringLiteral("plain.bin"));
    const qint64 size = QFileInfo(doc).size();
    qint64 items = 0;
    for (const auto& list : SectionItems)
        items += list.size();
    std::printf("Document: %.1f MB, %lld sections, %lld items, %lld pictures\n\n",
                double(size) / 1e6, qlonglong(SectionTitles.size()), qlonglong(items),
                qlonglong(Pictures.size()));
    Document = DocumentModel();

    // Load against a plain read, alternating, best of each.
    double bestRead = 1e9, bestLoad = 1e9;
    for (int round = 0; round < kRounds; ++round) {
        QElapsedTimer t;
        t.start();
        if (plainRead(doc) != size)
            return 1;
        bestRead = std::min(bestRead, seconds(t));
        Document = DocumentModel();
        t.restart();
        if (!LoadDocument(doc))
            return 1;
        bestLoad = std::min(bestLoad, seconds(t));
    }

    // Save against writing and syncing as many bytes, alternating, best of each.
    const QByteArray source(64 << 20, 'x');
    double bestWrite = 1e9, bestSave = 1e9;
    for (int round = 0; round < kRounds; ++round) {
        QFile::remove(plain);
        QFile::remove(copy);
        QElapsedTimer t;
        t.start();
        if (!plainWriteSync(plain, source, size))
            return 1;
        bestWrite = std::min(bestWrite, seconds(t));
        t.restart();
        if (!SaveDocument(copy))
            return 1;
        bestSave = std::min(bestSave, seconds(t));
    }
    QFile::remove(plain);
    QFile::remove(copy);
    Document = DocumentModel();

    const ChildLoad child = loadInChild(doc);
    if (!child.ok)
        return 1;
    ratio("load", bestLoad, bestRead, "plain read", 3.0);
    ratio("save", bestSave, bestWrite, "plain write + fsync", 1.25);
    const double allowed = 1.1 * double(size) + 50e6;
    std::printf("%-34s %8.1f MB  file size %8.1f MB   ratio %5.2f   target <= 1.1 x size + 50 MB "
                "(%.1f MB)  %s\n",
                "peak memory of a load", double(child.peakBytes) / 1e6, double(size) / 1e6,
                double(child.peakBytes) / double(size), allowed / 1e6,
                double(child.peakBytes) <= allowed ? "met" : "MISSED");
    std::printf("%-34s %8ld        (JPEG headers read: %ld)   target 0  %s\n",
                "pixel decodes during a load", child.decodes, child.headers,
                child.decodes == 0 ? "met" : "MISSED");
    QFile::remove(doc);
    return 0;
}

int fittingFigure() {
    const QByteArray jpeg = makePhoto(6000, 4000, 3, 92);
    const qorlith::Picture picture = qorlith::Picture::fromJpeg(jpeg);
    const QSize shown = qorlith::fitPicture(picture.size(), QSize(538, 408)).size();
    const int num = 1;
    const QSize eighth((picture.width() * num + 7) / 8, (picture.height() * num + 7) / 8);
    std::vector<unsigned char> pixels(std::size_t(eighth.width()) * std::size_t(eighth.height()) *
                                      4);
    tjhandle tj = tjInitDecompress();
    constexpr int kFitRounds = 25;
    std::vector<double> plain, fitted;
    for (int round = 0; round < kFitRounds; ++round) {
        QElapsedTimer t;
        t.start();
        if (tjDecompress2(tj, reinterpret_cast<const unsigned char*>(jpeg.constData()),
                          static_cast<unsigned long>(jpeg.size()), pixels.data(), eighth.width(), 0,
                          eighth.height(), TJPF_BGRX, 0) != 0)
            return 1;
        plain.push_back(seconds(t));
        t.restart();
        const QImage image = qorlith::renderPicture(picture, shown);
        fitted.push_back(seconds(t));
        if (image.size() != shown)
            return 1;
    }
    tjDestroy(tj);
    std::sort(plain.begin(), plain.end());
    std::sort(fitted.begin(), fitted.end());
    // Best of the rounds, as for the document: interference from other work only adds time.
    std::printf("\n24-megapixel JPEG (%d x %d, %.1f MB) fitted into 538 x 408 (shown %d x %d); "
                "best of %d:\n",
                picture.width(), picture.height(), double(jpeg.size()) / 1e6, shown.width(),
                shown.height(), kFitRounds);
    ratio("fit (renderPicture)", fitted.front(), plain.front(), "plain decode at 1/8", 1.2);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    if (args.value(0) == QStringLiteral("--fit"))
        return fittingFigure();
    const QString base = args.isEmpty() ? QDir::tempPath() : args.first();
    QTemporaryDir folder(QDir(base).filePath(QStringLiteral("qorlith-bench-XXXXXX")));
    if (!folder.isValid()) {
        std::fprintf(stderr, "cannot make a folder in %s\n", qPrintable(base));
        return 1;
    }
    if (documentFigures(folder.path()) != 0) {
        std::fprintf(stderr, "the document benchmark failed\n");
        return 1;
    }
    if (fittingFigure() != 0) {
        std::fprintf(stderr, "the fitting benchmark failed\n");
        return 1;
    }
    return 0;
}
