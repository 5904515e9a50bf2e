#include "docreader.h"

namespace qorlith {

namespace {

const char kSignature[] = "qorlithShow";
constexpr qint32 kSignatureLength = 11;
constexpr qint64 kSignatureBytes = 4 + 4 * kSignatureLength;

// Smallest sizes of records, used to reject counts that the file cannot hold.
constexpr qint64 kMinSection = 4 + 8;
constexpr qint64 kMinItem = 8 + 4;
constexpr qint64 kMinPicture = 4;

} // namespace

DocText charWordsToText(const char* words, qint32 count) {
    DocText text(count, Qt::Uninitialized);
    char* dst = text.data();
    for (qint32 i = 0; i < count; ++i)
        dst[i] = words[4 * qsizetype(i)];
    return text;
}

DocText DocCursor::text() {
    const qint32 count = word();
    if (!ok_ || count <= 0)
        return {};
    const char* words = take(4 * qint64(count));
    return words ? charWordsToText(words, count) : DocText();
}

bool DocCursor::refill(qint64 need) {
    if (!fetch_)
        return false;
    qint64 held = 0;
    const char* bytes = fetch_(pos_, need, &held);
    if (!bytes || held < need)
        return false;
    window_ = bytes;
    windowPos_ = pos_;
    windowSize_ = held;
    return true;
}

ParseStatus readDocumentHead(DocCursor& in, qint32& sectionCount, qint32& pictureCount) {
    if (in.left() < kSignatureBytes || in.word() != kSignatureLength)
        return ParseStatus::NotDocument;
    const char* words = in.take(4 * kSignatureLength);
    if (!words || charWordsToText(words, kSignatureLength) != DocText(kSignature))
        return ParseStatus::NotDocument;
    sectionCount = in.count(kMinSection);
    pictureCount = in.count(kMinPicture);
    if (!in.ok() ||
        qint64(sectionCount) * kMinSection + qint64(pictureCount) * kMinPicture > in.left())
        return ParseStatus::Broken;
    return ParseStatus::Ok;
}

bool readSections(DocCursor& in, qint32 sectionCount, qint32 pictureCount, DocumentModel& doc,
                  SectionTexts texts) {
    const auto text = [&]() -> DocText {
        if (texts == SectionTexts::Keep)
            return in.text();
        in.skipText();
        return {};
    };
    doc.SectionTitles.reserve(sectionCount);
    doc.SectionItems.reserve(sectionCount);
    for (qint32 j = 0; j < sectionCount && in.ok(); ++j) {
        doc.SectionTitles.append(text());
        const qint32 itemCount = in.count(kMinItem);
        QList<DocumentItem> items;
        items.reserve(itemCount);
        for (qint32 n = 0; n < itemCount && in.ok(); ++n) {
            DocumentItem item;
            item.kind = in.sized();
            item.caption = text();
            if (item.kind == ikPicture) {
                item.pictureRef = in.sized();
                if (item.pictureRef < 0 || item.pictureRef >= pictureCount)
                    in.fail();
            }
            items.append(std::move(item));
        }
        doc.SectionItems.append(std::move(items));
    }
    return in.ok();
}

bool readPictureRecord(DocCursor& in, qint64& dataPos, qint32& length) {
    length = in.word();
    if (!in.ok() || length < 0 || length > in.left())
        return false;
    dataPos = in.pos();
    in.skip(length);
    return in.ok();
}

} // namespace qorlith
