#pragma once
// The field reading of document files, shared by the loader, which holds the whole file, and by
// readers that fetch only the parts they need (the thumbnailer).
#include "coreUnit.h"

#include <QtEndian>
#include <functional>

namespace qorlith {

// The text of `count` character words: the first byte of each.
DocText charWordsToText(const char* words, qint32 count);

// Bounds-checked reading of a file image. Every read either succeeds whole or marks the cursor
// bad. The cursor sees a window of the file's bytes; a cursor made with a fetch function asks it
// for more when a read goes past the window.
class DocCursor {
public:
    // Gives the bytes of the file from `pos` on, at least `need` of them; `held` gets how many the
    // returned pointer holds. Null when they cannot be read.
    using Fetch = std::function<const char*(qint64 pos, qint64 need, qint64* held)>;

    // Over a whole file image held in memory.
    DocCursor(const char* data, qint64 size) : window_(data), windowSize_(size), size_(size) {}
    // Over a file of `size` bytes read through `fetch`.
    DocCursor(qint64 size, Fetch fetch) : size_(size), fetch_(std::move(fetch)) {}

    qint64 left() const { return size_ - pos_; }
    qint64 pos() const { return pos_; }
    bool ok() const { return ok_; }
    void fail() { ok_ = false; }

    // The next `n` bytes, or null (and the cursor bad) when the file does not hold them.
    const char* take(qint64 n) {
        if (!ok_ || n < 0 || n > left()) {
            ok_ = false;
            return nullptr;
        }
        if (pos_ - windowPos_ + n > windowSize_ && !refill(n)) {
            ok_ = false;
            return nullptr;
        }
        const char* p = window_ + (pos_ - windowPos_);
        pos_ += n;
        return p;
    }
    qint32 word() {
        const char* p = take(4);
        return p ? qFromLittleEndian<qint32>(p) : 0;
    }
    qint32 sized() {
        word(); // the size field is not looked at
        return word();
    }
    // A coded string: the count word, then the character words.
    DocText text();
    // Moves past a coded string without reading its characters.
    void skipText() {
        const qint32 count = word();
        if (ok_ && count > 0)
            skip(4 * qint64(count));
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
    // Moves on by `n` bytes without reading them; past the end of the file breaks it.
    void skip(qint64 n) {
        if (!ok_ || n < 0 || n > left())
            ok_ = false;
        else
            pos_ += n;
    }

private:
    bool refill(qint64 need);

    const char* window_ = nullptr;
    qint64 windowPos_ = 0;
    qint64 windowSize_ = 0;
    qint64 size_;
    qint64 pos_ = 0;
    bool ok_ = true;
    Fetch fetch_;
};

// The signature and the two counts. Ok leaves the cursor at the first section record.
ParseStatus readDocumentHead(DocCursor& in, qint32& sectionCount, qint32& pictureCount);
// Whether reading the section records keeps the titles and captions, or leaves them empty (for a
// reader that needs only the items' kinds and picture references).
enum class SectionTexts { Keep, Skip };
// The section records into `doc` (titles and items). False when the file breaks off or a picture
// reference lies outside the stored pictures; the cursor then stands at the first picture record.
bool readSections(DocCursor& in, qint32 sectionCount, qint32 pictureCount, DocumentModel& doc,
                  SectionTexts texts = SectionTexts::Keep);
// One picture record: its data's length and where that data begins in the file; the cursor moves
// past the data without reading it. False when the record breaks the file.
bool readPictureRecord(DocCursor& in, qint64& dataPos, qint32& length);

} // namespace qorlith
