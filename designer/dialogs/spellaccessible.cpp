/*
 * Presents a plain text area to assistive technology as editable text whose misspelt words carry a
 * spelling attribute. Qt asks the registered factory for an interface; the factory finds the
 * object's class in a shared list, obtains the area's marks through the stored callback and builds
 * the adapter. Offsets are document positions throughout, and the methods that move the cursor or
 * edit clamp them to the text. Every edit ends in replaceText, which applies the limits that
 * typing has.
 */
#include "designer/dialogs/spellaccessible.h"

#include "core/cp1251.h"
#include "designer/dialogs/spellmarks.h"

#include <QPlainTextEdit>
#include <QTextDocument>

namespace qorlith {

// Keeps only a pointer to the marks, so they must exist for as long as the adapter is used.
SpellAreaAccessible::SpellAreaAccessible(QPlainTextEdit& area, const SpellMarks& marks,
                                         int maxLength)
    : QAccessibleWidget(&area, QAccessible::EditableText), marks_(&marks), maxLength_(maxLength) {}

QPlainTextEdit& SpellAreaAccessible::area() const {
    return *static_cast<QPlainTextEdit*>(widget());
}

QAccessible::State SpellAreaAccessible::state() const {
    QAccessible::State s = QAccessibleWidget::state();
    s.editable = !area().isReadOnly();
    s.readOnly = area().isReadOnly();
    s.multiLine = true;
    s.selectableText = true;
    return s;
}

QString SpellAreaAccessible::text(QAccessible::Text t) const {
    if (t == QAccessible::Value)
        return area().toPlainText();
    return QAccessibleWidget::text(t);
}

// Qt finds the text interfaces through this call. The casts matter: with several base classes each
// interface has its own address within the object, which a void pointer cannot correct later.
void* SpellAreaAccessible::interface_cast(QAccessible::InterfaceType t) {
    if (t == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    if (t == QAccessible::EditableTextInterface)
        return static_cast<QAccessibleEditableTextInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
}

// The area has at most one selection, index 0; any other index, or no selection, gives the empty
// range 0 to 0.
void SpellAreaAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const {
    const QTextCursor cursor = area().textCursor();
    const bool has = selectionIndex == 0 && cursor.hasSelection();
    *startOffset = has ? cursor.selectionStart() : 0;
    *endOffset = has ? cursor.selectionEnd() : 0;
}

int SpellAreaAccessible::selectionCount() const {
    return area().textCursor().hasSelection() ? 1 : 0;
}

// There is no second selection to add, so this replaces the present one.
void SpellAreaAccessible::addSelection(int startOffset, int endOffset) {
    setSelection(0, startOffset, endOffset);
}

void SpellAreaAccessible::removeSelection(int selectionIndex) {
    if (selectionIndex != 0)
        return;
    QTextCursor cursor = area().textCursor();
    cursor.clearSelection();
    area().setTextCursor(cursor);
}

void SpellAreaAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
    if (selectionIndex != 0)
        return;
    const int count = characterCount();
    QTextCursor cursor = area().textCursor();
    // The start becomes the anchor and the end the cursor. In a text of 10 characters, 3 to 25
    // selects 3 to 10.
    cursor.setPosition(std::clamp(startOffset, 0, count));
    cursor.setPosition(std::clamp(endOffset, 0, count), QTextCursor::KeepAnchor);
    area().setTextCursor(cursor);
}

int SpellAreaAccessible::cursorPosition() const {
    return area().textCursor().position();
}

void SpellAreaAccessible::setCursorPosition(int position) {
    QTextCursor cursor = area().textCursor();
    cursor.setPosition(std::clamp(position, 0, characterCount()));
    area().setTextCursor(cursor);
}

// Each paragraph break is one character in the plain text, so offsets match cursor positions.
QString SpellAreaAccessible::text(int startOffset, int endOffset) const {
    return area().toPlainText().mid(startOffset, endOffset - startOffset);
}

// A document counts its closing paragraph mark, which is not part of the text.
int SpellAreaAccessible::characterCount() const {
    return area().document()->characterCount() - 1;
}

QRect SpellAreaAccessible::characterRect(int offset) const {
    if (offset < 0 || offset >= characterCount())
        return {};
    QTextCursor cursor(area().document());
    cursor.setPosition(offset);
    QRect rect = area().cursorRect(cursor);
    cursor.setPosition(offset + 1);
    const QRect next = area().cursorRect(cursor);
    // A cursor rectangle is only as wide as the caret, so it is stretched to just before the next
    // one: carets at 20 and 28 give 20 to 27. At a line's end the next caret is on another line
    // and the narrow rectangle stays.
    if (next.top() == rect.top() && next.left() > rect.left())
        rect.setRight(next.left() - 1);
    return QRect(area().viewport()->mapToGlobal(rect.topLeft()), rect.size());
}

// Gives the nearest position, so a point beside the text still has an offset.
int SpellAreaAccessible::offsetAtPoint(const QPoint& point) const {
    return area().cursorForPosition(area().viewport()->mapFromGlobal(point)).position();
}

// Scrolls by moving the cursor, which also drops the selection; the end of the substring is not
// used.
void SpellAreaAccessible::scrollToSubstring(int startIndex, int) {
    setCursorPosition(startIndex);
    area().ensureCursorVisible();
}

QString SpellAreaAccessible::attributes(int offset, int* startOffset, int* endOffset) const {
    // The run around `offset` that shares its attributes: a marked word, or the text between two.
    const QList<spell::WordRange> marks = marks_ ? marks_->ranges() : QList<spell::WordRange>();
    // Relies on the marks being in ascending order. With marks at 5 to 9 and 20 to 25, offset 6
    // gives 5 to 9 as misspelt, while offset 12 gives 9 to 20 without attributes.
    int from = 0;
    int to = characterCount();
    for (const spell::WordRange& m : marks) {
        const int start = int(m.start);
        const int end = int(m.start + m.length);
        if (offset >= start && offset < end) {
            *startOffset = start;
            *endOffset = end;
            return QStringLiteral("invalid:spelling;");
        }
        if (end <= offset)
            from = end;
        else if (start > offset) {
            to = start;
            break;
        }
    }
    *startOffset = from;
    *endOffset = qMax(from, to);
    return {};
}

void SpellAreaAccessible::deleteText(int startOffset, int endOffset) {
    replaceText(startOffset, endOffset, QString());
}

void SpellAreaAccessible::insertText(int offset, const QString& text) {
    replaceText(offset, offset, text);
}

// Works on a cursor of its own instead of first selecting the range in the area. If none of the
// characters is allowed, the range is still removed, which is also how deleteText works.
void SpellAreaAccessible::replaceText(int startOffset, int endOffset, const QString& text) {
    if (area().isReadOnly())
        return;
    const int count = characterCount();
    QTextCursor cursor(area().document());
    cursor.setPosition(std::clamp(startOffset, 0, count));
    cursor.setPosition(std::clamp(endOffset, 0, count), QTextCursor::KeepAnchor);
    // The same limits as typing: Windows-1251 characters, and the text's greatest length.
    QString kept = keepCp1251(text);
    // The replaced range counts as free: with a limit of 65536 and 65535 characters, replacing 2
    // leaves room for 3.
    kept.truncate(
        qMax(0, maxLength_ - (count - (cursor.selectionEnd() - cursor.selectionStart()))));
    cursor.insertText(kept);
}

namespace {

// The class name is kept as a pointer, so it must point to storage that lasts, such as a
// meta-object's name.
struct Installed {
    const char* className;
    const SpellMarks* (*marksOf)(QObject*);
    int maxLength;
};

// Created at the first call, so it does not depend on the order in which static objects are
// initialised.
QList<Installed>& installed() {
    static QList<Installed> list;
    return list;
}

// A null result means that this factory does not serve the object, and Qt goes on looking for
// another interface.
QAccessibleInterface* spellAreaFactory(const QString& className, QObject* object) {
    for (const Installed& i : std::as_const(installed())) {
        if (className != QLatin1String(i.className) || !object || !object->isWidgetType())
            continue;
        auto* area = qobject_cast<QPlainTextEdit*>(object);
        const SpellMarks* marks = area ? i.marksOf(object) : nullptr;
        if (marks)
            return new SpellAreaAccessible(*area, *marks, i.maxLength);
    }
    return nullptr;
}

} // namespace

void installSpellAccessible(const char* className, const SpellMarks* (*marksOf)(QObject*),
                            int maxLength) {
    // The first registration of a class name wins; a later one with another callback or length has
    // no effect.
    for (const Installed& i : std::as_const(installed()))
        if (qstrcmp(i.className, className) == 0)
            return;
    // One factory serves all the registered classes, so it is installed only with the first; the
    // test must come before the append.
    if (installed().isEmpty())
        QAccessible::installFactory(spellAreaFactory);
    installed().append({className, marksOf, maxLength});
}

} // namespace qorlith
