#pragma once
// The document file's records, read with the standard library alone: shared by the loader, which
// holds the whole file, and by the thumbnailer, which fetches only the parts it needs and links no
// toolkit so that it starts quickly.
#include <cstdint>
#include <functional>

namespace qorlith {

enum class ParseStatus { Ok, NotDocument, Broken };

// The item kind of pictures, whose records carry a picture reference.
constexpr std::int32_t kPictureItemKind = 3;

// Bounds-checked reading of a file image. Every read either succeeds whole or marks the cursor
// bad. The cursor sees a window of the file's bytes; a cursor made with a fetch function asks it
// for more when a read goes past the window.
class DocCursor {
public:
    // Gives the bytes of the file from `pos` on, at least `need` of them; `held` gets how many the
    // returned pointer holds. Null when they cannot be read.
    using Fetch =
        std::function<const char*(std::int64_t pos, std::int64_t need, std::int64_t* held)>;

    // Over a whole file image held in memory.
    DocCursor(const char* data, std::int64_t size)
        : window_(data), windowSize_(size), size_(size) {}
    // Over the first `held` bytes of a file of `size` bytes, held in memory: a read past them
    // breaks the cursor, while counts are weighed against the whole file.
    DocCursor(const char* data, std::int64_t held, std::int64_t size)
        : window_(data), windowSize_(held), size_(size) {}
    // Over a file of `size` bytes read through `fetch`.
    DocCursor(std::int64_t size, Fetch fetch) : size_(size), fetch_(std::move(fetch)) {}

    // Whether the cursor fetches its bytes, so that a later read may move the window that
    // earlier ones point into.
    bool fetches() const { return bool(fetch_); }
    std::int64_t left() const { return size_ - pos_; }
    std::int64_t pos() const { return pos_; }
    bool ok() const { return ok_; }
    void fail() { ok_ = false; }

    // The next `n` bytes, or null (and the cursor bad) when the file does not hold them.
    const char* take(std::int64_t n) {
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
    // A little-endian 32-bit word.
    std::int32_t word() {
        const auto* p = reinterpret_cast<const unsigned char*>(take(4));
        return p ? std::int32_t(std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 |
                                std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24)
                 : 0;
    }
    std::int32_t sized() {
        word(); // the size field is not looked at
        return word();
    }
    // A coded string: the count word, then the character words. Gives the words (null when there
    // are none or the file breaks off) and their count.
    const char* textWords(std::int32_t& count) {
        count = word();
        if (!ok_ || count <= 0) {
            count = 0;
            return nullptr;
        }
        return take(4 * std::int64_t(count));
    }
    // Moves past a coded string without reading its characters.
    void skipText() {
        const std::int32_t count = word();
        if (ok_ && count > 0)
            skip(4 * std::int64_t(count));
    }
    // A count of records of at least `minBytes` each: below zero, or more than the bytes left
    // could hold, breaks the file.
    std::int32_t count(std::int64_t minBytes) {
        const std::int32_t n = sized();
        if (!ok_ || n < 0 || std::int64_t(n) * minBytes > left()) {
            ok_ = false;
            return 0;
        }
        return n;
    }
    // Moves on by `n` bytes without reading them; past the end of the file breaks it.
    void skip(std::int64_t n) {
        if (!ok_ || n < 0 || n > left())
            ok_ = false;
        else
            pos_ += n;
    }

private:
    bool refill(std::int64_t need);

    const char* window_ = nullptr;
    std::int64_t windowPos_ = 0;
    std::int64_t windowSize_ = 0;
    std::int64_t size_;
    std::int64_t pos_ = 0;
    bool ok_ = true;
    Fetch fetch_;
};

// The signature and the two counts. Ok leaves the cursor at the first section record.
ParseStatus readDocumentHead(DocCursor& in, std::int32_t& sectionCount, std::int32_t& pictureCount);

// What a reader of the section records is told, record by record. The words of a text are null
// (and the count 0) when the walk skips texts.
class SectionVisitor {
public:
    virtual void section(const char* titleWords, std::int32_t titleCount,
                         std::int32_t itemCount) = 0;
    virtual void item(std::int32_t kind, const char* captionWords, std::int32_t captionCount,
                      std::int32_t pictureRef) = 0;

protected:
    ~SectionVisitor() = default;
};
// Whether a walk of the section records reads the titles and captions or skips them (for a reader
// that needs only the items' kinds and picture references).
enum class SectionTexts { Keep, Skip };
// Walks the section records. False when the file breaks off or a picture reference lies outside
// the stored pictures; after a whole walk the cursor stands at the first picture record. Texts are
// kept only by a cursor over the whole file: the words handed over point into its bytes, which a
// fetching cursor may replace at its next read (such a walk is refused).
bool walkSections(DocCursor& in, std::int32_t sectionCount, std::int32_t pictureCount,
                  SectionVisitor& visitor, SectionTexts texts = SectionTexts::Keep);
// One picture record: its data's length and where that data begins in the file; the cursor moves
// past the data without reading it. False when the record breaks the file.
bool readPictureRecord(DocCursor& in, std::int64_t& dataPos, std::int32_t& length);

} // namespace qorlith
