#include "coreUnit.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QtEndian>
#include <cstring>

DocumentModel Document;
QList<DocText>& SectionTitles = Document.SectionTitles;
QList<QList<DocumentItem>>& SectionItems = Document.SectionItems;
QList<qorlith::Picture>& Pictures = Document.Pictures;
QList<bool>& PictureInUse = Document.PictureInUse;
QString& CurrentDocumentPath = Document.CurrentDocumentPath;

namespace {

const char kSignature[] = "qorlithShow";
constexpr qint32 kSignatureLength = 11;
constexpr qsizetype kSignatureBytes = 4 + 4 * kSignatureLength;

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
    const qsizetype start = out.size();
    out.resize(start + 4 * text.size(), '\0');
    char* dst = out.data() + start;
    for (qsizetype i = 0; i < text.size(); ++i)
        dst[4 * i] = text[i];
}

DocText charWordsToText(const char* words, qint32 count) {
    DocText text(count, Qt::Uninitialized);
    char* dst = text.data();
    for (qint32 i = 0; i < count; ++i)
        dst[i] = words[4 * qsizetype(i)];
    return text;
}

void appendWord(QByteArray& out, qint32 value) {
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

void appendSized(QByteArray& out, qint32 value) {
    appendWord(out, 4);
    appendWord(out, value);
}

void appendText(QByteArray& out, const DocText& text) {
    appendWord(out, qint32(text.size()));
    appendCharWords(out, text);
}

// Bounds-checked reading of a file image; every read either succeeds whole or marks the cursor bad.
class Cursor {
public:
    Cursor(const char* data, qsizetype size) : data_(data), size_(size) {}
    qsizetype left() const { return size_ - pos_; }
    qsizetype pos() const { return pos_; }
    bool ok() const { return ok_; }
    void fail() { ok_ = false; }

    qint32 word() {
        if (!ok_ || left() < 4) {
            ok_ = false;
            return 0;
        }
        const qint32 v = qFromLittleEndian<qint32>(data_ + pos_);
        pos_ += 4;
        return v;
    }
    qint32 sized() {
        word(); // the size field is not looked at
        return word();
    }
    DocText text() {
        const qint32 count = word();
        if (!ok_ || count <= 0)
            return {};
        if (qint64(count) * 4 > left()) {
            ok_ = false;
            return {};
        }
        DocText t = charWordsToText(data_ + pos_, count);
        pos_ += 4 * qsizetype(count);
        return t;
    }
    // A count of records of at least `minBytes` each: below zero, or more than the bytes left
    // could hold, breaks the file.
    qint32 count(qint64 minBytes) {
        const qint32 n = sized();
        if (!ok_ || n < 0 || qint64(n) * minBytes > left()) {
            ok_ = false;
            return 0;
        }
        return n;
    }
    void skip(qsizetype n) { pos_ += n; }

private:
    const char* data_;
    qsizetype size_;
    qsizetype pos_ = 0;
    bool ok_ = true;
};

// Smallest sizes of records, used to reject counts that the file cannot hold.
constexpr qint64 kMinSection = 4 + 8;
constexpr qint64 kMinItem = 8 + 4;
constexpr qint64 kMinPicture = 4;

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
        const qint32 want = qMin(kPieceWords, count - qint32(text.size()));
        const QByteArray words = stream.read(qint64(want) * 4);
        const qint32 got = qint32(words.size() / 4);
        text += charWordsToText(words.constData(), got);
        if (got < want)
            break;
    }
    return text;
}

namespace qorlith {

void setNotDocumentReporter(std::function<void()> report) {
    notDocumentReporter() = std::move(report);
}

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
    const qsizetype size = qsizetype(file->size());
    Cursor in(file->data(), size);
    if (size < kSignatureBytes || in.word() != kSignatureLength)
        return ParseStatus::NotDocument;
    in.skip(-4);
    if (in.text() != DocText(kSignature))
        return ParseStatus::NotDocument;

    DocumentModel doc;
    const qint32 sectionCount = in.count(kMinSection);
    const qint32 pictureCount = in.count(kMinPicture);
    if (!in.ok() ||
        qint64(sectionCount) * kMinSection + qint64(pictureCount) * kMinPicture > in.left())
        return ParseStatus::Broken;
    doc.SectionTitles.reserve(sectionCount);
    doc.SectionItems.reserve(sectionCount);
    for (qint32 j = 0; j < sectionCount && in.ok(); ++j) {
        doc.SectionTitles.append(in.text());
        const qint32 itemCount = in.count(kMinItem);
        QList<DocumentItem> items;
        items.reserve(itemCount);
        for (qint32 n = 0; n < itemCount && in.ok(); ++n) {
            DocumentItem item;
            item.kind = in.sized();
            item.caption = in.text();
            if (item.kind == ikPicture) {
                item.pictureRef = in.sized();
                if (item.pictureRef < 0 || item.pictureRef >= pictureCount)
                    in.fail();
            }
            items.append(std::move(item));
        }
        doc.SectionItems.append(std::move(items));
    }
    if (!in.ok())
        return ParseStatus::Broken;

    doc.Pictures.reserve(pictureCount);
    doc.PictureInUse.reserve(pictureCount);
    bool templateChecked = false;
    for (qint32 k = 0; k < pictureCount; ++k) {
        const qint32 length = in.word();
        if (!in.ok() || length < 0 || length > in.left())
            return ParseStatus::Broken;
        // Every stored picture starts from the template, so a document with pictures needs it.
        if (!templateChecked) {
            Picture::fromFile(templatePath());
            templateChecked = true;
        }
        const SharedBytes data(file, std::size_t(in.pos()), std::size_t(length));
        try {
            doc.Pictures.append(Picture::fromJpeg(data));
            doc.PictureInUse.append(true);
        } catch (const CoreError&) {
            if (unreadable == UnreadablePictures::Raise)
                throw;
            doc.Pictures.append(Picture());
            doc.PictureInUse.append(false);
        }
        in.skip(length);
    }
    out = std::move(doc);
    return ParseStatus::Ok;
}

DocumentImage buildDocumentImage(const DocumentModel& doc) {
    DocumentImage image;
    // Stored number of each slot in use: its rank among the slots in use.
    QList<qint32> stored(doc.Pictures.size(), -1);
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
    for (qsizetype s : storedSlots)
        appendWord(head, qint32(doc.Pictures[s].jpegData().size()));
    image.chunks.push_back(QByteArrayView(head.constData(), sectionsEnd));
    for (qsizetype k = 0; k < storedSlots.size(); ++k) {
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
    if (!qorlith::writeFileAtomically(path, image.chunks, nullptr, keptBackup))
        return false;
    CurrentDocumentPath = path;
    return true;
}

bool LoadDocument(const QString& path) {
    const auto file = qorlith::readWholeFile(path);
    if (!file)
        return false;
    DocumentModel fresh;
    switch (qorlith::parseDocument(file, fresh)) {
    case qorlith::ParseStatus::NotDocument:
        if (notDocumentReporter())
            notDocumentReporter()();
        return false;
    case qorlith::ParseStatus::Broken:
        return false;
    case qorlith::ParseStatus::Ok:
        break;
    }
    fresh.CurrentDocumentPath = path;
    Document = std::move(fresh);
    return true;
}
