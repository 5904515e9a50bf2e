#pragma once
// The text dialog: a plain multi-line text area with OK and Cancel, through which the designer
// takes the text of a new text item and changes that of an existing one.
#include "core/coreUnit.h"

#include <QDialog>
#include <QPlainTextEdit>

class QFrame;
class QMenu;
class QPushButton;

namespace qorlith {

class SpellMarks;

// A plain text area that admits only what a document text can hold: Windows-1251 characters,
// no formatting, and at most kMaxLength characters typed or pasted (a line break counts as one).
// Text set from code is not cut. Misspelt words are underlined; the context menu (right click on
// the word under the pointer, the Menu key or Shift+F10 on the word at the cursor) offers their
// corrections.
class PlainTextArea : public QPlainTextEdit {
    Q_OBJECT
public:
    static constexpr int kMaxLength = 64 * 1024;
    explicit PlainTextArea(QWidget* parent = nullptr);
    ~PlainTextArea() override;

    SpellMarks& spellMarks() const { return *marks_; }
    // The context menu for the word at document position `position`, the usual entries taking
    // `at` (in the viewport) as where it opens. The caller owns it.
    QMenu* createContextMenuAt(int position, QPoint at);

signals:
    // Every key pressed in the area, before the area handles it.
    void keyDown(int key);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    SpellMarks* marks_;

    // How many characters may still be inserted in place of the selection.
    int room() const;
};

} // namespace qorlith

class TfrmTextDialog : public QDialog {
    Q_OBJECT
public:
    explicit TfrmTextDialog(QWidget* parent = nullptr);
    ~TfrmTextDialog() override;

    // The text of the area as a document text: CR LF shows as one line break (a lone CR or LF as
    // well) and every line break reads back as CR LF.
    void setText(const DocText& text);
    DocText text() const;

    QFrame* Bevel1;
    qorlith::PlainTextArea* RichEdit;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

public slots:
    void reject() override; // Escape and the close box give the result Cancel (2)

private slots:
    void FormShow();
    void RichEditKeyDown(int key);

protected:
    void showEvent(QShowEvent* event) override;
};

// The designer's one text dialog, made at start-up right after the main window.
extern TfrmTextDialog* frmTextDialog;
