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
#include "coreUnit.h"
#include "editHistory.h"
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
#include <fcntl.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>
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

namespace {

constexpr int kRounds = 5;

double seconds(const QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e9;
}

// A photo-like picture: smooth colour fields with grain, so it compresses like a camera's.
QByteArray makePhoto(int w, int h, unsigned seed, int quality) {
    std::vector<unsigned char> px(std::size_t(w) * std::size_t(h) * 3);
    quint32 x = seed * 2654435761u + 1;
    for (int y = 0; y < h; ++y) {
        unsigned char* row = px.data() + std::size_t(y) * std::size_t(w) * 3;
        for (int i = 0; i < w; ++i) {
            x = x * 1664525u + 1013904223u;
            const int grain = int(x >> 29) - 4;
            const int r = (i * 255 / w + int(seed) * 40) % 256;
            const int g = (y * 255 / h + (i / 64) * 3) % 256;
            const int b = ((i + y) * 255 / (w + h) + int(seed) * 70) % 256;
            row[3 * i] = static_cast<unsigned char>(std::clamp(r + grain, 0, 255));
            row[3 * i + 1] = static_cast<unsigned char>(std::clamp(g + grain, 0, 255));
            row[3 * i + 2] = static_cast<unsigned char>(std::clamp(b - grain, 0, 255));
        }
    }
    tjhandle tj = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long size = 0;
    QByteArray jpeg;
    if (tjCompress2(tj, px.data(), w, 0, h, TJPF_RGB, &out, &size, TJSAMP_420, quality, 0) == 0)
        jpeg = QByteArray(reinterpret_cast<const char*>(out), qsizetype(size));
    tjFree(out);
    tjDestroy(tj);
    return jpeg;
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Thousands of sections and items, a few hundred camera-sized pictures sharing four distinct
// JPEG streams, about `target` bytes in all.
void makeDocument(qint64 target) {
    QList<QByteArray> photos;
    for (unsigned s = 0; s < 4; ++s)
        photos.append(makePhoto(3264, 2448, s + 1, 92));
    qint64 photoBytes = 0;
    for (const QByteArray& p : photos)
        photoBytes += p.size();
    const int pictureCount = int(target * 4 / photoBytes);
    Document = DocumentModel();
    for (int k = 0; k < pictureCount; ++k) {
        Pictures.append(qorlith::Picture::fromJpeg(photos[k % 4]));
        PictureInUse.append(true);
    }
    const DocText words = "\xd2\xe5\xea\xf1\xf2 \xe0\xe1\xe7\xe0\xf6\xe0 "; // "Текст абзаца "
    for (int j = 0; j < 3000; ++j) {
        SectionTitles.append("\xd0\xe0\xe7\xe4\xe5\xeb " + QByteArray::number(j));
        QList<DocumentItem> items;
        items.append({ikHeader, "\xc7\xe0\xe3\xee\xeb\xee\xe2\xee\xea", 0});
        items.append({ikText, words.repeated(12) + "\r\n" + words.repeated(8), 0});
        items.append({ikPicture, "\xcf\xee\xe4\xef\xe8\xf1\xfc", qint32(j % pictureCount)});
        items.append({ikText, words.repeated(5), 0});
        SectionItems.append(items);
    }
}

// Reads the file through a 128 KiB buffer, as cat does.
qint64 plainRead(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    std::vector<char> buffer(128 << 10);
    qint64 total = 0;
    for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;)
        total += n;
    ::close(fd);
    return total;
}

// Writes `bytes` bytes of `source` (repeated) to a new file and syncs it.
bool plainWriteSync(const QString& path, const QByteArray& source, qint64 bytes) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    bool ok = fd >= 0;
    for (qint64 done = 0; ok && done < bytes;) {
        const qint64 piece = std::min<qint64>(source.size(), bytes - done);
        ok = ::write(fd, source.constData(), std::size_t(piece)) == piece;
        done += piece;
    }
    ok = ok && ::fsync(fd) == 0;
    if (fd >= 0)
        ::close(fd);
    return ok;
}

qint64 statusKb(const char* field) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

struct ChildLoad {
    bool ok = false;
    qint64 peakBytes = 0;
    long decodes = 0;
    long headers = 0;
};

// Runs `work` in a forked child, so that what it does to memory is its own, and gives back the
// plain record it returned (a value-initialised one when the child failed).
template <typename Record, typename Work> Record inChild(Work work) {
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    const pid_t pid = fork();
    if (pid == 0) {
        ::close(fds[0]);
        const Record r = work();
        const bool sent = ::write(fds[1], &r, sizeof r) == ssize_t(sizeof r);
        _exit(sent ? 0 : 1);
    }
    ::close(fds[1]);
    Record r{};
    if (::read(fds[0], &r, sizeof r) != ssize_t(sizeof r))
        r = {};
    ::close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return r;
}

// Loads the document in a forked child and reports the rise of its peak resident memory and the
// decoder calls made.
ChildLoad loadInChild(const QString& path) {
    return inChild<ChildLoad>([&path] {
        Document = DocumentModel();
        // Resets the peak to the present size, so the figure is the load's own.
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (clear.open(QIODevice::WriteOnly))
            clear.write("5");
        clear.close();
        const qint64 before = statusKb("VmHWM:");
        pixelDecodes = headerReads = 0;
        ChildLoad r;
        r.ok = LoadDocument(path);
        r.peakBytes = (statusKb("VmHWM:") - before) * 1024;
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
    return inChild<EditFigures>([&path, record] {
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
            if (qorlith::diffDocuments(before, Document).isEmpty())
                continue;
            if (record)
                history.record(before, Document, {}, {});
            ++r.steps;
        }
        r.editBytes = heapInUse() - heap;
        return r;
    });
}

void ratio(const char* what, double value, double plain, const char* plainWhat, double target) {
    const double r = value / plain;
    std::printf("%-34s %8.3f s   %-26s %8.3f s   ratio %5.2f   target <= %.2f  %s\n", what, value,
                plainWhat, plain, r, target, r <= target ? "met" : "MISSED");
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
    const QString data = QDir(folder).filePath(QStringLiteral("Data"));
    QDir().mkpath(data);
    if (!writeFile(QDir(data).filePath(QStringLiteral("template.jpg")), makePhoto(16, 16, 9, 90)))
        return 1;
    qorlith::setDataFolderForTesting(data);
    const QString doc = QDir(folder).filePath(QStringLiteral("big.qorlix"));
    const QString copy = QDir(folder).filePath(QStringLiteral("copy.qorlix"));
    const QString plain = QDir(folder).filePath(QStringLiteral("plain.bin"));

    std::printf("Making the document...\n");
    makeDocument(qint64(512) << 20);
    if (!SaveDocument(doc))
        return 1;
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
    const int history = historyFigure(doc);
    QFile::remove(doc);
    return history;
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
