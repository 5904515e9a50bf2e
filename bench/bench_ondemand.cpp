// Measures the programs that read a document's pictures when needed, as programs, in one run:
//   qorlith2pdf on a 4 GB and a 512 MB document of photographs (8 to 24 megapixels, each made
//     once with the encoder and stored many times) vs the copy limit: reading the document,
//     then writing and syncing a copy of it; its peak memory;
//   qorlith2pdf on 200,000 empty sections vs 10,000: time and peak memory;
//   qorlithShow (offscreen, ending once its contents page is drawn) on the 4 GB document vs a
//     16 MB one of the same sections with small pictures: time and extra peak memory; and on the
//     200,000 empty sections.
// The page cache is warm: each document is read once before anything is timed. Needs about 12 GB
// of temporary disk and skips when there is less.
// Usage: qorlith_bench_ondemand [FOLDER] [--pictures-only | --sections-only]   (the documents are
// made in a temporary folder there; --pictures-only leaves out the empty sections,
// --sections-only measures the empty sections alone, which need little disk)
#include "bench/benchdoc.h"
#include "core/coreUnit.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

using namespace bench;

namespace {

constexpr qint64 kDiskNeeded = qint64(12) << 30;
constexpr int kRounds = 2;

struct Run {
    bool ok = false;
    double seconds = 0;
    qint64 peakBytes = 0; // the program's peak resident memory
};

// Runs a program of the build with `args`, offscreen, its settings in the bench's folder, and
// gives its wall time and peak resident memory.
Run runProgram(const QString& folder, const char* program, const QStringList& args) {
    const QByteArray path = QFile::encodeName(
        QDir(QCoreApplication::applicationDirPath()).filePath(QString::fromLatin1(program)));
    QList<QByteArray> argv{path};
    for (const QString& a : args)
        argv.append(QFile::encodeName(a));
    const QByteArray home = QFile::encodeName(QDir(folder).filePath(QStringLiteral("home")));
    QElapsedTimer t;
    t.start();
    const pid_t pid = fork();
    if (pid == 0) {
        // The programs' settings and caches go to the bench's folder; nothing is made recent.
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME",
                                 "XDG_DATA_HOME", "XDG_RUNTIME_DIR"})
            setenv(name, home.constData(), 1);
        setenv("QORLITH_NO_RECENT", "1", 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("QORLITH_QUIT_WHEN_SHOWN", "1", 1);
        std::vector<char*> raw;
        for (QByteArray& a : argv)
            raw.push_back(a.data());
        raw.push_back(nullptr);
        execv(raw[0], raw.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid)
        return {};
    return {WIFEXITED(status) && WEXITSTATUS(status) == 0, seconds(t),
            qint64(usage.ru_maxrss) * 1024};
}

// The best time and the lowest peak of `rounds` runs.
Run bestRun(int rounds, const std::function<Run()>& run) {
    Run best{true, 1e9, qint64(1) << 62};
    for (int r = 0; r < rounds; ++r) {
        const Run one = run();
        if (!one.ok)
            return {};
        best.seconds = qMin(best.seconds, one.seconds);
        best.peakBytes = qMin(best.peakBytes, one.peakBytes);
    }
    return best;
}

// A document of 3,000 sections whose pictures are `photos` stored in turn, about `target`
// bytes, saved as `name` in `folder`; its path, or empty on failure.
QString photoDocument(const QString& folder, const QString& name, const QList<QByteArray>& photos,
                      qint64 target) {
    qint64 photoBytes = 0;
    for (const QByteArray& p : photos)
        photoBytes += p.size();
    const int count = qMax(1, int(target * photos.size() / photoBytes));
    Document = DocumentModel();
    QList<qorlith::Picture> distinct;
    for (const QByteArray& p : photos)
        distinct.append(qorlith::Picture::fromJpeg(p));
    for (int k = 0; k < count; ++k) {
        Pictures.append(distinct[k % distinct.size()]);
        PictureInUse.append(true);
    }
    makeSections(3000, count);
    const QString path = QDir(folder).filePath(name);
    const bool saved = SaveDocument(path);
    Document = DocumentModel();
    return saved ? path : QString();
}

// A document of `count` sections, each a title and no items.
QString emptySections(const QString& folder, int count) {
    Document = DocumentModel();
    for (int j = 0; j < count; ++j) {
        SectionTitles.append("\xd0\xe0\xe7\xe4\xe5\xeb " + QByteArray::number(j));
        SectionItems.append(QList<DocumentItem>());
    }
    const QString path = QDir(folder).filePath(QStringLiteral("empty-%1.qorlix").arg(count));
    const bool saved = SaveDocument(path);
    Document = DocumentModel();
    return saved ? path : QString();
}

void memoryLine(const char* what, double bytes, double allowed, const char* target) {
    std::printf("%-34s %8.1f MB  target %-32s (%.1f MB)  %s\n", what, bytes / 1e6, target,
                allowed / 1e6, bytes <= allowed ? "met" : "MISSED");
}

// qorlith2pdf on `doc` against the copy limit, best of the rounds, alternating.
bool exportFigures(const QString& folder, const QString& doc, const char* what, double target) {
    const qint64 size = QFileInfo(doc).size();
    const QString copy = QDir(folder).filePath(QStringLiteral("copy.bin"));
    const QString pdf = QDir(folder).filePath(QStringLiteral("out.pdf"));
    plainRead(doc); // the cache warm
    const QByteArray source(64 << 20, 'x');
    Run best{true, 1e9, qint64(1) << 62};
    const BestTimes times = bestOfAlternating(
        kRounds,
        [&] {
            const bool ok = plainRead(doc) == size && plainWriteSync(copy, source, size);
            QFile::remove(copy);
            return ok;
        },
        [&] {
            const Run run = runProgram(folder, "qorlith2pdf", {doc, pdf});
            QFile::remove(pdf);
            best.seconds = qMin(best.seconds, run.seconds);
            best.peakBytes = qMin(best.peakBytes, run.peakBytes);
            return run.ok;
        });
    if (!times.ok)
        return false;
    std::printf("%s: %.1f MB\n", what, double(size) / 1e6);
    ratio("qorlith2pdf", times.measured, times.plain, "read + copy written and synced", target);
    memoryLine("qorlith2pdf peak memory", double(best.peakBytes), 150e6, "<= 150 MB");
    return true;
}

bool manySectionFigures(const QString& folder) {
    const QString small = emptySections(folder, 10000);
    const QString large = emptySections(folder, 200000);
    const QString pdf = QDir(folder).filePath(QStringLiteral("out.pdf"));
    const auto exportOf = [&](const QString& doc) {
        return bestRun(kRounds, [&] { return runProgram(folder, "qorlith2pdf", {doc, pdf}); });
    };
    const Run a = exportOf(small);
    const Run b = exportOf(large);
    const Run shown = bestRun(kRounds, [&] { return runProgram(folder, "qorlithShow", {large}); });
    QFile::remove(pdf);
    if (!a.ok || !b.ok || !shown.ok)
        return false;
    std::printf("\nEmpty sections: 10,000 (%.1f MB) and 200,000 (%.1f MB)\n",
                double(QFileInfo(small).size()) / 1e6, double(QFileInfo(large).size()) / 1e6);
    ratio("qorlith2pdf, 200,000 sections", b.seconds, a.seconds, "10,000 sections", 20);
    std::printf("%-34s %8.1f MB  10,000 sections %8.1f MB  ratio %5.2f   target <= 20  %s\n",
                "qorlith2pdf peak memory", double(b.peakBytes) / 1e6, double(a.peakBytes) / 1e6,
                double(b.peakBytes) / double(a.peakBytes),
                b.peakBytes <= 20 * a.peakBytes ? "met" : "MISSED");
    memoryLine("qorlith2pdf peak, 200,000", double(b.peakBytes), 1e9, "< 1 GB");
    std::printf("%-34s %8.3f s   target <= 1 s  %s\n", "viewer contents page, 200,000",
                shown.seconds, shown.seconds <= 1 ? "met" : "MISSED");
    memoryLine("viewer peak, 200,000", double(shown.peakBytes), 200e6, "<= 200 MB");
    QFile::remove(small);
    QFile::remove(large);
    return true;
}

} // namespace

