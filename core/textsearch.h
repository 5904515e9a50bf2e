#pragma once
// Finding text in a document as a reader sees it: section titles, then each section's headers,
// texts and picture captions, in document order. Case is ignored for Cyrillic and Latin letters,
// "ё" counts as "е", a line break (CR LF, LF or CR) counts as one space, and the "&" marks that a
// label does not draw are left out ("&&" reads as one "&").
//
// The document's texts are folded once into one byte string (one byte per character shown, the
// pieces separated by a byte no folded text or query holds), and a query is found in it with
// memmem, so no match ever spans two pieces.
#include "core/coreUnit.h"

#include <QByteArrayView>
#include <QStringView>
#include <vector>

namespace qorlith {

// Where a match lies: the section, the item (-1 for the section's title) and the range of
// characters as the item's label draws them (line breaks one character, "&" marks left out).
struct TextHit {
    int section = -1;
    int item = -1;
    int offset = 0;
    int length = 0;
    bool operator==(const TextHit&) const = default;
};

class TextSearch {
public:
    TextSearch() = default;
    // Folds the titles and the items shown (ikHeader, ikText and ikPicture) of these sections;
    // items of any other kind are not shown, so not searched.
    TextSearch(const QList<DocText>& titles, const QList<QList<DocumentItem>>& items);

    // A query typed by the user, folded as the document is. A character the document's code page
    // cannot hold folds to the separator, so such a query finds nothing.
    static QByteArray foldQuery(QStringView query);
    // The folded form of one document text (no separators); for tests and the benchmark.
    static QByteArray foldText(QByteArrayView text);

    // Start positions, in document order, of every occurrence of `folded` (overlapping ones
    // included); none for an empty query.
    std::vector<qsizetype> findAll(QByteArrayView folded) const;
    // The match of `length` folded bytes starting at `at`, one of findAll's positions.
    TextHit locate(qsizetype at, qsizetype length) const;
    // Where section `section`'s items begin (just after its title): the place a reader of that
    // section's page stands.
    qsizetype itemsStart(int section) const;
    const QByteArray& folded() const { return folded_; }

private:
    struct Piece {
        qsizetype start; // in folded_
        int section;
        int item;
    };
    void append(QByteArrayView text, int section, int item);

    QByteArray folded_;
    qsizetype used_ = 0; // bytes of folded_ filled while building
    std::vector<Piece> pieces_;
    std::vector<std::size_t> titlePiece_; // piece index of each section's title
};

// Which of the sorted match positions `hits` to show when looking from `place`: forward, the
// first at `place` or after it (after it only, unless `inclusive`); backward, the last before
// `place`. Past either end the look wraps round to the other, and `wrapped` says so. -1 when
// `hits` is empty.
struct FindStep {
    qsizetype index = -1;
    bool wrapped = false;
    bool operator==(const FindStep&) const = default;
};
FindStep stepTo(const std::vector<qsizetype>& hits, qsizetype place, bool forward, bool inclusive);

} // namespace qorlith
