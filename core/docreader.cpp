/*
 * Turns a document's section records into the model's titles and item lists. readSections hands
 * walkSections a ModelBuilder, which writes straight into the DocumentModel as each record is
 * reported. A section call opens a title and an empty item list, and item calls append to the last
 * list, so a section must be reported before its items.
 */
#include "core/docreader.h"

namespace qorlith {

namespace {

// Builds the model's titles and items as the records go by.
class ModelBuilder final : public SectionVisitor {
public:
    explicit ModelBuilder(DocumentModel& doc) : doc_(doc) {}
    void section(const char* titleWords, qint32 titleCount, qint32 itemCount) override {
        doc_.SectionTitles.append(charWordsToText(titleWords, titleCount));
        doc_.SectionItems.append(QList<DocumentItem>());
        doc_.SectionItems.last().reserve(itemCount);
    }
    void item(qint32 kind, const char* captionWords, qint32 captionCount,
              qint32 pictureRef) override {
        DocumentItem item;
        item.kind = kind;
        item.caption = charWordsToText(captionWords, captionCount);
        // Other kinds keep the default pictureRef, whatever their record holds.
        if (kind == ikPicture)
            item.pictureRef = pictureRef;
        doc_.SectionItems.last().append(std::move(item));
    }

private:
    DocumentModel& doc_;
};

} // namespace

DocText charWordsToText(const char* words, qint32 count) {
    if (!words || count <= 0)
        return {};
    DocText text(count, Qt::Uninitialized);
    char* dst = text.data();
    // Each word is four bytes: a count of 3 takes bytes 0, 4 and 8.
    for (qint32 i = 0; i < count; ++i)
        dst[i] = words[4 * qsizetype(i)];
    return text;
}

bool readSections(DocCursor& in, qint32 sectionCount, qint32 pictureCount, DocumentModel& doc) {
    static_assert(kPictureItemKind == ikPicture);
    doc.SectionTitles.reserve(sectionCount);
    doc.SectionItems.reserve(sectionCount);
    ModelBuilder builder(doc);
    return walkSections(in, sectionCount, pictureCount, builder);
}

} // namespace qorlith