namespace {

bool viewerFigures(const QString& folder, const QString& big, const QString& small) {
    plainRead(big);
    plainRead(small);
    const auto shown = [&](const QString& doc) {
        return bestRun(3, [&] { return runProgram(folder, "qorlithShow", {doc}); });
    };
    const Run a = shown(small);
    const Run b = shown(big);
    if (!a.ok || !b.ok)
        return false;
    std::printf("\nViewer to its shown contents page: %.1f MB vs %.1f MB, the same sections\n",
                double(QFileInfo(big).size()) / 1e6, double(QFileInfo(small).size()) / 1e6);
    ratio("viewer, 4 GB document", b.seconds, a.seconds, "16 MB document", 1.2);
    // The contents page shows no picture: the allowance is the 64 MB alone.
    memoryLine("viewer extra peak memory", double(b.peakBytes - a.peakBytes), 64e6,
               "<= 64 MB (no picture on screen)");
    return true;
}

// The programs' settings folder, private as XDG_RUNTIME_DIR must be.
void makeHome(const QString& folder) {
    const QString home = QDir(folder).filePath(QStringLiteral("home"));
    QDir().mkpath(home);
    QFile::setPermissions(home, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

int figures(const QString& folder, bool manySections) {
    std::printf("Making the pictures and the documents (the page cache is warm for every "
                "figure: each document is read once first)...\n");
    const QList<QByteArray> photos{makePhoto(3264, 2448, 1, 92), makePhoto(4000, 3000, 2, 92),
                                   makePhoto(4608, 3456, 3, 92), makePhoto(6000, 4000, 4, 92)};
    const QString mid =
        photoDocument(folder, QStringLiteral("512mb.qorlix"), photos, qint64(512) << 20);
    if (mid.isEmpty() || !exportFigures(folder, mid, "512 MB document", 1.5))
        return 1;
    QFile::remove(mid);
    const QString big =
        photoDocument(folder, QStringLiteral("4gb.qorlix"), photos, qint64(4) << 30);
    const QString small = photoDocument(folder, QStringLiteral("16mb.qorlix"),
                                        {makePhoto(200, 150, 5, 85)}, qint64(16) << 20);
    if (big.isEmpty() || small.isEmpty())
        return 1;
    std::printf("\n");
    if (!exportFigures(folder, big, "4 GB document", 1.3) || !viewerFigures(folder, big, small))
        return 1;
    QFile::remove(big);
    QFile::remove(small);
    return !manySections || manySectionFigures(folder) ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString base =
        argc > 1 && argv[1][0] != '-' ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath();
    const bool sectionsOnly = app.arguments().contains(QStringLiteral("--sections-only"));
    const qint64 free = QStorageInfo(base).bytesAvailable();
    if (free < (sectionsOnly ? qint64(1) << 30 : kDiskNeeded)) {
        std::printf("This benchmark needs about %d GB of temporary disk in %s; %.1f GB are free: "
                    "skipped.\n",
                    sectionsOnly ? 1 : 12, qPrintable(base),
                    double(free) / double(qint64(1) << 30));
        return 0;
    }
    QTemporaryDir folder(QDir(base).filePath(QStringLiteral("qorlith-bench-ondemand-XXXXXX")));
    if (!folder.isValid()) {
        std::fprintf(stderr, "cannot make a folder in %s\n", qPrintable(base));
        return 1;
    }
    qorlith::setDataFolderForTesting(
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Data")));
    makeHome(folder.path());
    const bool ok =
        sectionsOnly ? manySectionFigures(folder.path())
                     : figures(folder.path(),
                               !app.arguments().contains(QStringLiteral("--pictures-only"))) == 0;
    if (!ok) {
        std::fprintf(stderr, "the benchmark failed\n");
        return 1;
    }
    return 0;
}
