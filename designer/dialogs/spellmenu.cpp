/*
 * Builds a text area's context menu and carries out what is picked there. spellingContextMenu
 * looks up the mark at the position and, if there is one, puts the spelling actions above the
 * standard entries. The actions keep their own copies of the word and its offsets, since they run
 * later, when the marks may have changed. A suggestion edits the document through replaceWord,
 * while the two word-list actions have every area checked again.
 */
#include "designer/dialogs/spellmenu.h"

#include "core/mnemonics.h"
#include "designer/dialogs/spellmarks.h"

#include <QMenu>
#include <QPlainTextEdit>
#include <QTextDocument>

namespace qorlith {

namespace {

constexpr int kShown = 5;

QString textAt(const QPlainTextEdit& area, int start, int length) {
    QTextCursor span(area.document());
    span.setPosition(start);
    span.setPosition(start + length, QTextCursor::KeepAnchor);
    return span.selectedText();
}

// The suggestions offered: at most five, none making the text pass its limit (a replacement no
// longer than the word is always offered).
QStringList offered(const QPlainTextEdit& area, const QString& word, int maxLength) {
    // characterCount also counts the document's closing paragraph separator, hence the minus one.
    const int length = area.document()->characterCount() - 1;
    QStringList out;
    for (const QString& s : spell::SpellChecker::forThisThread().suggestions(word)) {
        // With 98 characters, a limit of 100 and a word of 4, a suggestion of 7 gives 101 and is
        // passed over; one of 6 gives exactly 100 and stays.
        if (s.size() > word.size() && length - word.size() + s.size() > maxLength)
            continue;
        out.append(s);
        if (out.size() == kShown)
            break;
    }
    return out;
}

QList<QAction*> spellingActions(QPlainTextEdit& area, spell::WordRange mark, int maxLength,
                                QMenu& menu) {
    const int start = int(mark.start);
    const int length = int(mark.length);
    const QString word = textAt(area, start, length);
    QList<QAction*> actions;
    for (const QString& s : offered(area, word, maxLength)) {
        QAction* action = new QAction(escapeMnemonics(s), &menu);
        QObject::connect(action, &QAction::triggered, &area, [&area, start, length, word, s] {
            // The offsets date from when the menu was built; if other text stands there by now,
            // nothing is replaced.
            if (textAt(area, start, length) == word)
                replaceWord(area, start, length, s);
        });
        actions.append(action);
    }
    // Also reached when suggestions exist but all would pass the limit.
    if (actions.isEmpty()) {
        actions.append(new QAction(QStringLiteral("Нет вариантов"), &menu));
        actions.back()->setEnabled(false);
    }
    QAction* skip = new QAction(QStringLiteral("Пропустить все"), &menu);
    QObject::connect(skip, &QAction::triggered, &area, [word] {
        spell::ignoreAll(word);
        SpellMarks::recheckEverywhere();
    });
    QAction* add = new QAction(QStringLiteral("Добавить в словарь"), &menu);
    QObject::connect(add, &QAction::triggered, &area, [word] {
        spell::addToDictionary(word);
        SpellMarks::recheckEverywhere();
    });
    return actions << skip << add;
}

} // namespace

QMenu* spellingContextMenu(QPlainTextEdit& area, const SpellMarks& marks, int position, QPoint at,
                           int maxLength) {
    QMenu* menu = area.createStandardContextMenu(at);
    const std::optional<spell::WordRange> mark = marks.markAt(position);
    if (!mark)
        return menu;
    // Null for an empty menu, in which case the insertions below append.
    QAction* first = menu->actions().value(0);
    menu->insertActions(first, spellingActions(area, *mark, maxLength, *menu));
    menu->insertSeparator(first);
    return menu;
}

void replaceWord(QPlainTextEdit& area, int start, int length, const QString& replacement) {
    QTextCursor cursor(area.document());
    cursor.beginEditBlock();
    cursor.setPosition(start);
    cursor.setPosition(start + length, QTextCursor::KeepAnchor);
    cursor.insertText(replacement);
    cursor.endEditBlock();
    // The caret ends up just behind the replacement, with nothing selected.
    area.setTextCursor(cursor);
}

} // namespace qorlith
