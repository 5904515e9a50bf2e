// Measures the document core against plain file I/O of the same bytes, in one run:
//   load  vs reading the file through a small buffer, as cat does;
//   save  vs writing the same number of bytes and syncing them;
//   peak memory of a load (in a forked child) vs the file's size;
//   pixel decodes during a load (must be none);
//   fitting a 24-megapixel JPEG into 538 x 408 vs a plain decode at 1/8 of the same file;
//   memory of 1,000 undo steps of edits (in a forked child) vs the memory of the loaded document.
// Usage: qorlith_bench [FOLDER]   (the ~512 MB document is made in a temporary folder there)
//        qorlith_bench --fit       (the fitting figure only)
//        qorlith_bench --history [FOLDER]  (the undo history's figure only)
#include "bench/benchdoc.h"
#include "core/coreUnit.h"
#include "core/editHistory.h"
#include "ui/fittedpicture.h"
#include "ui/picturefit.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <turbojpeg.h>

#include <algorithm>
#include <cstdio>
#include <dlfcn.h>
#include <jpeglib.h>
#include <malloc.h>
#include <vector>

// The decoder's entry points are wrapped to count how often pixels (and headers) are decoded.
namespace {
long pixelDecodes = 0;
long headerReads = 0;
template <typename F> F real(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}
} // namespace

extern "C" boolean jpeg_start_decompress(j_decompress_ptr cinfo) {
    static const auto next = real<decltype(&jpeg_start_decompress)>("jpeg_start_decompress");
    ++pixelDecodes;
    return next(cinfo);
}

extern "C" int jpeg_read_header(j_decompress_ptr cinfo, boolean require_image) {
    static const auto next = real<decltype(&jpeg_read_header)>("jpeg_read_header");
    ++headerReads;
    return next(cinfo, require_image);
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

// Changes section j of the document as one of the designer's commands would; `kind` picks which.
void editLikeACommand(int kind, int j) {
    const int sections = int(SectionTitles.size());
    QList<DocumentItem>& items = SectionItems[j];
    switch (kind) {
    case 0: // rename the section
        SectionTitles[j] += " *";
        break;
    case 1: // edit a text
        for (DocumentItem& item : items)
            if (item.kind == ikText) {
                item.caption.prepend("\xcd\xee\xe2\xee\xe5 ");
                break;
            }
        break;
    case 2: // add a text
        items.append({ikText, "\xc5\xf9\xb8 \xee\xe4\xe8\xed \xe0\xe1\xe7\xe0\xf6", 0});
        break;
    case 3: // move an item down
        if (items.size() >= 2)
            items.swapItemsAt(0, 1);
        break;
    case 4: // move the section down
        SectionTitles.swapItemsAt(j, (j + 1) % sections);
        SectionItems.swapItemsAt(j, (j + 1) % sections);
        break;
    case 5: // delete the last item
        if (!items.isEmpty())
            items.removeLast();
        break;
    case 6: // load another picture into a picture item: a slot of its own
        for (DocumentItem& item : items)
            if (item.kind == ikPicture) {
                Pictures.append(Pictures.value(item.pictureRef));
                PictureInUse.append(true);
                item.pictureRef = qint32(Pictures.size() - 1);
                break;
            }
        break;
    case 7: // add a section
        SectionTitles.append("\xcd\xee\xe2\xfb\xe9 \xf0\xe0\xe7\xe4\xe5\xeb");
        SectionItems.append(QList<DocumentItem>());
        break;
    default: // delete the section (its picture slots stay: other sections share them)
        SectionTitles.removeAt(j);
        SectionItems.removeAt(j);
        break;
    }
}

// Bytes the allocator has handed out and not got back.
qint64 heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
}

struct EditFigures {
    qint64 documentBytes = 0; // resident memory the load added
    qint64 editBytes = 0;     // heap the edits added, with their steps when recorded
    qint64 steps = 0;
};

// Loads the document in a forked child and makes the same edits as always, 1,000 of them changing
// the document, recording each as an undo step when `record`.
EditFigures editInChild(const QString& path, bool record) {
    return inForkedChild<EditFigures>([&path, record] {
        Document = DocumentModel();
        const qint64 start = statusKb("VmRSS:");
        EditFigures r;
        if (!LoadDocument(path))
            return r;
        r.documentBytes = (statusKb("VmRSS:") - start) * 1024;
        const qint64 heap = heapInUse();
        qorlith::EditHistory history;
        // Edits that happen to change nothing (no item left to delete) count for nothing.
        for (int edit = 0; r.steps < 1000 && edit < 10000; ++edit) {
            const DocumentModel before = Document;
            editLikeACommand(edit % 9, (edit * 7919) % int(SectionTitles.size() - 1));
            const bool changed = record ? history.record(before, Document, {}, {})
                                        : !qorlith::diffDocuments(before, Document).isEmpty();
            if (changed)
                ++r.steps;
        }
        r.editBytes = heapInUse() - heap;
        return r;
    });
}

