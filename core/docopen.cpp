#include "core/docopen.h"

#include "core/docreader.h"
#include "core/fileio/readrange.h"
#include "core/fileio/savebackup.h"
#include "core/picturefile.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <set>
#include <vector>

#ifdef __unix__
#include <fcntl.h>
#include <unistd.h>
#endif

namespace qorlith {

#ifdef __unix__
namespace {

// A picture's header is read from its first bytes, then from more of them where it runs on
// (large Exif or colour profile segments), and from the whole picture only where that fails too.
constexpr std::int64_t kFirstHead = 8 << 10;
constexpr std::int64_t kLongHead = 128 << 10;
// The section records are walked through pieces of this size to find where they end.
constexpr std::int64_t kWalkPiece = 1 << 20;

const QString& changedText() {
    static const QString text = QStringLiteral("Файл изменился во время чтения");
    return text;
}

// A read the system refused, with its errno: the file cannot be read.
struct ReadFailed {
    int code;
};

// Reads `length` bytes from `offset` on; false when fewer came (the file changed), ReadFailed
// raised when the read fails.
bool readExactly(int fd, std::int64_t offset, std::int64_t length, char* to) {
    int code = 0;
    const std::size_t got = readRange(fd, to, std::size_t(offset), std::size_t(length), &code);
    if (code != 0)
        throw ReadFailed{code};
    return got == std::size_t(length);
}

// Where the section records end, found by walking them without their texts; -1 when they break
// off (the walk with the texts then says how).
std::int64_t recordsEnd(int fd, std::int64_t size) {
    std::vector<char> piece;
    DocCursor walk(size, [&](std::int64_t pos, std::int64_t need, std::int64_t* held) {
        const std::int64_t want = qMin(qMax(need, kWalkPiece), size - pos);
        piece.resize(std::size_t(want));
        if (!readExactly(fd, pos, want, piece.data()))
            return static_cast<const char*>(nullptr);
        *held = want;
        return static_cast<const char*>(piece.data());
    });
    qint32 sectionCount = 0, pictureCount = 0;
    if (readDocumentHead(walk, sectionCount, pictureCount) != ParseStatus::Ok)
        return -1;
    struct Nothing final : SectionVisitor {
        void section(const char*, qint32, qint32) override {}
        void item(qint32, const char*, qint32, qint32) override {}
    } nothing;
    if (!walkSections(walk, sectionCount, pictureCount, nothing, SectionTexts::Skip))
        return -1;
    return walk.pos();
}

// The facts of the picture of `length` bytes at `offset`, whose first `held` bytes are `first`.
// Raises CoreError as Picture::fromJpeg does when its header cannot be read.
JpegFacts headFacts(int fd, std::int64_t offset, std::int64_t length, const char* first,
                    std::int64_t held) {
    if (held >= length) // the whole picture is at hand
        return Picture::fromJpeg(QByteArray(first, qsizetype(length))).facts();
    JpegFacts facts;
    const auto bytes = [](const char* p) { return reinterpret_cast<const unsigned char*>(p); };
    if (readJpegHeadFacts(bytes(first), std::size_t(held), std::size_t(length), facts) ==
        JpegHeadRead::Read)
        return facts;
    if (kLongHead < length) {
        std::vector<char> longer(static_cast<std::size_t>(kLongHead));
        if (readExactly(fd, offset, kLongHead, longer.data()) &&
            readJpegHeadFacts(bytes(longer.data()), longer.size(), std::size_t(length), facts) ==
                JpegHeadRead::Read)
            return facts;
    }
    auto whole = ByteBuffer::allocate(std::size_t(length));
    if (!readExactly(fd, offset, length, whole->data()))
        throw CoreError(changedText());
    return Picture::fromJpeg(SharedBytes(std::move(whole), 0, std::size_t(length))).facts();
}

// The picture records from `pos` on, as parseDocument reads them.
ParseStatus readPictures(const std::shared_ptr<const DocumentFile>& file, int fd, std::int64_t pos,
                         qint32 pictureCount, UnreadablePictures unreadable, DocumentModel& doc) {
    const std::int64_t size = file->identity().size;
    doc.Pictures.reserve(pictureCount);
    doc.PictureInUse.reserve(pictureCount);
    std::vector<char> head(std::size_t(4 + kFirstHead));
    for (qint32 k = 0; k < pictureCount; ++k) {
        const std::int64_t held = qMin<std::int64_t>(4 + kFirstHead, size - pos);
        if (held < 4 || !readExactly(fd, pos, held, head.data()))
            return ParseStatus::Broken;
        DocCursor record(head.data(), held, size - pos);
        std::int64_t dataPos = 0;
        qint32 length = 0;
        if (!readPictureRecord(record, dataPos, length))
            return ParseStatus::Broken;
        // Every stored picture starts from the template, so a document with pictures needs it.
        if (k == 0)
            Picture::fromFile(templatePath());
        appendPicture(doc, unreadable, [&] {
            const JpegFacts facts = length == 0 ? JpegFacts{}
                                                : headFacts(fd, pos + 4, length, head.data() + 4,
                                                            qMin<std::int64_t>(held - 4, length));
            return Picture::inFile(file, pos + 4, length, facts);
        });
        pos += 4 + length;
    }
    return ParseStatus::Ok;
}

// The document's records and pictures from the open file `fd`, whose identity is `file`'s.
ParseStatus readOpenDocument(const std::shared_ptr<const DocumentFile>& file, int fd,
                             UnreadablePictures unreadable, DocumentModel& out) {
    const std::int64_t size = file->identity().size;
    const std::int64_t end = recordsEnd(fd, size);
    // The records are read whole, so that the walk that keeps their texts has them in memory.
    const std::int64_t recordBytes = end < 0 ? qMin<std::int64_t>(size, kWalkPiece) : end;
    std::vector<char> records(static_cast<std::size_t>(recordBytes));
    runReadHook(fd);
    if (!readExactly(fd, 0, recordBytes, records.data()))
        return ParseStatus::Broken;
    DocCursor in(records.data(), recordBytes, size);
    qint32 sectionCount = 0, pictureCount = 0;
    const ParseStatus head = readDocumentHead(in, sectionCount, pictureCount);
    if (head != ParseStatus::Ok)
        return head;
    DocumentModel doc;
    if (end < 0 || !readSections(in, sectionCount, pictureCount, doc))
        return ParseStatus::Broken;
    const ParseStatus pictures = readPictures(file, fd, end, pictureCount, unreadable, doc);
    if (pictures == ParseStatus::Ok)
        out = std::move(doc);
    return pictures;
}

std::optional<ParseStatus> failed(QString* error, const QString& why) {
    if (error)
        *error = why;
    return std::nullopt;
}

QString systemError(int code) {
    return QString::fromLocal8Bit(std::strerror(code));
}

// The document's own file, open anew (-1, errno set, when it cannot be opened); `fromBackup` set
// where an interrupted save left it neither old nor new, and the old content is in the backup.
int openContent(const QString& path, bool& fromBackup) {
    const backup::ContentSource source(QFile::encodeName(path).constData());
    fromBackup = source.fromBackup();
    if (source.fd() < 0 || fromBackup)
        return -1;
    return ::fcntl(source.fd(), F_DUPFD_CLOEXEC, 0);
}

} // namespace

std::optional<ParseStatus> readDocumentWhenNeeded(const QString& path, DocumentModel& out,
                                                  UnreadablePictures unreadable, QString* error) {
    bool fromBackup = false;
    const int fd = openContent(path, fromBackup);
    if (fromBackup) { // rare: the old content read whole from the backup, as before
        const auto image = readDocumentFile(path, error);
        if (!image)
            return std::nullopt;
        return parseDocument(image, out, unreadable);
    }
    const std::optional<FileIdentity> before = fd < 0 ? std::nullopt : fileIdentity(fd);
    if (!before) {
        const QString why = systemError(errno);
        if (fd >= 0)
            ::close(fd);
        return failed(error, why);
    }
    const auto file = std::make_shared<const DocumentFile>(fd, *before);
    // Whatever the reading came to, it counts only if the file stayed as it was meanwhile.
    const auto changed = [&] {
        const std::optional<FileIdentity> after = fileIdentity(fd);
        return !after || *after != *before;
    };
    DocumentModel doc;
    ParseStatus status = ParseStatus::Broken;
    try {
        status = readOpenDocument(file, fd, unreadable, doc);
    } catch (const ReadFailed& failure) {
        return failed(error, systemError(failure.code));
    } catch (const CoreError&) {
        if (changed())
            return failed(error, changedText());
        throw;
    }
    if (changed())
        return failed(error, changedText());
    if (status == ParseStatus::Ok)
        out = std::move(doc);
    return status;
}
#else
std::optional<ParseStatus> readDocumentWhenNeeded(const QString& path, DocumentModel& out,
                                                  UnreadablePictures unreadable, QString* error) {
    const auto image = readDocumentFile(path, error);
    if (!image)
        return std::nullopt;
    return parseDocument(image, out, unreadable);
}
#endif

bool picturesIntact(const DocumentModel& doc) {
    std::set<const DocumentFile*> checked;
    for (const Picture& picture : doc.Pictures) {
        const DocumentFile* file = picture.file();
        if (file && checked.insert(file).second && !file->intact())
            return false;
    }
    return true;
}

} // namespace qorlith
