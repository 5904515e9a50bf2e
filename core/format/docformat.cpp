/*
 * Reads a document's head, section records and picture records in file order through one cursor,
 * which each function leaves at the next record when it succeeds. The counts from the head drive
 * the section walk, which checks picture references against the picture count; picture records are
 * then read one a call. A failure sticks in the cursor, so one test of it covers several reads
 * before it.
 */
#include "core/format/docformat.h"

namespace qorlith {

namespace {

const char kSignature[] = "qorlithShow";
constexpr std::int32_t kSignatureLength = 11;
// The count word and 11 character words of four bytes each: 4 + 44 = 48 bytes.
constexpr std::int64_t kSignatureBytes = 4 + 4 * kSignatureLength;

// Smallest sizes of records, used to reject counts that the file cannot hold.
constexpr std::int64_t kMinSection = 4 + 8;
constexpr std::int64_t kMinItem = 8 + 4;
constexpr std::int64_t kMinPicture = 4;

} // namespace

bool DocCursor::refill(std::int64_t need) {
    if (!fetch_)
        return false;
    std::int64_t held = 0;
    const char* bytes = fetch_(pos_, need, &held);
    if (!bytes || held < need)
        return false;
    // The window changes only after a full fetch and then starts at the read position, so the
    // offset take() computes next is 0.
    window_ = bytes;
    windowPos_ = pos_;
    windowSize_ = held;
    return true;
}

ParseStatus readDocumentHead(DocCursor& in, std::int32_t& sectionCount,
                             std::int32_t& pictureCount) {
    if (in.left() < kSignatureBytes || in.word() != kSignatureLength)
        return ParseStatus::NotDocument;
    const char* words = in.take(4 * kSignatureLength);
    if (!words)
        return ParseStatus::NotDocument;
    // Only the low byte of each character word is compared.
    for (std::int32_t i = 0; i < kSignatureLength; ++i)
        if (words[4 * i] != kSignature[i])
            return ParseStatus::NotDocument;
    sectionCount = in.count(kMinSection);
    pictureCount = in.count(kMinPicture);
    // Each count has passed alone; this weighs them together. With 100 bytes left, 5 sections (60)
    // and 20 pictures (80) would each fit, but not both.
    if (!in.ok() ||
        std::int64_t(sectionCount) * kMinSection + std::int64_t(pictureCount) * kMinPicture >
            in.left())
        return ParseStatus::Broken;
    return ParseStatus::Ok;
}

bool walkSections(DocCursor& in, std::int32_t sectionCount, std::int32_t pictureCount,
                  SectionVisitor& visitor, SectionTexts texts) {
    if (texts == SectionTexts::Keep && in.fetches())
        in.fail();
    std::int32_t count = 0;
    const auto text = [&]() -> const char* {
        if (texts == SectionTexts::Keep)
            return in.textWords(count);
        in.skipText();
        count = 0;
        return nullptr;
    };
    for (std::int32_t j = 0; j < sectionCount && in.ok(); ++j) {
        const char* title = text();
        const std::int32_t titleCount = count;
        const std::int32_t itemCount = in.count(kMinItem);
        // A failed count comes back as 0, so without this the visitor would be told of an empty
        // section.
        if (!in.ok())
            break;
        visitor.section(title, titleCount, itemCount);
        for (std::int32_t n = 0; n < itemCount && in.ok(); ++n) {
            const std::int32_t kind = in.sized();
            const char* caption = text();
            const std::int32_t captionCount = count;
            std::int32_t pictureRef = 0;
            if (kind == kPictureItemKind) {
                pictureRef = in.sized();
                if (pictureRef < 0 || pictureRef >= pictureCount)
                    in.fail();
            }
            if (in.ok())
                visitor.item(kind, caption, captionCount, pictureRef);
        }
    }
    return in.ok();
}

bool readPictureRecord(DocCursor& in, std::int64_t& dataPos, std::int32_t& length) {
    length = in.word();
    if (!in.ok() || length < 0 || length > in.left())
        return false;
    dataPos = in.pos();
    in.skip(length);
    return in.ok();
}

} // namespace qorlith