// The memory 1,000 undo steps keep: the heap of the edits with their steps less that of the same
// edits alone, against the memory of the loaded document.
int historyFigure(const QString& doc) {
    const EditFigures alone = editInChild(doc, false);
    const EditFigures recorded = editInChild(doc, true);
    if (alone.documentBytes <= 0 || alone.steps != 1000 || recorded.steps != 1000)
        return 1;
    const double history = double(recorded.editBytes - alone.editBytes);
    const double share = history / double(alone.documentBytes);
    std::printf("%-34s %8.3f MB  loaded document %8.1f MB   ratio %5.4f   target <= 0.10  %s\n",
                "memory of 1,000 undo steps", history / 1e6, double(alone.documentBytes) / 1e6,
                share, share <= 0.10 ? "met" : "MISSED");
    return 0;
}

// All figures of the big document, or only the undo history's when `historyOnly`.
int documentFigures(const QString& folder, bool historyOnly) {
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
    if (historyOnly) {
        const int history = historyFigure(doc);
        QFile::remove(doc);
        return history;
    }

    // Load against a plain read, alternating, best of each.
    const BestTimes load = bestOfAlternating(
        kRounds, [&] { return plainRead(doc) == size; },
        [&] {
            Document = DocumentModel();
            return LoadDocument(doc);
        });
    if (!load.ok)
        return 1;

    // Save against writing and syncing as many bytes, alternating, best of each.
    const QByteArray source(64 << 20, 'x');
    const BestTimes save = bestOfAlternating(
        kRounds,
        [&] {
            QFile::remove(plain);
            QFile::remove(copy);
            return plainWriteSync(plain, source, size);
        },
        [&] { return SaveDocument(copy); });
    if (!save.ok)
        return 1;
    QFile::remove(plain);
    QFile::remove(copy);
    Document = DocumentModel();

    const ChildLoad child = loadInChild(doc);
    if (!child.ok)
        return 1;
    ratio("load", load.measured, load.plain, "plain read", 3.0);
    ratio("save", save.measured, save.plain, "plain write + fsync", 1.25);
    const double allowed = 1.1 * double(size) + 50e6;
    std::printf("%-34s %8.1f MB  file size %8.1f MB   ratio %5.2f   target <= 1.1 x size + 50 MB "
                "(%.1f MB)  %s\n",
                "peak memory of a load", double(child.peakBytes) / 1e6, double(size) / 1e6,
                double(child.peakBytes) / double(size), allowed / 1e6,
                double(child.peakBytes) <= allowed ? "met" : "MISSED");
    std::printf("%-34s %8ld        (JPEG headers read: %ld)   target 0  %s\n",
                "pixel decodes during a load", child.decodes, child.headers,
                child.decodes == 0 ? "met" : "MISSED");
    const int history = historyFigure(doc);
    QFile::remove(doc);
    return history;
}

int fittingFigure() {
    const QByteArray jpeg = makePhoto(6000, 4000, 3, 92);
    const qorlith::Picture picture = qorlith::Picture::fromJpeg(jpeg);
    const QSize shown = qorlith::fitEnlarging(picture.size(), QSize(538, 408)).size();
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
    const bool historyOnly = args.value(0) == QStringLiteral("--history");
    if (historyOnly)
        args.removeFirst();
    const QString base = args.isEmpty() ? QDir::tempPath() : args.first();
    QTemporaryDir folder(QDir(base).filePath(QStringLiteral("qorlith-bench-XXXXXX")));
    if (!folder.isValid()) {
        std::fprintf(stderr, "cannot make a folder in %s\n", qPrintable(base));
        return 1;
    }
    if (documentFigures(folder.path(), historyOnly) != 0) {
        std::fprintf(stderr, "the document benchmark failed\n");
        return 1;
    }
    if (historyOnly)
        return 0;
    if (fittingFigure() != 0) {
        std::fprintf(stderr, "the fitting benchmark failed\n");
        return 1;
    }
    return 0;
}
