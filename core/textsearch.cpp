#include "core/textsearch.h"

#include "core/cp1251.h"
#include "core/mnemonics.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace qorlith {

namespace {

constexpr char kSeparator = '\n';

// Each code-page byte as it is compared: letters in lower case, "ё" as "е", line-break bytes as a
// blank. No byte but '\n' itself folds to the separator.
const std::array<char, 256>& foldTable() {
    static const std::array<char, 256> table = [] {
        std::array<char, 256> t{};
        const QChar yo(0x0451), ye(0x0435);
        for (int b = 0; b < 256; ++b) {
            const char byte = char(b);
            QChar lower = fromCp1251(QByteArrayView(&byte, 1)).at(0).toLower();
            if (lower == yo)
                lower = ye;
            t[std::size_t(b)] = isCp1251(lower) ? toCp1251(QStringView(&lower, 1)).at(0) : byte;
        }
        t['\r'] = t['\n'] = ' ';
        return t;
    }();
    return table;
}

// Writes `text` as a label draws it, folded, to `out` and gives the bytes written (at most as
// many as `text` has): CR LF, LF and CR are each one line break, and the "&" marks are left out
// (mnemonics.h; a mark before a break shows the break).
qsizetype foldInto(char* out, QByteArrayView text) {
    const std::array<char, 256>& table = foldTable();
    const char* p = text.data();
    const qsizetype n = text.size();
    char* o = out;
    for (qsizetype i = 0; (i = drawnAt(text, i)) < n; ++i) {
        const char c = p[i];
        if (c == '\r' && i + 1 < n && p[i + 1] == '\n')
            ++i;
        *o++ = table[static_cast<unsigned char>(c)];
    }
    return o - out;
}

} // namespace

TextSearch::TextSearch(const QList<DocText>& titles, const QList<QList<DocumentItem>>& items) {
    qsizetype total = 0;
    for (const DocText& t : titles)
        total += t.size() + 1;
    for (const QList<DocumentItem>& section : items)
        for (const DocumentItem& item : section)
            total += item.caption.size() + 1;
    folded_.resize(total); // the most folding can give; cut to what it gave at the end
    for (qsizetype s = 0; s < titles.size(); ++s) {
        titlePiece_.push_back(pieces_.size());
        append(titles[s], int(s), -1);
        if (s >= items.size())
            continue;
        const QList<DocumentItem>& section = items[s];
        for (qsizetype j = 0; j < section.size(); ++j) {
            const ItemKind kind = section[j].kind;
            if (kind == ikHeader || kind == ikText || kind == ikPicture)
                append(section[j].caption, int(s), int(j));
        }
    }
    folded_.truncate(used_);
}

void TextSearch::append(QByteArrayView text, int section, int item) {
    pieces_.push_back({used_, section, item});
    used_ += foldInto(folded_.data() + used_, text);
    folded_[used_++] = kSeparator;
}

QByteArray TextSearch::foldText(QByteArrayView text) {
    QByteArray out(text.size(), Qt::Uninitialized);
    out.truncate(foldInto(out.data(), text));
    return out;
}

QByteArray TextSearch::foldQuery(QStringView query) {
    const std::array<char, 256>& table = foldTable();
    QByteArray out;
    out.reserve(query.size());
    for (qsizetype i = 0; i < query.size(); ++i) {
        const QChar c = query[i];
        if (c == u'\r' && i + 1 < query.size() && query[i + 1] == u'\n')
            continue; // the pair is one break: its LF gives the blank
        if (!isCp1251(c)) {
            out.append(kSeparator);
            continue;
        }
        out.append(table[static_cast<unsigned char>(toCp1251(QStringView(&c, 1)).at(0))]);
    }
    return out;
}

std::vector<qsizetype> TextSearch::findAll(QByteArrayView folded) const {
    std::vector<qsizetype> hits;
    if (folded.isEmpty())
        return hits;
    const char* begin = folded_.constData();
    const char* end = begin + folded_.size();
    for (const char* from = begin; from < end;) {
        const void* found =
            memmem(from, std::size_t(end - from), folded.data(), std::size_t(folded.size()));
        if (!found)
            break;
        const char* at = static_cast<const char*>(found);
        hits.push_back(at - begin);
        from = at + 1;
    }
    return hits;
}

TextHit TextSearch::locate(qsizetype at, qsizetype length) const {
    const auto after = std::upper_bound(pieces_.begin(), pieces_.end(), at,
                                        [](qsizetype v, const Piece& p) { return v < p.start; });
    if (after == pieces_.begin())
        return {};
    const Piece& piece = *(after - 1);
    return {piece.section, piece.item, int(at - piece.start), int(length)};
}

qsizetype TextSearch::itemsStart(int section) const {
    if (section < 0 || std::size_t(section) >= titlePiece_.size())
        return 0;
    const std::size_t next = titlePiece_[std::size_t(section)] + 1;
    return next < pieces_.size() ? pieces_[next].start : folded_.size();
}

FindStep stepTo(const std::vector<qsizetype>& hits, qsizetype place, bool forward, bool inclusive) {
    if (hits.empty())
        return {};
    if (forward) {
        const auto it = inclusive ? std::lower_bound(hits.begin(), hits.end(), place)
                                  : std::upper_bound(hits.begin(), hits.end(), place);
        if (it == hits.end())
            return {0, true};
        return {it - hits.begin(), false};
    }
    const auto it = std::lower_bound(hits.begin(), hits.end(), place);
    if (it == hits.begin())
        return {qsizetype(hits.size()) - 1, true};
    return {(it - hits.begin()) - 1, false};
}

} // namespace qorlith
