/*
 * Checks the document's spelling one word at a time in a modal dialog fed by a search that runs
 * ahead of the user. Control goes round a loop: showNext takes a hit from the search, showHit
 * fills the controls, and a button changes the text or dismisses the word and calls showNext
 * again. The optional shown_ is the state the rest depends on: while it is empty the word buttons
 * are disabled and the search's callback may bring in the next word. A replacement goes to the
 * host first, then to the search, and only then is the next hit taken.
 */
#include "designer/dialogs/frmSpellingUnit.h"

#include "core/mnemonics.h"
#include "designer/dialogs/dialogframe.h"
#include "ui/interaction.h"
#include "ui/textprompt.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>
#include <atomic>

namespace qorlith::designer {

namespace {

const QString kCaption = QStringLiteral("Орфография");
std::atomic<int> firstWait{300};
bool missingReported = false; // in this process

QString languageName(spell::Language language) {
    return language == spell::Language::Russian ? QStringLiteral("русский")
                                                : QStringLiteral("английский");
}

} // namespace

void setFirstWaitForTesting(int milliseconds) {
    firstWait = milliseconds;
}

void forgetMissingReportedForTesting() {
    missingReported = false;
}

void checkDocumentSpelling(SpellingHost& host, QWidget* parent, int first) {
    const QList<spell::Language> missing = missingLanguages();
    // The flag is set even when nothing is missing, so a dictionary that disappears later in the
    // process is not announced.
    if (!missingReported) {
        missingReported = true;
        for (spell::Language language : {spell::Language::Russian, spell::Language::English})
            if (missing.contains(language))
                showMessage(parent,
                            QStringLiteral("Словарь для языка «%1» не установлен.")
                                .arg(languageName(language)),
                            kCaption, MsgIcon::Information);
    }
    // With both languages missing there is nothing to check against, so the check ends without the
    // closing message.
    if (missing.size() >= 2)
        return;
    TfrmSpelling dialog(host, Document, first, missing, parent);
    // A document without a misspelt word says so without the dialog.
    dialog.search().waitForNext(QDeadlineTimer(firstWait.load()));
    // Not ended means that a word is waiting or that the time ran out with the search still going;
    // the dialog opens in both cases.
    const bool opened = !dialog.search().ended();
    if (opened) {
        centreOnScreen(dialog);
        dialog.showNext();
        interaction().execDialog(dialog);
    }
    // finished() stays false when the user closes the dialog early, which leaves out the closing
    // message.
    if (!opened || dialog.finished())
        showMessage(parent, QStringLiteral("Проверка орфографии завершена."), kCaption,
                    MsgIcon::Information);
}

// The controls must exist before the search, because its callback leads to showNext, which writes
// to them.
TfrmSpelling::TfrmSpelling(SpellingHost& host, const DocumentModel& doc, int first,
                           const QList<spell::Language>& missing, QWidget* parent)
    : QDialog(parent), host_(host) {
    setObjectName(QStringLiteral("frmSpelling"));
    setWindowTitle(kCaption);
    createControls();
    updateButtons();
    search_ = std::make_unique<SpellSearch>(
        doc, first,
        [this] {
            // The callback only posts to the dialog's event loop, so the controls are touched in
            // the dialog's own thread whichever thread the search calls from.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    // A word on show stays until the user deals with it; showNext then asks the
                    // search itself, so this notice can be dropped.
                    if (!shown_ && !finished_)
                        showNext();
                },
                Qt::QueuedConnection);
        },
        missing);
}

TfrmSpelling::~TfrmSpelling() {
    search_.reset(); // before the dialog it tells goes
}

