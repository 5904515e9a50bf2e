// The thumbnail of the ~512 MB benchmark document against the least any thumbnailer must do: read
// the section records and the first picture's bytes, and decode that picture at the DCT scale the
// thumbnail needs. Both run in turn, best of several rounds, on the same warm file.
#include "bench/benchdoc.h"
#include "core/coreUnit.h"
#include "core/picture.h"
#include "thumbnailer/pngfile.h"
#include "thumbnailer/thumbnail.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr int kSize = 256;

bool readRange(int fd, std::vector<char>& to, qint64 pos, qint64 length) {
    to.resize(std::size_t(length));
    qint64 done = 0;
    while (done < length) {
        const ssize_t n =
            pread(fd, to.data() + done, std::size_t(length - done), off_t(pos + done));
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// Runs a program as a file manager does, and waits for it; true when it exits with 0.
bool runProgram(const std::vector<QByteArray>& command) {
    std::vector<char*> argv;
    for (const QByteArray& word : command)
        argv.push_back(const_cast<char*>(word.constData()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

int thumbnailFigures(const QString& folder, const QString& program) {
    const QString doc = bench::prepareDocument(folder);
    if (doc.isEmpty())
        return 1;
    // Where the plain work finds its bytes: the section records end where the picture records
    // begin, and the first picture item of the document shows stored picture 0.
    const qorlith::DocumentImage image = qorlith::buildDocumentImage(Document);
    const qint64 sectionsEnd = image.chunks.front().size();
    const qint32 firstPicture = SectionItems[0][2].pictureRef;
    qint64 pictureStart = sectionsEnd;
    for (qint32 k = 0; k < firstPicture; ++k)
        pictureStart += 4 + Pictures[k].jpegData().size();
    const qint64 pictureLength = qint64(Pictures[firstPicture].jpegData().size());
    const qorlith::Picture picture = Pictures[firstPicture];
    const QSize target = picture.uprightSize().scaled(kSize, kSize, Qt::KeepAspectRatio);
    const int num = picture.scaleFor(target);
    std::printf("Document: %.1f MB, %lld sections (%.1f MB of section records), first picture "
                "%d x %d (%.1f MB), decoded at %d/8\n\n",
                double(QFileInfo(doc).size()) / 1e6, qint64(SectionTitles.size()),
                double(sectionsEnd) / 1e6, picture.width(), picture.height(),
                double(pictureLength) / 1e6, num);
    Document = DocumentModel(); // the model's memory is not what is measured

    const int fd = ::open(QFile::encodeName(doc).constData(), O_RDONLY);
    if (fd < 0)
        return 1;
    std::vector<char> sections, jpeg;
    QImage decoded;
    const auto plain = [&] {
        if (!readRange(fd, sections, 0, sectionsEnd + 4) ||
            !readRange(fd, jpeg, pictureStart + 4, pictureLength))
            return false;
        const QSize size = picture.scaledSize(num);
        decoded = QImage(size, QImage::Format_RGB32);
        return qorlith::decodeJpeg(QByteArrayView(jpeg.data(), qsizetype(jpeg.size())), num,
                                   decoded.bits(), decoded.bytesPerLine());
    };
    const QString png = QDir(folder).filePath(QStringLiteral("thumb.png"));
    const QByteArray docPath = QFile::encodeName(doc), pngPath = QFile::encodeName(png);
    const auto thumbnail = [&] {
        const qorlith::Thumbnail made = qorlith::documentThumbnail(docPath.constData(), kSize);
        return !made.isNull() && qorlith::writePngAtomically(made, pngPath.constData());
    };
    const bench::BestTimes inProcess = bench::bestOfAlternating(15, plain, thumbnail);
    const auto run = [&] {
        return runProgram(
            {QFile::encodeName(program), "-s", QByteArray::number(kSize), docPath, pngPath});
    };
    const bench::BestTimes asProgram = bench::bestOfAlternating(15, plain, run);
    // What merely starting a program costs on this machine, for reading the figure above.
    const bench::BestTimes empty =
        bench::bestOfAlternating(15, plain, [] { return runProgram({"/bin/true"}); });
    ::close(fd);
    if (!inProcess.ok || !asProgram.ok || !empty.ok)
        return 1;
    const QImage made(png);
    std::printf("Thumbnail %d x %d\n", made.width(), made.height());
    bench::ratio("256-px thumbnail (read, fit, PNG)", inProcess.measured, inProcess.plain,
                 "sections + picture read + DCT decode", 1.5);
    bench::ratio("qorlith-thumbnailer run", asProgram.measured, asProgram.plain,
                 "sections + picture read + DCT decode", 1.5);
    std::printf("  of which starting any program (/bin/true run the same way): %.3f s\n",
                empty.measured);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const QString base = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath();
    QTemporaryDir folder(QDir(base).filePath(QStringLiteral("qorlith-bench-thumbnail-XXXXXX")));
    if (!folder.isValid()) {
        std::fprintf(stderr, "cannot make a folder in %s\n", qPrintable(base));
        return 1;
    }
    if (thumbnailFigures(folder.path(), QStringLiteral(QORLITH_THUMBNAILER)) != 0) {
        std::fprintf(stderr, "the thumbnail benchmark failed\n");
        return 1;
    }
    return 0;
}
