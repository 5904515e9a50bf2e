// Measures the PDF export of the large test document against plain file I/O, in one run:
//   PDF size             vs the stored picture bytes (pictures go in as they are stored);
//   export time          vs reading the document's bytes plus writing and syncing as many;
//   peak memory          of loading and exporting (in a forked child) vs the document's size.
// The export is timed as qorlith2pdf does it: the document loaded, the PDF written and synced.
// Usage: qorlith_bench_pdf [FOLDER]   (the ~512 MB document is made in a temporary folder there)
#include "bench/benchdoc.h"
#include "core/coreUnit.h"
#include "layout/pagelayout.h"
#include "pdf/pdfexport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>

using namespace bench;

namespace {

constexpr int kRounds = 3;

bool loadAndExport(const QString& doc, const QString& pdf) {
    Document = DocumentModel();
    const bool ok =
        LoadDocument(doc) &&
        qorlith::pdf::exportPdf(Document, qorlith::layout::documentName(doc), pdf).status ==
            qorlith::pdf::ExportStatus::Ok;
    Document = DocumentModel();
    return ok;
}

// Loads and exports in a forked child and gives the rise of its peak resident memory (0 or less
// on failure).
qint64 peakInChild(const QString& doc, const QString& pdf) {
    return inForkedChild<qint64>([&] {
        const qint64 base = resetPeakMemory();
        return loadAndExport(doc, pdf) ? peakMemoryRise(base) : qint64(-1);
    });
}

int pdfFigures(const QString& folder) {
    const QString doc = prepareDocument(folder);
    if (doc.isEmpty())
        return 1;
    const QString pdf = QDir(folder).filePath(QStringLiteral("big.pdf"));
    const QString plain = QDir(folder).filePath(QStringLiteral("plain.bin"));
    qint64 pictureBytes = 0;
    for (const qorlith::Picture& p : Pictures)
        pictureBytes += qint64(p.jpegData().size());
    const qint64 size = QFileInfo(doc).size();
    std::printf("Document: %.1f MB, %lld sections, %lld pictures (%.1f MB of JPEG data)\n\n",
                double(size) / 1e6, qlonglong(SectionTitles.size()), qlonglong(Pictures.size()),
                double(pictureBytes) / 1e6);
    Document = DocumentModel();

    // Memory first, from a process that has not drawn anything yet.
    const qint64 peak = peakInChild(doc, pdf);
    if (peak <= 0)
        return 1;

    // Export against a plain read plus a plain write and sync, alternating, best of each.
    const QByteArray source(64 << 20, 'x');
    const BestTimes times = bestOfAlternating(
        kRounds,
        [&] {
            QFile::remove(plain);
            QFile::remove(pdf);
            return plainRead(doc) == size && plainWriteSync(plain, source, size);
        },
        [&] { return loadAndExport(doc, pdf); });
    if (!times.ok)
        return 1;
    const qint64 pdfSize = QFileInfo(pdf).size();
    QFile::remove(plain);
    QFile::remove(pdf);
    QFile::remove(doc);

    const double allowedSize = 1.02 * double(pictureBytes) + 2e6;
    std::printf("%-34s %8.1f MB  picture data %8.1f MB  ratio %5.3f   target <= 1.02 x data + 2 MB "
                "(%.1f MB)  %s\n",
                "PDF size", double(pdfSize) / 1e6, double(pictureBytes) / 1e6,
                double(pdfSize) / double(pictureBytes), allowedSize / 1e6,
                double(pdfSize) <= allowedSize ? "met" : "MISSED");
    ratio("export (load + PDF + sync)", times.measured, times.plain, "plain read + write + fsync",
          3.0);
    const double allowedPeak = double(size) + 100e6;
    std::printf("%-34s %8.1f MB  document %8.1f MB    ratio %5.3f   target <= size + 100 MB "
                "(%.1f MB)  %s\n",
                "peak memory of an export", double(peak) / 1e6, double(size) / 1e6,
                double(peak) / double(size), allowedPeak / 1e6,
                double(peak) <= allowedPeak ? "met" : "MISSED");
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const QString base = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath();
    QTemporaryDir folder(QDir(base).filePath(QStringLiteral("qorlith-bench-pdf-XXXXXX")));
    if (!folder.isValid()) {
        std::fprintf(stderr, "cannot make a folder in %s\n", qPrintable(base));
        return 1;
    }
    if (pdfFigures(folder.path()) != 0) {
        std::fprintf(stderr, "the PDF benchmark failed\n");
        return 1;
    }
    return 0;
}
