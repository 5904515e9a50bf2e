#pragma once
// What screen readers learn of a text area that marks misspelt words: its text, caret and
// selection as for any editable text, and "invalid:spelling" as the text attribute of each
// marked word.
#include <QAccessibleWidget>
#include <QPointer>

class QPlainTextEdit;

namespace qorlith {

class SpellMarks;

class SpellAreaAccessible : public QAccessibleWidget,
                            public QAccessibleTextInterface,
                            public QAccessibleEditableTextInterface {
public:
    SpellAreaAccessible(QPlainTextEdit& area, const SpellMarks& marks, int maxLength);

    QAccessible::State state() const override;
    QString text(QAccessible::Text t) const override;
    void* interface_cast(QAccessible::InterfaceType t) override;

    // QAccessibleTextInterface
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

    // QAccessibleEditableTextInterface
    void deleteText(int startOffset, int endOffset) override;
    void insertText(int offset, const QString& text) override;
    void replaceText(int startOffset, int endOffset, const QString& text) override;

private:
    QPlainTextEdit& area() const;
    QPointer<const SpellMarks> marks_; // gone while the area is being destroyed
    int maxLength_;
};

// Makes every text area of class `className` that `marksOf` gives marks for answer with a
// SpellAreaAccessible (installed once per class).
void installSpellAccessible(const char* className, const SpellMarks* (*marksOf)(QObject*),
                            int maxLength);

} // namespace qorlith
