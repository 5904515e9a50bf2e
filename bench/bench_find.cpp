// Measures finding text in the viewer against memmem, in one run: on the benchmark document's
// 3,000 sections and on 10,000 sections of the same kind, a word that occurs only in the last
// section is looked for
//   - by the text search's call (every match, folded, and where the match lies), and
//   - by memmem of the word over all the document's raw text bytes, one after the other.
// Folding the document, done once per loaded document, is shown beside gathering its text bytes,
// and the search for the commonest letter (the first letter typed) is timed too.
// Usage: qorlith_bench_find
#include "bench/benchdoc.h"
#include "core/coreUnit.h"
#include "core/textsearch.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

using namespace bench;

namespace {

constexpr int kRounds = 15;
constexpr int kRepeats = 20; // calls per timed run, so that a run is long enough to time

// "Переправа": a word no other section holds.
const DocText kWord = "\xcf\xe5\xf0\xe5\xef\xf0\xe0\xe2\xe0";

// Every text of the document, titles and items, one after the other, as the file holds them.
QByteArray rawText() {
    QByteArray raw;
    for (qsizetype s = 0; s < SectionTitles.size(); ++s) {
        raw += SectionTitles[s];
        for (const DocumentItem& item : SectionItems[s])
            raw += item.caption;
    }
    return raw;
}

void measure(int sections) {
    makeSections(sections, 0);
    SectionItems.last().last().caption += " " + kWord;
    const QByteArray raw = rawText();
    const qorlith::TextSearch search(SectionTitles, SectionItems);
    const QByteArray query = qorlith::TextSearch::foldQuery(u"ПЕРЕПРАВА");
    std::printf("%d sections: %lld bytes of text, %lld folded\n", sections,
                static_cast<long long>(raw.size()), static_cast<long long>(search.folded().size()));

    volatile qsizetype sink = 0;
    const BestTimes find = bestOfAlternating(
        kRounds,
        [&] {
            for (int i = 0; i < kRepeats; ++i) {
                const void* at = memmem(raw.constData(), std::size_t(raw.size()), kWord.constData(),
                                        std::size_t(kWord.size()));
                if (!at)
                    return false;
                sink = static_cast<const char*>(at) - raw.constData();
            }
            return true;
        },
        [&] {
            for (int i = 0; i < kRepeats; ++i) {
                const std::vector<qsizetype> hits = search.findAll(query);
                if (hits.size() != 1 ||
                    search.locate(hits.front(), query.size()).section != sections - 1)
                    return false;
                sink = hits.front();
            }
            return true;
        });
    if (!find.ok) {
        std::printf("the word was not found where it is\n");
        return;
    }
    char what[64];
    std::snprintf(what, sizeof what, "find, %d sections", sections);
    ratio(what, find.measured / kRepeats, find.plain / kRepeats, "memmem over raw text", 2.0);
    std::printf("  per call: find %.1f us, memmem %.1f us\n", find.measured / kRepeats * 1e6,
                find.plain / kRepeats * 1e6);

    // The first letter typed: the commonest letter of the text, every one of its matches counted.
    const QByteArray letter = qorlith::TextSearch::foldQuery(u"е");
    std::size_t letters = 0;
    double best = 1e9;
    for (int round = 0; round < kRounds; ++round) {
        QElapsedTimer t;
        t.start();
        letters = search.findAll(letter).size();
        best = std::min(best, seconds(t));
    }
    std::printf("  one letter typed: %zu matches in %.1f ms\n", letters, best * 1e3);

    const BestTimes fold = bestOfAlternating(
        kRounds,
        [&] {
            QByteArray copy;
            for (int i = 0; i < kRepeats; ++i) {
                copy = rawText();
                sink = copy.size();
            }
            return true;
        },
        [&] {
            for (int i = 0; i < kRepeats; ++i) {
                const qorlith::TextSearch once(SectionTitles, SectionItems);
                sink = once.folded().size();
            }
            return true;
        });
    std::printf("  folding once per document: %.1f ms (gathering the raw text: %.1f ms)\n",
                fold.measured / kRepeats * 1e3, fold.plain / kRepeats * 1e3);
}

} // namespace

int main() {
    measure(3000);
    measure(10000);
    return 0;
}
