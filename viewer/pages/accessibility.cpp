#include "viewer/pages/accessibility.h"

#include "core/mnemonics.h"
#include "ui/fittedpicture.h"
#include "viewer/pages/pagewidgets.h"
#include "viewer/pages/textlabel.h"

#include <QAccessibleWidget>
#include <QTextBoundaryFinder>
#include <QTimer>

namespace qorlith {

namespace {

// A text label: its role as the owner set it, named by its text without mnemonic marks, with the
// text interface over the lines as drawn, and a press action when it is a button or a link.
class AccessibleTextLabel : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit AccessibleTextLabel(TextLabel* label) : QAccessibleWidget(label, label->role()) {}

    QAccessible::Role role() const override { return label()->role(); }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name && label()->accessibleName().isEmpty())
            return spokenText(*label());
        return QAccessibleWidget::text(t);
    }

    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        if (label()->isActivatable())
            names.prepend(pressAction());
        return names;
    }

    void doAction(const QString& actionName) override {
        if (actionName == pressAction() && label()->isActivatable()) {
            // After the caller returns, as a click arrives: what it opens may run a message loop.
            QTimer::singleShot(0, label(), &TextLabel::activate);
            return;
        }
        QAccessibleWidget::doAction(actionName);
    }

    QStringList keyBindingsForAction(const QString& actionName) const override {
        if (actionName == pressAction() && label()->isActivatable())
            return {QStringLiteral("Return"), QStringLiteral("Space")};
        return QAccessibleWidget::keyBindingsForAction(actionName);
    }

    // The text interface, over the lines as drawn; nothing is selectable.
    void selection(int, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = 0;
    }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int startOffset, int endOffset) const override {
        return lines().mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return int(lines().size()); }

    QRect characterRect(int offset) const override { return rectAt(lines(), offset); }

    int offsetAtPoint(const QPoint& point) const override {
        const QString all = lines();
        for (int i = 0; i < all.size(); ++i)
            if (rectAt(all, i).contains(point))
                return i;
        return -1;
    }

    void scrollToSubstring(int, int) override {
        QWidget* viewport = label()->parentWidget();
        if (auto* client =
                qobject_cast<ScrollClient*>(viewport ? viewport->parentWidget() : nullptr))
            client->ensureVisible(label());
    }

    QString attributes(int, int* startOffset, int* endOffset) const override {
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

private:
    TextLabel* label() const { return static_cast<TextLabel*>(widget()); }
    QString lines() const { return label()->shownLines(); }

    // Where character `offset` of the shown lines `all` is drawn, on the screen.
    QRect rectAt(const QString& all, int offset) const {
        const QRect local = label()->characterRect(all, offset);
        return local.isNull() ? local : local.translated(label()->mapToGlobal(QPoint(0, 0)));
    }
};

// The client area of a page: its children are the page's rows, made or not, in their order, so
// that a screen reader reaches every row and, in a list, tells an item's place as "2 of 7" from
// its index and the count. A row not made is made when it is asked for.
class AccessibleLabelList : public QAccessibleWidget {
public:
    explicit AccessibleLabelList(LabelList* list)
        : QAccessibleWidget(list, list->isList() ? QAccessible::List : QAccessible::Client) {}

    int childCount() const override { return source() ? source()->rowCount() : 0; }

    QAccessibleInterface* child(int index) const override {
        if (!source() || index < 0 || index >= source()->rowCount())
            return nullptr;
        return QAccessible::queryAccessibleInterface(source()->rowLabel(index));
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        auto* label = child ? qobject_cast<TextLabel*>(child->object()) : nullptr;
        return label && source() && label->parentWidget() == widget() ? source()->rowIndex(label)
                                                                      : -1;
    }

    QAccessibleInterface* childAt(int x, int y) const override {
        for (TextLabel* label : widget()->findChildren<TextLabel*>(Qt::FindDirectChildrenOnly))
            if (label->isVisible() &&
                QRect(label->mapToGlobal(QPoint(0, 0)), label->size()).contains(x, y))
                return QAccessible::queryAccessibleInterface(label);
        return nullptr;
    }

private:
    RowSource* source() const { return static_cast<LabelList*>(widget())->source(); }
};

// `text` cut to at most `length` code units where a character ends.
QString cutAtCharacter(const QString& text, qsizetype length) {
    if (text.size() <= length)
        return text;
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
    characters.setPosition(length);
    if (!characters.isAtBoundary())
        characters.toPreviousBoundary();
    return text.left(qMax<qsizetype>(0, characters.position()));
}

} // namespace

QString spokenText(const TextLabel& label) {
    return spokenText(label.text());
}

QString spokenText(const QString& labelText) {
    QString text = withoutMnemonics(labelText);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

QString pageReading(const QList<TextLabel*>& labels) {
    QStringList texts;
    for (const TextLabel* label : labels)
        texts.append(spokenText(*label));
    return pageReading(texts);
}

QString pageReading(const QStringList& spoken) {
    return cutAtCharacter(spoken.join(QLatin1Char('\n')), kPageReadingLength);
}

QAccessibleInterface* viewerAccessibleInterface(const QString& className, QObject* object) {
    if (className == QLatin1String("qorlith::TextLabel"))
        return new AccessibleTextLabel(static_cast<TextLabel*>(object));
    if (className == QLatin1String("qorlith::LabelList"))
        return new AccessibleLabelList(static_cast<LabelList*>(object));
    // A page's client area is a pane, which a screen reader presents with its name and
    // description when it takes the focus; it would pass over a plain client area as a filler.
    if (className == QLatin1String("qorlith::ScrollClient"))
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Pane);
    // A plain widget made a window would otherwise read as a filler, not as a window.
    if (className == QLatin1String("TfrmPictureView"))
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
    if (className == QLatin1String("qorlith::FittedPicture") ||
        className == QLatin1String("qorlith::ZoomPicture"))
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Graphic);
    return nullptr;
}

void installViewerAccessibility() {
    QAccessible::installFactory(viewerAccessibleInterface); // Qt keeps a factory only once
}

} // namespace qorlith
