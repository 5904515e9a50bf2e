/*
 * Gives the designer a modal dialog around a plain text area that limits its own input. Typing,
 * input methods and pasting each pass through their own handler, which checks the characters
 * against Windows-1251 and the length against room() before the base class or the document gets
 * them. The area also paints the spelling marks over its text and opens the correction menu. It
 * reports keys through keyDown, by which the dialog learns of Escape, since the area keeps that
 * key to itself. Line breaks are single inside the area and CR LF outside, converted by setText
 * and text().
 */
#include "designer/dialogs/frmTextDialogUnit.h"

#include "core/cp1251.h"
#include "designer/dialogs/dialogframe.h"
#include "designer/dialogs/spellaccessible.h"
#include "designer/dialogs/spellmarks.h"
#include "designer/dialogs/spellmenu.h"
#include "ui/doctext.h"

#include <QContextMenuEvent>
#include <QFrame>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>

// Cleared by the destructor of the dialog it points to, so it does not dangle.
TfrmTextDialog* frmTextDialog = nullptr;

namespace {

// Line breaks of pasted or stored text as the area keeps them: one '\n' each.
QString toAreaBreaks(QString text) {
    // The pairs go first: replacing lone CRs first would turn one CR LF into two breaks.
    // "a\r\nb\rc" becomes "a\nb\nc".
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

// Whether the pointer at `at` (in the viewport) is over the marked word at `position`, if any.
bool pointerOnMark(const qorlith::PlainTextArea& area, QPoint at, int position) {
    // Without a mark there is nothing to rule out, so the caller keeps its position.
    const std::optional<qorlith::spell::WordRange> mark = area.spellMarks().markAt(position);
    if (!mark)
        return true;
    QTextCursor edge(area.document());
    edge.setPosition(int(mark->start));
    const QRect start = area.cursorRect(edge);
    edge.setPosition(int(mark->start + mark->length));
    const QRect end = area.cursorRect(edge);
    if (start.top() != end.top())
        return true; // a word cut where its line wraps
    // Two pixels of slack on either side: a word drawn from 40 to 90 accepts x from 38 to 92.
    return at.x() >= start.left() - 2 && at.x() <= end.right() + 2 && at.y() >= start.top() &&
           at.y() <= start.bottom();
}

// Handed to the accessibility factory as a callback; null tells it that the object is not such an
// area.
const qorlith::SpellMarks* marksOfArea(QObject* object) {
    auto* area = qobject_cast<qorlith::PlainTextArea*>(object);
    return area ? &area->spellMarks() : nullptr;
}

} // namespace

namespace qorlith {

// Words too long for a line are broken anywhere, so no horizontal scroll bar is needed. The
// accessibility registration is repeated for each area, but repeats for the same class name are
// ignored.
PlainTextArea::PlainTextArea(QWidget* parent) : QPlainTextEdit(parent) {
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setTabChangesFocus(true);
    marks_ = new SpellMarks(*this);
    installSpellAccessible(staticMetaObject.className(), marksOfArea, kMaxLength);
}

PlainTextArea::~PlainTextArea() {
    delete marks_; // before the area stops being one
}

QMenu* PlainTextArea::createContextMenuAt(int position, QPoint at) {
    return spellingContextMenu(*this, *marks_, position, at, kMaxLength);
}

// The marks are painted after the text, on the viewport. The function passed in turns a block's
// place in the content into viewport coordinates, so the marks follow scrolling.
void PlainTextArea::paintEvent(QPaintEvent* event) {
    QPlainTextEdit::paintEvent(event);
    QPainter painter(viewport());
    painter.setClipRect(event->rect());
    marks_->paint(painter, [this](const QTextBlock& block) {
        return blockBoundingGeometry(block).translated(contentOffset()).topLeft();
    });
}

void PlainTextArea::contextMenuEvent(QContextMenuEvent* event) {
    // A right click acts on the word under the pointer; the keyboard on the word at the cursor.
    const bool mouse = event->reason() == QContextMenuEvent::Mouse;
    const QPoint at = mouse ? event->pos() : cursorRect().bottomLeft();
    // cursorForPosition gives the nearest position even for a point far from the text, hence the
    // check that follows.
    int position = mouse ? cursorForPosition(at).position() : textCursor().position();
    if (mouse && !pointerOnMark(*this, at, position))
        position = -1; // past a line's end, beside the word nearest the pointer: no word
    QMenu* menu = createContextMenuAt(position, at);
    // popup() returns at once, so the menu has to delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(mouse ? event->globalPos() : viewport()->mapToGlobal(at));
    event->accept();
}

// Selected characters count as free because the insertion replaces them: with 65530 characters and
// 4 selected, 65536 - (65530 - 4) leaves 10. The result is negative when setText put in more than
// the limit, so callers that truncate raise it to 0.
int PlainTextArea::room() const {
    const QTextCursor cursor = textCursor();
    const int length = document()->characterCount() - 1; // without the closing paragraph mark
    return kMaxLength - (length - (cursor.selectionEnd() - cursor.selectionStart()));
}

void PlainTextArea::keyPressEvent(QKeyEvent* event) {
    emit keyDown(event->key());
    // Accepted here so that it does not travel on to the dialog, which has already been told
    // through keyDown.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Menu ||
        (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier)) {
        const QPoint at = cursorRect().bottomLeft();
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, at, viewport()->mapToGlobal(at),
                               Qt::NoModifier);
        contextMenuEvent(&menu);
        event->accept();
        return;
    }
    // The text of Return is a control character, so line breaks are recognised by key and counted
    // as one.
    const bool lineBreak = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const QString typed = event->text();
    // Control keys (Backspace, Ctrl+letters) carry a control character; anything else is text.
    const bool printable = !typed.isEmpty() && typed.front().category() != QChar::Other_Control;
    if (lineBreak || printable) {
        const qsizetype adds = lineBreak ? 1 : typed.size();
        // The whole key is dropped if it does not fit. Backspace and shortcuts skip this test, so
        // an overfull text can still be shortened.
        if ((printable && !isCp1251(typed)) || adds > room()) {
            event->accept();
            return;
        }
    }
    QPlainTextEdit::keyPressEvent(event);
}

