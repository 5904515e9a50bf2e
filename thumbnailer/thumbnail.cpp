#include "thumbnail.h"

#include "docreader.h"
#include "picture.h"
#include "upright.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace qorlith {

namespace {

// Reads `length` bytes at `pos`; false on an error or when the file ends before.
bool readAt(int fd, char* to, qint64 pos, qint64 length) {
    qint64 done = 0;
    while (done < length) {
        const ssize_t n = pread(fd, to + done, std::size_t(length - done), off_t(pos + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// The file read in windows as the cursor asks for them: large ones for the section records, small
// ones for the picture records after them, whose data is skipped.
class WindowedFile {
public:
    WindowedFile(int fd, qint64 size) : fd_(fd), size_(size) {}
    void setWindowSize(qint64 bytes) { windowSize_ = bytes; }
    const char* fetch(qint64 pos, qint64 need, qint64* held) {
        const qint64 length = std::min(std::max(need, windowSize_), size_ - pos);
        if (length < need)
            return nullptr;
        window_.resize(std::size_t(length));
        if (!readAt(fd_, window_.data(), pos, length))
            return nullptr;
        *held = length;
        return window_.data();
    }

private:
    int fd_;
    qint64 size_;
    qint64 windowSize_ = qint64(1) << 20;
    std::vector<char> window_;
};

QByteArray failed(QString* why, const QString& reason) {
    if (why)
        *why = reason;
    return {};
}

} // namespace

QByteArray readFirstPicture(const QString& path, QString* why) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return failed(why, file.errorString());
    const qint64 size = file.size();
    WindowedFile windows(file.handle(), size);
    DocCursor in(size, [&](qint64 pos, qint64 need, qint64* held) {
        return windows.fetch(pos, need, held);
    });
    qint32 sectionCount = 0, pictureCount = 0;
    const ParseStatus head = readDocumentHead(in, sectionCount, pictureCount);
    if (head == ParseStatus::NotDocument)
        return failed(why, QStringLiteral("not a document"));
    DocumentModel sections;
    if (head != ParseStatus::Ok ||
        !readSections(in, sectionCount, pictureCount, sections, SectionTexts::Skip))
        return failed(why, QStringLiteral("the document is broken"));
    if (pictureCount == 0)
        return failed(why, QStringLiteral("the document holds no picture"));

    qint32 wanted = 0; // the first stored picture, unless a picture item comes first
    bool found = false;
    for (const QList<DocumentItem>& items : sections.SectionItems) {
        for (const DocumentItem& item : items) {
            if (item.kind == ikPicture) {
                wanted = item.pictureRef;
                found = true;
                break;
            }
        }
        if (found)
            break;
    }
    windows.setWindowSize(4096);
    qint64 dataPos = 0;
    qint32 length = 0;
    for (qint32 k = 0; k <= wanted; ++k)
        if (!readPictureRecord(in, dataPos, length))
            return failed(why, QStringLiteral("the document is broken"));
    if (length == 0)
        return failed(why, QStringLiteral("the picture is empty"));
    QByteArray jpeg(length, Qt::Uninitialized);
    if (!readAt(file.handle(), jpeg.data(), dataPos, length))
        return failed(why, file.errorString());
    return jpeg;
}

QImage uprightThumbnail(const Picture& picture, int size) {
    const QSize upright = picture.uprightSize();
    if (picture.isEmpty() || upright.isEmpty() || size <= 0)
        return {};
    QSize target = upright;
    const int longer = std::max(upright.width(), upright.height());
    if (longer > size) {
        const auto fit = [&](int side) {
            return std::max(1, int((qint64(side) * size + longer / 2) / longer));
        };
        target = upright.width() >= upright.height() ? QSize(size, fit(upright.height()))
                                                     : QSize(fit(upright.width()), size);
    }
    return renderPicture(picture, target);
}

QImage documentThumbnail(const QString& path, int size, QString* why) {
    const QByteArray jpeg = readFirstPicture(path, why);
    if (jpeg.isEmpty())
        return {};
    try {
        const QImage image = uprightThumbnail(Picture::fromJpeg(jpeg), size);
        if (image.isNull() && why)
            *why = QStringLiteral("the picture cannot be decoded");
        return image;
    } catch (const CoreError& error) {
        if (why)
            *why = error.message();
        return {};
    }
}

bool writePngAtomically(const QImage& image, const QString& path, QString* why) {
    // Light compression: the default level takes ten times as long for a fifth fewer bytes, and
    // file managers keep thumbnails small anyway.
    constexpr int kPngQuality = 80;
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && image.save(&file, "PNG", kPngQuality) && file.commit())
        return true;
    if (why)
        *why = file.errorString();
    return false;
}

} // namespace qorlith
