// Measures "Добавить картинки..." (the addition PictureCommands::addFiles makes, journalled and
// synced as one step) against the plain work it cannot avoid, in one run (offscreen):
//   100 12-megapixel JPEG files  vs reading their bytes, then writing and syncing those bytes
//                                   once (what the recovery journal writes);
//   100 PNG screenshots of 1920 x 1080, drawn here
//                                vs decoding them with Qt's reader and encoding them as JPEG
//                                   (quality 92, 4:4:4) spread over the cores, then writing and
//                                   syncing the JPEG bytes once.
// Every folder the designer writes to (settings, journal) is a temporary one of its own.
// Usage: qorlith_bench_addpictures [FOLDER]   (the files go to FOLDER, default the system's
// temporary folder)
#include "bench/benchdoc.h"
#include "core/jpeg/jpegencode.h"
#include "core/recoveryjournal.h"
#include "designer/frmDesignUnit.h"
#include "designer/picturecommands.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTreeWidget>
#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <unistd.h>

using namespace bench;
using namespace qorlith;

namespace {

constexpr int kFiles = 100;
constexpr int kRounds = 5;

// Writes `parts` one after another to a new file and syncs it.
bool writeSync(const QString& path, const QList<QByteArray>& parts) {
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    bool ok = fd >= 0;
    for (const QByteArray& part : parts) {
        qsizetype done = 0;
        while (ok && done < part.size()) {
            const ssize_t n = ::write(fd, part.constData() + done, std::size_t(part.size() - done));
            ok = n > 0;
            done += ok ? n : 0;
        }
    }
    ok = ok && ::fdatasync(fd) == 0;
    if (fd >= 0)
        ::close(fd);
    QFile::remove(path);
    return ok;
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A screenshot-like picture: a window with a title bar, a toolbar, lists of text and a chart.
QImage screenshot(int k) {
    QImage image(1920, 1080, QImage::Format_RGB32);
    image.fill(QColor(240, 240, 240));
    QPainter p(&image);
    p.fillRect(0, 0, 1920, 40, QColor(40, 60, 110 + k % 100));
    p.setPen(Qt::white);
    p.setFont(QFont(QStringLiteral("DejaVu Sans"), 14));
    p.drawText(20, 28, QStringLiteral("Окно %1 — отчёт за квартал").arg(k));
    p.setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
    for (int row = 0; row < 45; ++row) {
        p.setPen(row % 2 ? Qt::black : QColor(30, 30, 120));
        p.drawText(
            30, 80 + row * 21,
            QStringLiteral("Строка %1: значение %2, итог %3").arg(row).arg(row * k % 977).arg(k));
    }
    for (int bar = 0; bar < 24; ++bar)
        p.fillRect(1000 + bar * 36, 1000 - (bar * 37 + k * 11) % 800, 28, (bar * 37 + k * 11) % 800,
                   QColor::fromHsv((bar * 15) % 360, 160, 220));
    return image;
}

// The whole addition of `files` in a designer window of its own, journalled; seconds, or -1.
double addition(const QStringList& files) {
    Document = DocumentModel();
    SectionTitles = {"A"};
    SectionItems = {{}};
    auto* window = new TfrmDesign();
    window->ListSections();
    window->documentLoaded();
    QElapsedTimer t;
    t.start();
    designer::PictureCommands::of(*window)->addFiles(files);
    const double took = seconds(t);
    const bool all = SectionItems.value(0).size() == files.size();
    delete window;
    Document = DocumentModel();
    QDir(recoveryFolder()).removeRecursively();
    return all ? took : -1;
}

// Reading the files, then writing and syncing their bytes once.
double readAndWrite(const QStringList& files, const QString& out) {
    QElapsedTimer t;
    t.start();
    QList<QByteArray> bytes;
    for (const QString& f : files)
        bytes << readFile(f);
    return writeSync(out, bytes) ? seconds(t) : -1;
}

// Decoding the PNG files and encoding them as JPEG on every core, then writing and syncing the
// JPEG bytes once.
double convertAndWrite(const QStringList& files, const QString& out) {
    QElapsedTimer t;
    t.start();
    QList<QByteArray> jpegs(files.size());
    std::atomic<int> next{0};
    QThreadPool pool;
    for (int w = 0; w < QThread::idealThreadCount(); ++w)
        pool.start([&] {
            for (int k = next++; k < files.size(); k = next++) {
                const QImage image = QImage::fromData(readFile(files[k]), "PNG")
                                         .convertToFormat(QImage::Format_RGB32);
                jpegs[k] = QByteArray::fromStdString(encodeJpeg(
                    image.constBits(), image.width(), image.height(), image.bytesPerLine(),
                    JpegPixels::Xrgb32, {.quality = 92, .sampling = JpegSampling::Chroma444}));
            }
        });
    pool.waitForDone();
    return writeSync(out, jpegs) ? seconds(t) : -1;
}

// The best of kRounds of each, run in turn; prints the ratio.
bool compare(const char* what, const QStringList& files, const std::function<double()>& plain) {
    double best = 1e9, bestPlain = 1e9;
    for (int round = 0; round < kRounds; ++round) {
        const double p = plain();
        const double a = addition(files);
        if (p < 0 || a < 0)
            return false;
        bestPlain = std::min(bestPlain, p);
        best = std::min(best, a);
    }
    std::printf("%-34s %8.3f s vs %8.3f s  ratio %.2f (goal at most 1.30)\n", what, best, bestPlain,
                best / bestPlain);
    return true;
}

QStringList jpegFiles(const QString& folder) {
    QList<QByteArray> photos;
    for (unsigned s = 0; s < 4; ++s)
        photos << makePhoto(4000, 3000, s + 1, 92);
    QStringList files;
    for (int k = 0; k < kFiles; ++k) {
        files << folder + QStringLiteral("/photo%1.jpg").arg(k);
        if (!writeFile(files.last(), photos[k % 4]))
            return {};
    }
    return files;
}

QStringList pngFiles(const QString& folder) {
    QStringList files;
    for (int k = 0; k < kFiles; ++k)
        files << folder + QStringLiteral("/shot%1.png").arg(k);
    std::atomic<bool> ok{true};
    std::atomic<int> next{0};
    QThreadPool pool;
    for (int w = 0; w < QThread::idealThreadCount(); ++w)
        pool.start([&] {
            for (int k = next++; k < kFiles; k = next++)
                ok = screenshot(k).save(files[k], "PNG") && ok;
        });
    pool.waitForDone();
    return ok ? files : QStringList();
}

} // namespace

int main(int argc, char** argv) {
    QTemporaryDir homes;
    for (const char* name :
         {"XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"})
        qputenv(name, QFile::encodeName(homes.filePath(QLatin1String(name))));
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QORLITH_NO_RECENT", "1");
    qunsetenv("QORLITH_NO_RECOVERY");
    QApplication app(argc, argv);
    QTemporaryDir work(argc > 1 ? QString::fromLocal8Bit(argv[1]) + QStringLiteral("/bench-XXXXXX")
                                : QDir::tempPath() + QStringLiteral("/bench-XXXXXX"));
    if (!homes.isValid() || !work.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    const QString out = work.filePath(QStringLiteral("plain"));
    const QStringList jpegs = jpegFiles(work.path());
    qint64 jpegBytes = 0;
    for (const QString& f : jpegs)
        jpegBytes += QFileInfo(f).size();
    std::printf("%d JPEG files of 4000 x 3000, %.0f MB; %d cores\n", kFiles, jpegBytes / 1e6,
                QThread::idealThreadCount());
    const QStringList pngs = pngFiles(work.path());
    if (jpegs.isEmpty() || pngs.isEmpty() ||
        !compare("100 12-megapixel JPEGs added", jpegs, [&] { return readAndWrite(jpegs, out); }) ||
        !compare("100 PNG screenshots added", pngs, [&] { return convertAndWrite(pngs, out); })) {
        std::fprintf(stderr, "a measurement failed\n");
        return 1;
    }
    return 0;
}
