/*
 * Converts the process-global document to and from its file form. Loading parses into a separate
 * model and moves it into the global one only after everything has succeeded, so a failed load
 * leaves the open document as it was. Saving lays the model out as a list of byte chunks,
 * renumbering the pictures in use, and passes the chunks on to be written. The format is built
 * from 32-bit little-endian words, with picture data as raw bytes between them.
 */
#include "core/coreUnit.h"

#include "core/docopen.h"
#include "core/docreader.h"
#include "core/savefile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QtEndian>
#include <cstring>

DocumentModel Document;
// These references stay valid across a load, because LoadDocument assigns into Document and so
// replaces the members' contents, not the members themselves.
QList<DocText>& SectionTitles = Document.SectionTitles;
QList<QList<DocumentItem>>& SectionItems = Document.SectionItems;
QList<qorlith::Picture>& Pictures = Document.Pictures;
QList<bool>& PictureInUse = Document.PictureInUse;
QString& CurrentDocumentPath = Document.CurrentDocumentPath;

namespace {

const char kSignature[] = "qorlithShow";

// A function-local static is built on first use, so the reporter can be set or read even during
// the start-up of other statics.
std::function<void()>& notDocumentReporter() {
    static std::function<void()> report;
    return report;
}

QString& dataFolderOverride() {
    static QString folder;
    return folder;
}

// Each character is a 32-bit word holding the byte in its lowest (first) byte.
void appendCharWords(QByteArray& out, const DocText& text) {
    // The new bytes are zeroed here, so the loop has only the first byte of each word to set: 'A'
    // becomes 41 00 00 00.
    const qsizetype start = out.size();
    out.resize(start + 4 * text.size(), '\0');
    char* dst = out.data() + start;
    for (qsizetype i = 0; i < text.size(); ++i)
        dst[4 * i] = text[i];
}

void appendWord(QByteArray& out, qint32 value) {
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

// A number is preceded by its own size in bytes: 3 is written as 04 00 00 00 03 00 00 00.
void appendSized(QByteArray& out, qint32 value) {
    appendWord(out, 4);
    appendWord(out, value);
}

// The count is in characters, not bytes: a text of 2 characters takes 4 + 8 = 12 bytes.
void appendText(QByteArray& out, const DocText& text) {
    appendWord(out, qint32(text.size()));
    appendCharWords(out, text);
}

} // namespace

void WriteCodedString(QIODevice& stream, const DocText& text) {
    QByteArray words;
    appendCharWords(words, text);
    stream.write(words);
}

DocText ReadCodedString(QIODevice& stream, qint32 count) {
    // Read in pieces: QIODevice::read(n) sets aside n bytes up front, and a count taken from a
    // file may announce far more than the stream holds.
    constexpr qint32 kPieceWords = 16384;
    DocText text;
    while (text.size() < count) {
        // A count of 20000 is read as 16384 words, then 3616.
        const qint32 want = qMin(kPieceWords, count - qint32(text.size()));
        const QByteArray words = stream.read(qint64(want) * 4);
        // The division drops a trailing partial word. A stream that ends early gives a text
        // shorter than `count`, which the caller can tell only by comparing sizes.
        const qint32 got = qint32(words.size() / 4);
        text += qorlith::charWordsToText(words.constData(), got);
        if (got < want)
            break;
    }
    return text;
}

namespace qorlith {

void setNotDocumentReporter(std::function<void()> report) {
    notDocumentReporter() = std::move(report);
}

std::function<void()> notDocumentReporterNow() {
    return notDocumentReporter();
}

// An empty override counts as none, so setting an empty folder brings back the default.
QString dataFolder() {
    if (!dataFolderOverride().isEmpty())
        return dataFolderOverride();
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Data"));
}

void setDataFolderForTesting(const QString& folder) {
    dataFolderOverride() = folder;
}

QString templatePath() {
    return QDir(dataFolder()).filePath(QStringLiteral("template.jpg"));
}

ParseStatus parseDocument(const std::shared_ptr<const ByteBuffer>& file, DocumentModel& out,
                          UnreadablePictures unreadable) {
    DocCursor in(file->data(), qint64(file->size()));
    qint32 sectionCount = 0, pictureCount = 0;
    const ParseStatus head = readDocumentHead(in, sectionCount, pictureCount);
    if (head != ParseStatus::Ok)
        return head;
    // Filled locally so that `out` keeps its old content on a broken file or a raised error.
    DocumentModel doc;
    if (!readSections(in, sectionCount, pictureCount, doc))
        return ParseStatus::Broken;

    doc.Pictures.reserve(pictureCount);
    doc.PictureInUse.reserve(pictureCount);
    bool templateChecked = false;
    for (qint32 k = 0; k < pictureCount; ++k) {
        std::int64_t dataPos = 0;
        qint32 length = 0;
        if (!readPictureRecord(in, dataPos, length))
            return ParseStatus::Broken;
        // Every stored picture starts from the template, so a document with pictures needs it.
        if (!templateChecked) {
            // The result is dropped: the call is made for the error it raises. It follows the
            // first record's reading, so a broken first record is reported before a missing
            // template.
            Picture::fromFile(templatePath());
            templateChecked = true;
        }
        const SharedBytes data(file, std::size_t(dataPos), std::size_t(length));
        appendPicture(doc, unreadable, [&] { return Picture::fromJpeg(data); });
    }
    out = std::move(doc);
    return ParseStatus::Ok;
}

// The chunks point into `head` and into the pictures' own bytes, so `doc` must stay alive and
// unchanged until they are written.
DocumentImage buildDocumentImage(const DocumentModel& doc) {
    DocumentImage image;
    // Stored number of each slot in use: its rank among the slots in use.
    QList<qint32> stored(doc.Pictures.size(), -1);
    // With slots in use, unused, in use, `stored` becomes 0, -1, 1 and `storedSlots` 0, 2; the
    // unused slot is not written.
    QList<qsizetype> storedSlots;
    for (qsizetype s = 0; s < doc.Pictures.size(); ++s) {
        if (s < doc.PictureInUse.size() && doc.PictureInUse[s]) {
            stored[s] = qint32(storedSlots.size());
            storedSlots.append(s);
        }
    }
    QByteArray& head = image.head;
    appendText(head, DocText(kSignature));
    appendSized(head, qint32(doc.SectionTitles.size()));
    appendSized(head, qint32(storedSlots.size()));
    for (qsizetype i = 0; i < doc.SectionTitles.size(); ++i) {
        appendText(head, doc.SectionTitles[i]);
        const QList<DocumentItem> items =
            i < doc.SectionItems.size() ? doc.SectionItems[i] : QList<DocumentItem>();
        appendSized(head, qint32(items.size()));
        for (const DocumentItem& item : items) {
            appendSized(head, item.kind);
            appendText(head, item.caption);
            if (item.kind == ikPicture) {
                if (item.pictureRef < 0 || item.pictureRef >= stored.size() ||
                    stored[item.pictureRef] < 0)
                    return {}; // a reference to no picture: refuse to write a file that cannot be
                               // read back
                appendSized(head, stored[item.pictureRef]);
            }
        }
    }
    const qsizetype sectionsEnd = head.size();
    // All length words are appended before any view of `head` is taken, since growing `head` may
    // move its bytes and leave earlier views dangling.
    for (qsizetype s : storedSlots)
        appendWord(head, qint32(doc.Pictures[s].jpegData().size()));
    image.chunks.push_back(QByteArrayView(head.constData(), sectionsEnd));
    for (qsizetype k = 0; k < storedSlots.size(); ++k) {
        // Each length word must come directly before its picture's data in the file, though the
        // words lie together in `head`: with `sectionsEnd` 200, picture 2 has its word at 208.
        image.chunks.push_back(QByteArrayView(head.constData() + sectionsEnd + 4 * k, 4));
        const Picture& picture = doc.Pictures[storedSlots[k]];
        if (!picture.jpegData().isEmpty())
            image.chunks.push_back(picture.jpegData().view());
    }
    image.ok = true;
    return image;
}

} // namespace qorlith

bool SaveDocument(const QString& path, QString* keptBackup) {
    if (keptBackup)
        keptBackup->clear();
    const qorlith::DocumentImage image = qorlith::buildDocumentImage(Document);
    if (!image.ok)
        return false;
    if (!qorlith::replaceFileContent(path, image.chunks, nullptr, keptBackup))
        return false;
    // Set only after the write succeeded, so a failed save leaves the document tied to its former
    // path.
    CurrentDocumentPath = path;
    return true;
}

bool LoadDocument(const QString& path) {
    return LoadDocument(path, qorlith::PictureReading::Whole);
}

bool LoadDocument(const QString& path, qorlith::PictureReading reading) {
    DocumentModel fresh;
    // Stays empty when the file could not be read at all, as distinct from a file that was read
    // and rejected.
    std::optional<qorlith::ParseStatus> status;
    if (reading == qorlith::PictureReading::WhenNeeded) {
        status = qorlith::readDocumentWhenNeeded(path, fresh, qorlith::UnreadablePictures::Raise,
                                                 nullptr);
    } else if (const auto file = qorlith::readDocumentFile(path)) {
        status = qorlith::parseDocument(file, fresh);
    }
    if (!status)
        return false;
    switch (*status) {
    case qorlith::ParseStatus::NotDocument:
        if (notDocumentReporter())
            notDocumentReporter()();
        return false;
    case qorlith::ParseStatus::Broken:
        return false;
    case qorlith::ParseStatus::Ok:
        break;
    }
    // The path must be set before the move, which replaces the global path along with everything
    // else.
    fresh.CurrentDocumentPath = path;
    Document = std::move(fresh);
    return true;
}
