#pragma once
// The document check's walk, without widgets: the fields it reads in its order, what it says of
// where a word is, the sentence around a word, and the replacements it makes (one word, or every
// match of it with its case adapted), as edits that the window, the search ahead and a test can
// all apply alike.
#include "core/coreUnit.h"

#include <QList>
#include <QString>
#include <QStringView>
#include <optional>

namespace qorlith::designer {

// A text the check reads: a section's title (item -1), or the header, text or picture caption of
// one of its items.
struct SpellField {
    int section = -1;
    int item = -1;
    bool operator==(const SpellField&) const = default;
    // Document order: by section, the title before the items.
    bool operator<(const SpellField& other) const {
        return section != other.section ? section < other.section : item < other.item;
    }
};

// The fields of `doc` in the check's order: section `first` (its title, then its headers, texts
// and captions in order), the sections after it, then from the first section round to the one
// before `first`. Items of other kinds are left out.
QList<SpellField> walkOrder(const DocumentModel& doc, int first);

// The field's text as shown (Windows-1251 read), empty for a field the document lacks.
QString fieldText(const DocumentModel& doc, SpellField field);

// Where the field is, as the dialog says it: "Раздел «T»: название" (or "заголовок", "текст",
// "подпись рисунка"), the title T cut to 40 characters followed by "…".
QString whereText(const DocumentModel& doc, SpellField field);

// A span of a text.
struct TextSpan {
    qsizetype start = 0;
    qsizetype length = 0;
    bool operator==(const TextSpan&) const = default;
};

// The sentence of `text` holding `word`: from the end of the sentence before it (a ".", "!", "?"
// or "…" followed by a blank) or the line's start, to the end of its own sentence or line; at most
// about 120 characters either side of the word, cut at a blank.
TextSpan sentenceAround(QStringView text, TextSpan word);

// One span of a field's text replaced by `text`.
struct TextEdit {
    qsizetype start = 0;
    qsizetype length = 0;
    QString text;
    bool operator==(const TextEdit&) const = default;
};
// The edits of one field, ascending and apart.
struct FieldEdit {
    SpellField field;
    QList<TextEdit> edits;
    bool operator==(const FieldEdit&) const = default;
};

// Applies `edits` to the fields of `doc`, storing each text in Windows-1251 (characters it cannot
// hold become "?"; the dialog admits none). Texts are not cut to any length.
void applyEdits(DocumentModel& doc, const QList<FieldEdit>& edits);

// Where `span` of a text is after `edits` of that text; nothing when an edit overlaps it.
std::optional<TextSpan> movedSpan(const QList<TextEdit>& edits, TextSpan span);
// Where position `at` is after them: an edit around it moves it past the edit's text.
qsizetype movedPosition(const QList<TextEdit>& edits, qsizetype at);

// `replacement` for `match`, a word equal to `word` but for its case: as given where the case is
// the same; all in capitals for a word in capitals; its first letter made capital or small after
// the match's first letter otherwise ("Превет"→"Привет" gives "ПРИВЕТ" for "ПРЕВЕТ" and "привет"
// for "превет").
QString adaptedCase(QStringView match, QStringView word, const QString& replacement);

// "Заменить все": every word of every field that equals `word` but for case and "&" marks (whole
// words, as spelling takes them) replaced by `replacement` with its case adapted; the fields in
// document order.
QList<FieldEdit> replaceAllEdits(const DocumentModel& doc, QStringView word,
                                 const QString& replacement);

} // namespace qorlith::designer