// A commit is cut down to what is allowed rather than refused whole; the composition text, its
// attributes and the replacement range are carried over unchanged.
void PlainTextArea::inputMethodEvent(QInputMethodEvent* event) {
    const QString commit = event->commitString();
    QString kept = keepCp1251(commit);
    kept.truncate(qMax(0, room()));
    if (kept == commit) {
        QPlainTextEdit::inputMethodEvent(event);
        return;
    }
    QInputMethodEvent filtered(event->preeditString(), event->attributes());
    filtered.setCommitString(kept, event->replacementStart(), event->replacementLength());
    QPlainTextEdit::inputMethodEvent(&filtered);
}

void PlainTextArea::insertFromMimeData(const QMimeData* source) {
    // Only the plain characters of what is pasted or dropped; formatting never enters the area.
    if (!source || !source->hasText())
        return;
    // Breaks are joined before the cut, so each counts as one: with room for 3, "a\r\nbc" gives
    // "a\nb".
    QString text = toAreaBreaks(keepCp1251(source->text()));
    text.truncate(qMax(0, room()));
    // Returning here keeps the selection when nothing of the pasted text remains.
    if (text.isEmpty())
        return;
    textCursor().insertText(text);
    ensureCursorVisible();
}

} // namespace qorlith

using qorlith::placeAt;

// OK ends the dialog with 1 and Cancel with 2, so a caller must not test for QDialog's usual 0 on
// cancelling.
TfrmTextDialog::TfrmTextDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Текст"));
    qorlith::makeFixedDialog(*this, 547, 391);

    Bevel1 = new QFrame(this);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameShape(QFrame::Box);
    Bevel1->setFrameShadow(QFrame::Sunken);
    placeAt(*Bevel1, 10, 10, 527, 335);

    RichEdit = new qorlith::PlainTextArea(this);
    RichEdit->setObjectName(QStringLiteral("RichEdit"));
    placeAt(*RichEdit, 16, 16, 513, 321);

    OKBtn = qorlith::placeButton(*this, QStringLiteral("OK"), QStringLiteral("OKBtn"), 329, 350, 93,
                                 30);
    OKBtn->setDefault(true);
    CancelBtn = qorlith::placeButton(*this, QStringLiteral("Cancel"), QStringLiteral("CancelBtn"),
                                     444, 350, 92, 30);

    setTabOrder(RichEdit, OKBtn);
    setTabOrder(OKBtn, CancelBtn);

    connect(OKBtn, &QPushButton::clicked, this, [this] { done(1); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { done(2); });
    connect(RichEdit, &qorlith::PlainTextArea::keyDown, this, &TfrmTextDialog::RichEditKeyDown);
}

TfrmTextDialog::~TfrmTextDialog() {
    if (frmTextDialog == this)
        frmTextDialog = nullptr;
}

// Setting the plain text also resets the undo history, so undo cannot bring back the text of an
// earlier use.
void TfrmTextDialog::setText(const DocText& text) {
    RichEdit->setPlainText(toAreaBreaks(qorlith::docToUi(text)));
}

DocText TfrmTextDialog::text() const {
    // The raw text keeps no-break spaces (the plain-text export would turn them into blanks); its
    // block and line separators are the line breaks.
    QString raw = RichEdit->document()->toRawText();
    // Blocks are the ordinary line breaks, line separators the breaks within a block; both read
    // back as CR LF.
    raw.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
    raw.replace(QChar::LineSeparator, QStringLiteral("\r\n"));
    return qorlith::uiToDoc(raw);
}

// QDialog's own version would give 0; this keeps the result the same as that of the Cancel button.
void TfrmTextDialog::reject() {
    done(2);
}

// Runs at each showing, so a reused dialog is centred again and starts in the text, not on the
// button last clicked.
void TfrmTextDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    qorlith::centreOnScreen(*this);
    FormShow();
}

void TfrmTextDialog::FormShow() {
    RichEdit->setFocus();
}

void TfrmTextDialog::RichEditKeyDown(int key) {
    if (key == Qt::Key_Escape)
        done(2);
}
