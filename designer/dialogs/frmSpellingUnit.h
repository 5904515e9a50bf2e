#pragma once
// The document check, "Орфография": a modal dialog showing one misspelt word at a time (where it
// is, its sentence with the word marked, the suggestions and the word to put in its place), fed by
// the search ahead, and the check around it: the boxes for missing dictionaries and the end.
#include "designer/dialogs/spellsearch.h"

#include <QDialog>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTextEdit;

namespace qorlith::designer {

// What the check asks of the window it checks the document of.
class SpellingHost {
public:
    virtual ~SpellingHost() = default;
    // Shows the field of the word shown: its section, and its item or none.
    virtual void showField(SpellField field) = 0;
    // Applies `edits` to the document as one step of the undo history, whose undo shows `focus`.
    virtual void applyEdits(const QList<FieldEdit>& edits, SpellField focus) = 0;
};

// Checks the document from section `first`: the boxes for missing dictionaries at the first check
// of the process, then the dialog while there are misspelt words, then "Проверка орфографии
// завершена." unless the dialog was closed first.
void checkDocumentSpelling(SpellingHost& host, QWidget* parent, int first);
// How long the check waits for the first word before it opens the dialog anyway (300 ms), and
// whether the missing dictionaries have been reported in this process.
void setFirstWaitForTesting(int milliseconds);
void forgetMissingReportedForTesting();

class TfrmSpelling : public QDialog {
    Q_OBJECT
public:
    TfrmSpelling(SpellingHost& host, const DocumentModel& doc, int first,
                 const QList<spell::Language>& missing, QWidget* parent = nullptr);
    ~TfrmSpelling() override;

    QLabel* lblWhere = nullptr;
    QTextEdit* txtSentence = nullptr; // the sentence, read only, the word marked
    QLineEdit* edtReplacement = nullptr;
    QListWidget* lstSuggestions = nullptr;
    QPushButton* btnReplace = nullptr;
    QPushButton* btnReplaceAll = nullptr;
    QPushButton* btnSkip = nullptr;
    QPushButton* btnSkipAll = nullptr;
    QPushButton* btnAddToDictionary = nullptr;
    QPushButton* btnClose = nullptr;

    SpellSearch& search() { return *search_; }
    // The word shown, none while the next one is searched for.
    const std::optional<SpellHit>& shown() const { return shown_; }
    // Whether the check went round to its end (rather than being closed).
    bool finished() const { return finished_; }
    // Shows the next word once found; at the end, closes with the result OK.
    void showNext();

    void btnReplaceClick();
    void btnReplaceAllClick();
    void btnSkipClick();
    void btnSkipAllClick();
    void btnAddToDictionaryClick();

private:
    void createControls();
    void connectControls();
    void showHit(const SpellHit& hit);
    void markWord(const QString& text, TextSpan sentence, TextSpan word);
    void updateButtons();
    void replaceWith(const QList<FieldEdit>& edits, SpellField focus);
    QString shownWord() const;

    SpellingHost& host_;
    std::unique_ptr<SpellSearch> search_;
    std::optional<SpellHit> shown_;
    bool finished_ = false;
};

} // namespace qorlith::designer