// Qt's default Tab order follows creation, so moving a block here also changes the keyboard order.
void TfrmSpelling::createControls() {
    lblWhere = new QLabel(this);
    lblWhere->setObjectName(QStringLiteral("lblWhere"));
    lblWhere->setTextFormat(Qt::PlainText);
    txtSentence = new QTextEdit(this);
    txtSentence->setObjectName(QStringLiteral("txtSentence"));
    txtSentence->setReadOnly(true);
    txtSentence->setAcceptRichText(false);
    txtSentence->setTabChangesFocus(true);
    txtSentence->setAccessibleName(QStringLiteral("Предложение"));
    // Room for a few lines: a sentence is cut to about two lines' worth either side of its word.
    txtSentence->setFixedHeight(txtSentence->fontMetrics().lineSpacing() * 5 +
                                2 * txtSentence->frameWidth() +
                                int(txtSentence->document()->documentMargin() * 2));
    auto* replacementLabel = new QLabel(QStringLiteral("&Заменить на:"), this);
    edtReplacement = new QLineEdit(this);
    edtReplacement->setObjectName(QStringLiteral("edtReplacement"));
    edtReplacement->setValidator(new Cp1251Validator(edtReplacement));
    replacementLabel->setBuddy(edtReplacement);
    auto* suggestionsLabel = new QLabel(QStringLiteral("&Варианты:"), this);
    lstSuggestions = new QListWidget(this);
    lstSuggestions->setObjectName(QStringLiteral("lstSuggestions"));
    suggestionsLabel->setBuddy(lstSuggestions);

    auto* grid = new QGridLayout(this);
    grid->addWidget(lblWhere, 0, 0);
    grid->addWidget(txtSentence, 1, 0);
    grid->addWidget(replacementLabel, 2, 0);
    grid->addWidget(edtReplacement, 3, 0);
    grid->addWidget(suggestionsLabel, 4, 0);
    grid->addWidget(lstSuggestions, 5, 0);
    grid->setRowStretch(5, 1);
    auto* buttons = new QVBoxLayout;
    // Each row ties a button's member to its text; the row order is the order from top to bottom.
    const std::pair<QPushButton * TfrmSpelling::*, const char*> made[] = {
        {&TfrmSpelling::btnReplace, "Заменить"},
        {&TfrmSpelling::btnReplaceAll, "Заменить все"},
        {&TfrmSpelling::btnSkip, "Пропустить"},
        {&TfrmSpelling::btnSkipAll, "Пропустить все"},
        {&TfrmSpelling::btnAddToDictionary, "Добавить в словарь"},
        {&TfrmSpelling::btnClose, "Закрыть"},
    };
    for (const auto& [field, text] : made) {
        auto* button = this->*field = new QPushButton(QString::fromUtf8(text), this);
        // Without this a focused button would take Enter for itself; now Enter goes to the default
        // button, Replace.
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    grid->addLayout(buttons, 0, 1, 6, 1);
    grid->setColumnStretch(0, 1);
    btnReplace->setDefault(true);
    // At least 80 average characters wide; the 0 leaves the hint's height as it is.
    resize(sizeHint().expandedTo(QSize(fontMetrics().averageCharWidth() * 80, 0)));
    connectControls();
}

void TfrmSpelling::connectControls() {
    connect(btnReplace, &QPushButton::clicked, this, &TfrmSpelling::btnReplaceClick);
    connect(btnReplaceAll, &QPushButton::clicked, this, &TfrmSpelling::btnReplaceAllClick);
    connect(btnSkip, &QPushButton::clicked, this, &TfrmSpelling::btnSkipClick);
    connect(btnSkipAll, &QPushButton::clicked, this, &TfrmSpelling::btnSkipAllClick);
    connect(btnAddToDictionary, &QPushButton::clicked, this,
            &TfrmSpelling::btnAddToDictionaryClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(edtReplacement, &QLineEdit::textChanged, this, &TfrmSpelling::updateButtons);
    // Clearing the list can report an empty text, which must not wipe the replacement.
    connect(lstSuggestions, &QListWidget::currentTextChanged, this, [this](const QString& text) {
        if (shown_ && !text.isEmpty())
            edtReplacement->setText(text);
    });
    connect(lstSuggestions, &QListWidget::itemActivated, this, [this] {
        if (btnReplace->isEnabled())
            btnReplaceClick();
    });
}

QString TfrmSpelling::shownWord() const {
    return shown_ ? withoutMnemonics(shown_->word) : QString();
}

// Replacing needs a text that differs from the word; an empty field differs too, and Replace then
// deletes the word.
void TfrmSpelling::updateButtons() {
    const bool differs = shown_ && edtReplacement->text() != shownWord();
    btnReplace->setEnabled(differs);
    btnReplaceAll->setEnabled(differs);
    btnSkip->setEnabled(shown_.has_value());
    btnSkipAll->setEnabled(shown_.has_value());
    btnAddToDictionary->setEnabled(shown_.has_value());
}

// Ends in one of three ways: a hit is shown, the search has ended and the dialog closes, or the
// search is still busy. In the last case the old sentence stays with its buttons disabled until
// the callback calls this again.
void TfrmSpelling::showNext() {
    shown_.reset();
    if (std::optional<SpellHit> hit = search_->takeNext()) {
        showHit(*hit);
        return;
    }
    updateButtons();
    if (search_->ended()) {
        // Set before done(), since the caller reads it once the dialog has closed and a queued
        // callback checks it.
        finished_ = true;
        done(QDialog::Accepted);
    }
}

void TfrmSpelling::showHit(const SpellHit& hit) {
    // Must come first: shownWord() and the list's handler below both read shown_.
    shown_ = hit;
    const QString text = fieldText(Document, hit.field);
    lblWhere->setText(whereText(Document, hit.field));
    markWord(text, sentenceAround(text, hit.span), hit.span);
    lstSuggestions->clear();
    lstSuggestions->addItems(hit.suggestions);
    // Without suggestions the word itself is proposed, so Replace stays disabled until the user
    // changes it.
    edtReplacement->setText(hit.suggestions.value(0, shownWord()));
    if (!hit.suggestions.isEmpty())
        lstSuggestions->setCurrentRow(0);
    updateButtons();
    host_.showField(hit.field);
    // A focused word button keeps the focus, so that pressing it repeatedly walks through the
    // words; otherwise the focus goes to the list, or to the field when there are no suggestions.
    if (!btnReplace->hasFocus() && !btnReplaceAll->hasFocus() && !btnSkip->hasFocus() &&
        !btnSkipAll->hasFocus() && !btnAddToDictionary->hasFocus())
        (hit.suggestions.isEmpty() ? static_cast<QWidget*>(edtReplacement) : lstSuggestions)
            ->setFocus();
}

// Both spans count from the start of the field's text, so the sentence's start is subtracted: a
// sentence at 40 and a word at 52 of length 5 mark positions 12 to 17.
void TfrmSpelling::markWord(const QString& text, TextSpan sentence, TextSpan word) {
    // The document's text is shown as plain text; only the word's format is changed.
    txtSentence->setPlainText(text.mid(sentence.start, sentence.length));
    QTextCursor cursor(txtSentence->document());
    cursor.setPosition(int(word.start - sentence.start));
    cursor.setPosition(int(word.start - sentence.start + word.length), QTextCursor::KeepAnchor);
    QTextCharFormat marked;
    marked.setFontWeight(QFont::Bold);
    marked.setBackground(palette().color(QPalette::Highlight));
    marked.setForeground(palette().color(QPalette::HighlightedText));
    cursor.mergeCharFormat(marked);
    // A fresh cursor stands at the start with nothing selected, so the view shows the sentence
    // from its beginning.
    txtSentence->setTextCursor(QTextCursor(txtSentence->document()));
}

// The search is told of the edits before the next hit is taken, because hits hold positions in the
// text. With no edits the word is just passed over.
void TfrmSpelling::replaceWith(const QList<FieldEdit>& edits, SpellField focus) {
    if (!edits.isEmpty()) {
        host_.applyEdits(edits, focus);
        search_->edited(edits);
    }
    showNext();
}

// Also reached by activating a suggestion, hence the check of the button's state.
void TfrmSpelling::btnReplaceClick() {
    if (!shown_ || !btnReplace->isEnabled())
        return;
    replaceWith(
        {{shown_->field, {{shown_->span.start, shown_->span.length, edtReplacement->text()}}}},
        shown_->field);
}

// The undo focus is the field of the first edit, or the shown word's field when nothing was found
// to replace.
void TfrmSpelling::btnReplaceAllClick() {
    if (!shown_ || !btnReplaceAll->isEnabled())
        return;
    const QList<FieldEdit> edits = replaceAllEdits(Document, shown_->word, edtReplacement->text());
    const SpellField focus = edits.isEmpty() ? shown_->field : edits.constFirst().field;
    replaceWith(edits, focus);
}

void TfrmSpelling::btnSkipClick() {
    if (shown_)
        showNext();
}

// The word is registered and the search told before showNext, as the search may already have run
// ahead to the same word.
void TfrmSpelling::btnSkipAllClick() {
    if (!shown_)
        return;
    spell::ignoreAll(shown_->word);
    search_->wordsDismissed();
    showNext();
}

void TfrmSpelling::btnAddToDictionaryClick() {
    if (!shown_)
        return;
    spell::addToDictionary(shown_->word);
    search_->wordsDismissed();
    showNext();
}

} // namespace qorlith::designer
