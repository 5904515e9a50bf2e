#pragma once
// The document check's search: it runs ahead of the dialog on the spelling thread (one thread of
// the program's own, with its own dictionaries, that lives until the program ends), over a copy of
// the document that it is told the replacements of, and keeps the next few misspelt words ready
// with their suggestions.
#include "designer/dialogs/spellwalk.h"
#include "spell/spelling.h"

#include <QDeadlineTimer>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace qorlith::designer {

// What the search asks of spelling, on the spelling thread. Each function may be left empty: it
// is then the spelling thread's SpellChecker's.
struct SpellJudge {
    std::function<QList<spell::WordRange>(QStringView)> misspelt;
    std::function<QStringList(QStringView)> suggestions;
    std::function<bool(QStringView)> isCorrect;
};

// A misspelt word found: its field, its place in the field's text and its suggestions.
struct SpellHit {
    SpellField field;
    TextSpan span;
    QString word; // as the text holds it, "&" marks and all
    QStringList suggestions;
};

// The languages whose dictionaries the spelling thread lacks (waiting for it to load them), and
// those a test pretends it lacks.
QList<spell::Language> missingLanguages();
void setMissingLanguagesForTesting(const QList<spell::Language>& languages);
// Starts the spelling thread and loads its dictionaries, so the first check does not wait.
void prepareSpellingThread();

class SpellSearch {
public:
    // Starts searching `doc` from section `first` (walkOrder), leaving out the words of the
    // languages in `missing`. `changed` runs on the spelling thread whenever a word is found or
    // the search has ended; it must not call back into the search.
    SpellSearch(const DocumentModel& doc, int first, std::function<void()> changed,
                const QList<spell::Language>& missing = {}, SpellJudge judge = {});
    // Stops the search, waiting for the spelling thread to let it go.
    ~SpellSearch();
    SpellSearch(const SpellSearch&) = delete;
    SpellSearch& operator=(const SpellSearch&) = delete;

    // The next word found, taken; nothing while the search is still looking or once it has ended.
    std::optional<SpellHit> takeNext();
    // Whether the search has gone round to where it began and every word found has been taken.
    bool ended() const;
    // Waits until a word is found or the search has ended, or the deadline; true unless it passed.
    bool waitForNext(QDeadlineTimer deadline);

    // The document was changed by `edits`: the copy takes them, and the words found in what they
    // replaced are dropped.
    void edited(const QList<FieldEdit>& edits);
    // Words were skipped or added: those found are asked about again.
    void wordsDismissed();

    struct State;

private:
    std::shared_ptr<State> state_;
};

} // namespace qorlith::designer
