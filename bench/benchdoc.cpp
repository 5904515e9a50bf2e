/*
 * Builds a large, reproducible document in the global model and supplies the timing and memory
 * figures that benchmarks set against plain work. prepareDocument drives the building: it writes a
 * template picture, points the data folder at it, has makeDocument fill the model with generated
 * photos and sections, and saves the result. For timing, bestOfAlternating yields a pair of best
 * times that ratio can print. For memory, resetPeakMemory has to run before the work and
 * peakMemoryRise after it, with the first one's result as the base.
 */
#include "bench/benchdoc.h"

#include "core/coreUnit.h"
#include "core/jpeg/jpegencode.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace bench {

double seconds(const QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e9;
}

QByteArray makePhoto(int w, int h, unsigned seed, int quality) {
    std::vector<unsigned char> px(std::size_t(w) * std::size_t(h) * 3);
    quint32 x = seed * 2654435761u + 1;
    for (int y = 0; y < h; ++y) {
        unsigned char* row = px.data() + std::size_t(y) * std::size_t(w) * 3;
        for (int i = 0; i < w; ++i) {
            x = x * 1664525u + 1013904223u;
            // The top three bits give 0 to 7, so the grain runs from -4 to 3. It can push a colour
            // past a byte, as 254 + 3 = 257, hence the clamps below.
            const int grain = int(x >> 29) - 4;
            const int r = (i * 255 / w + int(seed) * 40) % 256;
            const int g = (y * 255 / h + (i / 64) * 3) % 256;
            const int b = ((i + y) * 255 / (w + h) + int(seed) * 70) % 256;
            row[3 * i] = static_cast<unsigned char>(std::clamp(r + grain, 0, 255));
            row[3 * i + 1] = static_cast<unsigned char>(std::clamp(g + grain, 0, 255));
            row[3 * i + 2] = static_cast<unsigned char>(std::clamp(b - grain, 0, 255));
        }
    }
    return QByteArray::fromStdString(
        qorlith::encodeJpeg(px.data(), w, h, 0, qorlith::JpegPixels::Rgb,
                            {.quality = quality, .sampling = qorlith::JpegSampling::Chroma420}));
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

void makeDocument(qint64 target) {
    QList<QByteArray> photos;
    for (unsigned s = 0; s < 4; ++s)
        photos.append(makePhoto(3264, 2448, s + 1, 92));
    qint64 photoBytes = 0;
    for (const QByteArray& p : photos)
        photoBytes += p.size();
    // The target divided by the mean photo size, rounded down: four photos of 8,000,000 bytes
    // together and a target of 536,870,912 give 268 pictures. Section text comes on top of the
    // target.
    const int pictureCount = int(target * 4 / photoBytes);
    Document = DocumentModel();
    for (int k = 0; k < pictureCount; ++k) {
        Pictures.append(qorlith::Picture::fromJpeg(photos[k % 4]));
        PictureInUse.append(true);
    }
    makeSections(3000, pictureCount);
}

void makeSections(int count, int pictureCount) {
    SectionTitles.clear();
    SectionItems.clear();
    const DocText words = "\xd2\xe5\xea\xf1\xf2 \xe0\xe1\xe7\xe0\xf6\xe0 "; // "Текст абзаца "
    for (int j = 0; j < count; ++j) {
        SectionTitles.append("\xd0\xe0\xe7\xe4\xe5\xeb " + QByteArray::number(j));
        QList<DocumentItem> items;
        // The order of the items matters: the thumbnail benchmark finds the first picture as
        // SectionItems[0][2], so the picture has to stay third.
        items.append({ikHeader, "\xc7\xe0\xe3\xee\xeb\xee\xe2\xee\xea", 0});
        items.append({ikText, words.repeated(12) + "\r\n" + words.repeated(8), 0});
        // References wrap around: with 268 pictures, section 267 shows the last one and section
        // 268 shows picture 0 again.
        items.append({ikPicture, "\xcf\xee\xe4\xef\xe8\xf1\xfc",
                      qint32(pictureCount > 0 ? j % pictureCount : 0)});
        items.append({ikText, words.repeated(5), 0});
        SectionItems.append(items);
    }
}

qint64 plainRead(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    std::vector<char> buffer(128 << 10);
    qint64 total = 0;
    for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;)
        total += n;
    ::close(fd);
    return total;
}

bool plainWriteSync(const QString& path, const QByteArray& source, qint64 bytes) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    bool ok = fd >= 0;
    for (qint64 done = 0; ok && done < bytes;) {
        // The last piece is cut to fit: 10 MiB from a 4 MiB source goes out as 4, 4 and 2.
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
    // The field name includes its colon. For "VmHWM:", a line "VmHWM: 2048 kB" loses the name, is
    // trimmed to "2048 kB" and gives 2048.
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

QString prepareDocument(const QString& folder) {
    const QString data = QDir(folder).filePath(QStringLiteral("Data"));
    QDir().mkpath(data);
    if (!writeFile(QDir(data).filePath(QStringLiteral("template.jpg")), makePhoto(16, 16, 9, 90)))
        return {};
    qorlith::setDataFolderForTesting(data);
    const QString doc = QDir(folder).filePath(QStringLiteral("big.qorlix"));
    std::printf("Making the document...\n");
    makeDocument(qint64(512) << 20);
    return SaveDocument(doc) ? doc : QString();
}

qint64 resetPeakMemory() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
    // QFile buffers the write, so the kernel gets the reset only when the file is closed. Reading
    // VmHWM before that would return the old peak.
    clear.close();
    return statusKb("VmHWM:") * 1024;
}

qint64 peakMemoryRise(qint64 base) {
    // The high-water mark does not fall when memory is freed, so a buffer released before this
    // call still counts.
    return statusKb("VmHWM:") * 1024 - base;
}

BestTimes bestOfAlternating(int rounds, const std::function<bool()>& plain,
                            const std::function<bool()>& measured) {
    BestTimes best;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer t;
        t.start();
        // One failed run discards the earlier rounds too: the caller gets ok as false and both
        // times at 1e9.
        if (!plain())
            return {};
        best.plain = std::min(best.plain, seconds(t));
        t.restart();
        if (!measured())
            return {};
        best.measured = std::min(best.measured, seconds(t));
    }
    best.ok = true;
    return best;
}

void ratio(const char* what, double value, double plain, const char* plainWhat, double target) {
    const double r = value / plain;
    std::printf("%-34s %8.3f s   %-26s %8.3f s   ratio %5.2f   target <= %.2f  %s\n", what, value,
                plainWhat, plain, r, target, r <= target ? "met" : "MISSED");
}

} // namespace bench
