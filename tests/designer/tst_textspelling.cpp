// Spelling in the text dialog's text area: misspelt words underlined as the author types, their
// accessible attributes, and the context menu's suggestions, skipping and adding.
#include "designer/dialogs/frmTextDialogUnit.h"
#include "designer/dialogs/spellmarks.h"
#include "ui/app.h"

#include <QAccessible>
#include <QFile>
#include <QMenu>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace qorlith;
using spell::WordRange;

// The tables have columns of QList<WordRange>. Declaring the element type is enough for Qt to
// handle the list as well.
Q_DECLARE_METATYPE(WordRange)

namespace qorlith::spell {
// QCOMPARE finds this by argument-dependent lookup, so it must stand in the namespace of
// WordRange. A failed comparison then prints a range as "(18, 6)", start and length. The returned
// string is allocated and QTest frees it.
char* toString(const WordRange& w) {
    return QTest::toString(QStringLiteral("(%1, %2)").arg(w.start).arg(w.length));
}
} // namespace qorlith::spell

namespace {

// Both languages are needed, because the tables mix Russian and Latin words.
bool haveDictionaries() {
    spell::SpellChecker& checker = spell::SpellChecker::forThisThread();
    return checker.hasLanguage(spell::Language::Russian) &&
           checker.hasLanguage(spell::Language::English);
}

// The underlined ranges as the area draws them, checked to be drawn as the red spelling line.
QList<WordRange> underlined(const PlainTextArea& area) {
    // If the format is not the red spelling underline, the result is the impossible range (-1,
    // -1), which no test expects. Every comparison made through this function therefore checks the
    // look of the marks as well as their places.
    const QTextCharFormat format = SpellMarks::markFormat();
    if (format.underlineStyle() != QTextCharFormat::SpellCheckUnderline ||
        format.underlineColor() != QColor(QStringLiteral("#FF0000")))
        return {{-1, -1}};
    // These are only the ranges drawn in the current view. ranges(), which some tests use beside
    // it, also knows the marks that are scrolled out of sight.
    return area.spellMarks().shownRanges();
}

// Separators become "-", so comparing two lists of texts compares the grouping of the menus too.
QStringList texts(const QList<QAction*>& actions) {
    QStringList out;
    for (const QAction* a : actions)
        out.append(a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

// The entries above the usual ones: everything before the first separator.
QList<QAction*> spellingEntries(const QMenu& menu) {
    // In a menu without spelling entries this would return the first group of the usual ones, so
    // it is only of use where spelling entries are expected.
    QList<QAction*> out;
    for (QAction* a : menu.actions()) {
        if (a->isSeparator())
            break;
        out.append(a);
    }
    return out;
}

// Gives null when no entry has exactly this text; the tests check for that before they trigger the
// action.
QAction* entry(const QMenu& menu, const QString& text) {
    for (QAction* a : menu.actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

// The character travels in the event's text with an unknown key code, which works for Cyrillic
// letters that have no simple key of their own here. sendEvent() returns after the event is
// handled, so events on the stack are fine and the marks can be checked straight afterwards.
void typeText(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

} // namespace

// initTestCase() runs once before everything else and init() before every row. Skipping or adding
// a word reaches beyond the dialog it was done in, so the two tests that do so use invented words
// found in no other test; a new test should not borrow them.
class TestTextSpelling : public QObject {
    Q_OBJECT
    QTemporaryDir config_;

private slots:
    void initTestCase();
    void init();
    void underline_data();
    void underline();
    void typing_data();
    void typing();
    void offAndOn();
    void marksFollowTheView_data();
    void marksFollowTheView();
    void drawnInRed_data();
    void drawnInRed();
    void accessibleAttributes_data();
    void accessibleAttributes();
    void menuEntries_data();
    void menuEntries();
    void replacementIsOneUndoStep();
    void lengthLimit_data();
    void lengthLimit();
    void skipAllEverywhere();
    void addToDictionary();
    void menuOpensOn_data();
    void menuOpensOn();
};

void TestTextSpelling::initTestCase() {
    QVERIFY(config_.isValid());
    // Points the configuration at a temporary directory before init() first asks for a spell
    // checker. Words added by the tests then go into a list there and not into the one of whoever
    // runs them, and addToDictionary() can read that list back.
    qputenv("XDG_CONFIG_HOME", config_.path().toUtf8());
    qputenv("ENCHANT_CONFIG_DIR", (config_.path() + QStringLiteral("/enchant")).toUtf8());
}

void TestTextSpelling::init() {
    // The expected marks depend on real dictionaries, so without them the tests are skipped and do
    // not fail.
    if (!haveDictionaries())
        QSKIP("the Russian or English dictionary is not installed");
}

void TestTextSpelling::underline_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<WordRange>>("marked");
    // Ranges are start and length: "Превет" takes 0 to 5, and "раздил" begins at 18. The comma is
    // not part of the marked word.
    QTest::newRow("two misspelt") << u"Превет, это новый раздил"_qs
                                  << QList<WordRange>{{0, 6}, {18, 6}};
    QTest::newRow("all right") << u"Привет, это новый раздел"_qs << QList<WordRange>{};
    // File names, abbreviations in capitals, numbers with letters attached and mail addresses are
    // not checked as words.
    QTest::newRow("left alone") << u"файл report.pdf, США, 2024-м, user@mail.ru"_qs
                                << QList<WordRange>{};
    QTest::newRow("latin") << u"hullo world"_qs << QList<WordRange>{{0, 5}};
    // The second letter is a Latin "p" that looks like the Cyrillic one. A word of both scripts is
    // marked as a whole.
    QTest::newRow("mixed scripts") << u"Пpивет"_qs << QList<WordRange>{{0, 6}};
    // Positions are those of the text area, where \r\n is a single paragraph break. "раздил" ends
    // at 10, the break takes one place, "мир" stands at 11 and "превет" at 15; counted in the
    // original string it would be 16.
    QTest::newRow("paragraphs") << u"мир\nраздил\r\nмир превет"_qs
                                << QList<WordRange>{{4, 6}, {15, 6}};
    // The "&" does not split the word, and it counts in the length: six letters and the mark make
    // 7.
    QTest::newRow("mark inside") << u"Пр&евет"_qs << QList<WordRange>{{0, 7}};
}

void TestTextSpelling::underline() {
    QFETCH(QString, text);
    QFETCH(QList<WordRange>, marked);
    TfrmTextDialog d;
    d.RichEdit->setPlainText(text);
    // The dialog is not shown and no events are processed, so the marks must be there as soon as
    // the text is set. For such short texts the drawn ranges and the known ones are the same.
    QCOMPARE(underlined(*d.RichEdit), marked);
    QCOMPARE(d.RichEdit->spellMarks().ranges(), marked);
}

void TestTextSpelling::typing_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<int>("backspaces");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QList<WordRange>>("marked");
    // Each row sets the text, puts the cursor at the given position, presses Backspace so many
    // times and then types. The ranges are those of the text that results.
    QTest::newRow("typed misspelt")
        << QString() << 0 << 0 << u"Превет мир"_qs << QList<WordRange>{{0, 6}};
    // With the cursor after "Пре", Backspace removes the "е" and "и" takes its place, which gives
    // "Привет" and must clear the mark. The next row goes the opposite way.
    QTest::newRow("letter corrected")
        << u"Превет мир"_qs << 3 << 1 << u"и"_qs << QList<WordRange>{};
    QTest::newRow("letter spoiled")
        << u"Привет мир"_qs << 3 << 1 << u"е"_qs << QList<WordRange>{{0, 6}};
    // The inserted "новый " has six characters, so the mark moves from 4 to 10 although its own
    // word was not touched.
    QTest::newRow("word inserted before a mark")
        << u"мир раздил"_qs << 4 << 0 << u"новый "_qs << QList<WordRange>{{10, 6}};
    // Seven presses remove the six letters of "раздил" and the blank before it. The mark has to go
    // with its word.
    QTest::newRow("marked word deleted")
        << u"мир раздил"_qs << 10 << 7 << QString() << QList<WordRange>{};
    QTest::newRow("word split by a blank")
        << u"миркрай"_qs << 3 << 0 << u" "_qs << QList<WordRange>{};
    // Removing the blank makes one unknown word of two right ones. The check therefore has to
    // cover the whole word around the change, not just the place of the edit.
    QTest::newRow("words joined") << u"мир край"_qs << 4 << 1 << QString()
                                  << QList<WordRange>{{0, 7}};
    // The break leaves "При" and "вет". The second part starts at 4, because the paragraph break
    // itself takes position 3.
    QTest::newRow("line break inside a word")
        << u"Привет"_qs << 3 << 0 << u"\n"_qs << QList<WordRange>{{4, 3}};
    QTest::newRow("other paragraph kept")
        << u"превет\nмир"_qs << 10 << 0 << u" дом"_qs << QList<WordRange>{{0, 6}};
}

void TestTextSpelling::typing() {
    QFETCH(QString, text);
    QFETCH(int, cursor);
    QFETCH(int, backspaces);
    QFETCH(QString, typed);
    QFETCH(QList<WordRange>, marked);
    TfrmTextDialog d;
    d.RichEdit->setPlainText(text);
    d.show();
    // textCursor() returns a copy, so the new position takes effect only with setTextCursor().
    QTextCursor c = d.RichEdit->textCursor();
    c.setPosition(cursor);
    d.RichEdit->setTextCursor(c);
    for (int i = 0; i < backspaces; ++i)
        QTest::keyClick(d.RichEdit, Qt::Key_Backspace);
    // A line break is sent as the Return key, since typeText() sends characters without a real key
    // code.
    for (const QChar ch : typed) {
        if (ch == u'\n')
            QTest::keyClick(d.RichEdit, Qt::Key_Return);
        else
            typeText(d.RichEdit, ch);
    }
    QCOMPARE(underlined(*d.RichEdit), marked);
    // The marks kept up to date equal those of checking the whole text afresh.
    TfrmTextDialog fresh;
    // Setting the same text in a second dialog checks it from nothing. This catches marks left
    // over or missed by the step-by-step updating, also in places the row's own list does not
    // think of.
    fresh.RichEdit->setPlainText(d.RichEdit->toPlainText());
    QCOMPARE(underlined(*d.RichEdit), underlined(*fresh.RichEdit));
    d.hide();
}

void TestTextSpelling::offAndOn() {
    TfrmTextDialog d;
    d.RichEdit->setPlainText(u"Превет"_qs);
    d.RichEdit->spellMarks().setEnabled(false);
    QCOMPARE(underlined(*d.RichEdit), QList<WordRange>{});
    // The text changes while marking is off. Nothing may be drawn then, but switching it on again
    // must check the text that is there now, not bring back the mark of the earlier one.
    d.RichEdit->setPlainText(u"раздил Превет"_qs);
    QCOMPARE(underlined(*d.RichEdit), QList<WordRange>{});
    d.RichEdit->spellMarks().setEnabled(true);
    QCOMPARE(underlined(*d.RichEdit), (QList<WordRange>{{0, 6}, {7, 6}}));
}

void TestTextSpelling::marksFollowTheView_data() {
    QTest::addColumn<QString>("text");
    QStringList lines;
    for (int i = 0; i < 2000; ++i)
        lines.append(u"мир дом"_qs);
    // Both rows hold the same words and put the misspelt one at offset 16000. Here each line is a
    // paragraph; in the next row everything is one wrapped paragraph, so skipping paragraphs out
    // of view is not enough to tell what is visible.
    QTest::newRow("many paragraphs") << lines.join(QLatin1Char('\n')) + u" превет"_qs;
    QTest::newRow("one long paragraph") << lines.join(QLatin1Char(' ')) + u" превет"_qs;
}

void TestTextSpelling::marksFollowTheView() {
    // Far below the view the mark is known; scrolled into view, it is drawn.
    QFETCH(QString, text);
    // The last six characters of the text are "превет", whatever comes before them.
    const WordRange last{text.size() - 6, 6};
    TfrmTextDialog d;
    d.show();
    d.RichEdit->setPlainText(text);
    // The view is still at the top, yet the mark at the far end is already known. Only drawing
    // depends on the view.
    QCOMPARE(d.RichEdit->spellMarks().ranges(), QList<WordRange>{last});
    QScrollBar* bar = d.RichEdit->verticalScrollBar();
    bar->setValue(bar->maximum());
    QCOMPARE(underlined(*d.RichEdit), QList<WordRange>{last});
    bar->setValue(0);
    QCOMPARE(underlined(*d.RichEdit), QList<WordRange>{});
    // Typing at the top keeps the mark below known and shifted.
    d.RichEdit->moveCursor(QTextCursor::Start);
    // Four characters typed at the very start move the mark from 16000 to 16004 while its word is
    // out of sight.
    typeText(d.RichEdit, u"дом "_qs);
    QCOMPARE(d.RichEdit->spellMarks().ranges(), (QList<WordRange>{{last.start + 4, 6}}));
    bar->setValue(bar->maximum());
    QCOMPARE(underlined(*d.RichEdit), (QList<WordRange>{{last.start + 4, 6}}));
    d.hide();
}

void TestTextSpelling::drawnInRed_data() {
    QTest::addColumn<QColor>("base");
    QTest::addColumn<QColor>("textColour");
    QTest::addColumn<QString>("before");
    const QColor white(Qt::white);
    const QColor black(Qt::black);
    QTest::newRow("light") << white << black << QString();
    // On a dark background the text is light, and the line must still come out red.
    QTest::newRow("dark") << QColor(0x20, 0x20, 0x20) << QColor(0xEE, 0xEE, 0xEE) << QString();
    // The rows with text in front place the word below the first view, once after many paragraphs
    // and once deep inside a single wrapped one. Each repeated piece ends in a break or a blank,
    // so it does not join with "превет".
    QTest::newRow("scrolled down") << white << black << QString(u"дом\n"_qs).repeated(300);
    QTest::newRow("low in a long paragraph") << white << black << QString(u"дом "_qs).repeated(900);
}

void TestTextSpelling::drawnInRed() {
    QFETCH(QColor, base);
    QFETCH(QColor, textColour);
    QFETCH(QString, before);
    TfrmTextDialog d;
    QPalette palette = d.RichEdit->palette();
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::Text, textColour);
    d.RichEdit->setPalette(palette);
    d.RichEdit->setPlainText(before + u"превет мир"_qs);
    d.show();
    // The size and layout of the view are settled only once the window is shown; scrolling and
    // taking the picture come after that.
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    d.RichEdit->verticalScrollBar()->setValue(d.RichEdit->verticalScrollBar()->maximum());
    QApplication::processEvents();
    const int at = int(before.size());
    const QImage shot = d.RichEdit->viewport()->grab().toImage();
    // Red pixels in the band of each word, from its top to a little below its baseline.
    const auto redIn = [&](int from, int to) {
        // cursorRect() gives places in the viewport, the same area the picture shows, but in
        // logical pixels. They are multiplied by the picture's pixel ratio before pixels are read.
        // Both positions must be on one line, as only the height of the first is used.
        QTextCursor c(d.RichEdit->document());
        c.setPosition(from);
        const QRect start = d.RichEdit->cursorRect(c);
        c.setPosition(to);
        const QRect end = d.RichEdit->cursorRect(c);
        const qreal ratio = shot.devicePixelRatio();
        int red = 0;
        for (int y = int(start.top() * ratio); y < int((start.bottom() + 4) * ratio); ++y)
            for (int x = int(start.left() * ratio); x < int(end.left() * ratio); ++x) {
                const QColor p = shot.pixelColor(x, y);
                // A pixel counts as red when its red part exceeds both green and blue by more than
                // 60. White, black and greys have equal parts and do not count, so one test serves
                // the light and the dark row. The comparison adds 0 or 1.
                red += p.red() - p.green() > 60 && p.red() - p.blue() > 60;
            }
        return red;
    };
    // The exact number of red pixels depends on font and style, so only a small minimum is asked
    // for. The correct word "мир", one blank further on, must have none at all.
    QVERIFY2(redIn(at, at + 6) > 5, "the misspelt word is underlined in red");
    QCOMPARE(redIn(at + 7, at + 10), 0);
    d.hide();
}

void TestTextSpelling::accessibleAttributes_data() {
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("attributes");
    // "Превет, это новый раздил" with its marks at [0, 6) and [18, 24).
    QTest::newRow("first letter of a mark") << 0 << 0 << 6 << u"invalid:spelling;"_qs;
    QTest::newRow("last letter of a mark") << 5 << 0 << 6 << u"invalid:spelling;"_qs;
    // Offset 6 is the first character after the mark, as the end of a range is not part of it.
    // Text without attributes is reported as one run too, here up to the next mark at 18.
    QTest::newRow("between marks") << 6 << 6 << 18 << QString();
    QTest::newRow("second mark") << 20 << 18 << 24 << u"invalid:spelling;"_qs;
    // The text ends with a full stop at offset 24, which forms a last run of one character.
    QTest::newRow("after the last mark") << 24 << 24 << 25 << QString();
}

void TestTextSpelling::accessibleAttributes() {
    QFETCH(int, offset);
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(QString, attributes);
    TfrmTextDialog d;
    d.RichEdit->setPlainText(u"Превет, это новый раздил."_qs);
    // Qt keeps the interface and owns it, so the test must not delete it.
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(d.RichEdit);
    QVERIFY(iface);
    QCOMPARE(iface->role(), QAccessible::EditableText);
    QVERIFY(iface->state().multiLine);
    QAccessibleTextInterface* text = iface->textInterface();
    QVERIFY(text);
    QCOMPARE(text->characterCount(), 25);
    QCOMPARE(text->text(0, 6), u"Превет"_qs);
    // Starting from -1 makes the comparison fail if attributes() leaves either end unset.
    int from = -1;
    int to = -1;
    QCOMPARE(text->attributes(offset, &from, &to), attributes);
    QCOMPARE(from, start);
    QCOMPARE(to, end);
    QVERIFY(iface->editableTextInterface());
}

void TestTextSpelling::menuEntries_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("position");
    QTest::addColumn<QStringList>("entries"); // "*" stands for any suggestion
    const QString skip = u"Пропустить все"_qs;
    const QString add = u"Добавить в словарь"_qs;
    QTest::newRow("correct word") << u"Привет мир"_qs << 2 << QStringList{};
    // "*" leaves the text open but not the number: five suggestions are expected, with the right
    // word first, and after them the two commands.
    QTest::newRow("suggestions first")
        << u"Превет мир"_qs << 2
        << QStringList{u"Привет"_qs, u"*"_qs, u"*"_qs, u"*"_qs, u"*"_qs, skip, add};
    // Position 10 is behind the last letter, where the cursor stands after typing the word. It
    // still counts as being on the word.
    QTest::newRow("at the word's end")
        << u"мир раздил"_qs << 10
        << QStringList{u"раздел"_qs, u"*"_qs, u"*"_qs, u"*"_qs, u"*"_qs, skip, add};
    // Without suggestions a single entry says so in their place, and the two commands remain.
    QTest::newRow("no suggestions")
        << u"Щщщщщщщщщ"_qs << 0 << QStringList{u"Нет вариантов"_qs, skip, add};
    // "Превет" ends at 6 and position 7 is already the start of "мир", which is right, so nothing
    // is added to the menu.
    QTest::newRow("blank between") << u"Превет мир"_qs << 7 << QStringList{};
}

void TestTextSpelling::menuEntries() {
    QFETCH(QString, text);
    QFETCH(int, position);
    QFETCH(QStringList, entries);
    TfrmTextDialog d;
    d.RichEdit->setPlainText(text);
    // Both menus are handed to the caller, who must delete them. The standard one serves as the
    // pattern for what should follow the spelling entries.
    std::unique_ptr<QMenu> menu(d.RichEdit->createContextMenuAt(position, QPoint(1, 1)));
    std::unique_ptr<QMenu> usual(d.RichEdit->createStandardContextMenu());
    QStringList shown = texts(menu->actions());
    if (!entries.isEmpty()) {
        const QList<QAction*> ours = spellingEntries(*menu);
        QCOMPARE(ours.size(), entries.size());
        for (int i = 0; i < entries.size(); ++i)
            if (entries[i] != u"*"_qs)
                QCOMPARE(ours[i]->text(), entries[i]);
        // The entry that only reports that there are no suggestions must be disabled, while a real
        // suggestion can be chosen.
        QCOMPARE(ours.front()->isEnabled(), entries.front() != u"Нет вариантов"_qs);
        QCOMPARE(menu->actions().at(ours.size())->isSeparator(), true);
        // Drops the spelling entries and the separator after them. The rest has to match the
        // standard menu, as does the whole menu when no spelling entries are expected.
        shown = shown.mid(ours.size() + 1);
    }
    // Below them, the usual entries, in Russian.
    QCOMPARE(shown, texts(usual->actions()));
    // Comparing with the standard menu would also succeed if both were in another language, so at
    // least one entry must contain a Cyrillic letter.
    QVERIFY(std::any_of(shown.begin(), shown.end(), [](const QString& t) {
        return std::any_of(t.begin(), t.end(),
                           [](QChar c) { return c.script() == QChar::Script_Cyrillic; });
    }));
}

void TestTextSpelling::replacementIsOneUndoStep() {
    TfrmTextDialog d;
    d.RichEdit->setPlainText(u"Ну, Превет, мир"_qs);
    // Position 6 lies inside "Превет", which takes 4 to 9.
    std::unique_ptr<QMenu> menu(d.RichEdit->createContextMenuAt(6, QPoint(1, 1)));
    QAction* fix = entry(*menu, u"Привет"_qs);
    QVERIFY(fix);
    fix->trigger();
    QCOMPARE(d.RichEdit->toPlainText(), u"Ну, Привет, мир"_qs);
    QCOMPARE(underlined(*d.RichEdit), QList<WordRange>{});
    // The cursor ends up right behind the new word: 4 + 6 = 10.
    QCOMPARE(d.RichEdit->textCursor().position(), 10);
    d.RichEdit->undo();
    QCOMPARE(d.RichEdit->toPlainText(), u"Ну, Превет, мир"_qs);
    QCOMPARE(underlined(*d.RichEdit), (QList<WordRange>{{4, 6}}));
    // A single undo has brought back the old word and its mark, and nothing more can be undone.
    // Had the replacement been a deletion and an insertion of its own, one step would be left.
    QVERIFY(!d.RichEdit->document()->isUndoAvailable());
    d.RichEdit->redo();
    QCOMPARE(d.RichEdit->toPlainText(), u"Ну, Привет, мир"_qs);
}

void TestTextSpelling::lengthLimit_data() {
    QTest::addColumn<int>("room");
    QTest::addColumn<bool>("longerOffered");
    // room is the number of characters still free below kMaxLength. A suggestion one letter longer
    // than the word fits when one is free and must not be offered when none is.
    QTest::newRow("one character of room") << 1 << true;
    QTest::newRow("at the limit") << 0 << false;
    // The text is already 10 characters too long. Suggestions no longer than the word do not make
    // it worse and are still offered.
    QTest::newRow("past the limit") << -10 << false;
}

void TestTextSpelling::lengthLimit() {
    QFETCH(int, room);
    QFETCH(bool, longerOffered);
    // "раздл": its suggestions are as long ("разил") or one letter longer ("раздал").
    const QString word = u"раздл"_qs;
    const int total = PlainTextArea::kMaxLength - room;
    TfrmTextDialog d;
    // Blanks fill the text up to the wanted length without adding another word to check.
    d.RichEdit->setPlainText(word + QString(total - word.size(), QLatin1Char(' ')));
    std::unique_ptr<QMenu> menu(d.RichEdit->createContextMenuAt(2, QPoint(1, 1)));
    const QList<QAction*> ours = spellingEntries(*menu);
    QVERIFY(ours.size() > 2);
    bool longer = false;
    bool same = false;
    // The last two entries are the skip and add commands, so only suggestions are measured.
    for (const QAction* a : ours.mid(0, ours.size() - 2)) {
        longer = longer || a->text().size() > word.size();
        same = same || a->text().size() <= word.size();
    }
    QCOMPARE(longer, longerOffered);
    QVERIFY(same);
}

void TestTextSpelling::skipAllEverywhere() {
    TfrmTextDialog d;
    TfrmTextDialog other;
    // The word has a capital here and none in the other dialog; skipping it in one form has to
    // cover the other as well.
    d.RichEdit->setPlainText(u"Квакозябра и мир"_qs);
    other.RichEdit->setPlainText(u"мир, квакозябра"_qs);
    QCOMPARE(underlined(*other.RichEdit), (QList<WordRange>{{5, 10}}));
    std::unique_ptr<QMenu> menu(d.RichEdit->createContextMenuAt(0, QPoint(1, 1)));
    QAction* skip = entry(*menu, u"Пропустить все"_qs);
    QVERIFY(skip);
    skip->trigger();
    QCOMPARE(underlined(*d.RichEdit), QList<WordRange>{});
    // The other dialog was not touched, so its mark must disappear through the skipping alone.
    QCOMPARE(underlined(*other.RichEdit), QList<WordRange>{});
    // Skipping is not saved. The word list may not exist at all, which is just as good as a list
    // without the word.
    QFile list(config_.filePath(QStringLiteral("enchant/ru_RU.dic")));
    QVERIFY(!list.open(QIODevice::ReadOnly) || !list.readAll().contains("Квакозябра"));
}

void TestTextSpelling::addToDictionary() {
    TfrmTextDialog d;
    d.RichEdit->setPlainText(u"мир Бубубяка"_qs);
    std::unique_ptr<QMenu> menu(d.RichEdit->createContextMenuAt(6, QPoint(1, 1)));
    QAction* add = entry(*menu, u"Добавить в словарь"_qs);
    QVERIFY(add);
    add->trigger();
    QCOMPARE(underlined(*d.RichEdit), QList<WordRange>{});
    QFile list(config_.filePath(QStringLiteral("enchant/ru_RU.dic")));
    // The list must be on disk as soon as the command has run, without closing the dialog.
    QVERIFY(list.open(QIODevice::ReadOnly));
    // The file is UTF-8 with one word to a line. Splitting it makes sure the word stands there
    // whole and in the case it was typed.
    QVERIFY(QString::fromUtf8(list.readAll()).split(QLatin1Char('\n')).contains(u"Бубубяка"_qs));
}

void TestTextSpelling::menuOpensOn_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("first"); // the menu's first entry; empty for the usual first one
    QTest::newRow("right click on the word") << u"mouse"_qs << u"Привет"_qs;
    QTest::newRow("right click past the line's end") << u"mouse far"_qs << QString();
    QTest::newRow("Menu key at the cursor") << u"menu"_qs << u"раздел"_qs;
    QTest::newRow("Shift+F10 at the cursor") << u"shift+f10"_qs << u"раздел"_qs;
}

void TestTextSpelling::menuOpensOn() {
    QFETCH(QString, how);
    QFETCH(QString, first);
    // The cursor stands in "раздил", the pointer over "Превет": each opens on its own word.
    TfrmTextDialog d;
    d.RichEdit->setPlainText(u"Превет мир раздил\nПревет"_qs);
    // The name of the usual first entry is read from a standard menu, so the test does not depend
    // on what Qt puts there.
    if (first.isEmpty()) {
        std::unique_ptr<QMenu> usual(d.RichEdit->createStandardContextMenu());
        first = usual->actions().front()->text();
    }
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    QTextCursor c = d.RichEdit->textCursor();
    // Position 13 is inside "раздил", which starts at 11. The pointer goes to position 2, inside
    // the first word, so the first entry shows which of the two places the menu went by.
    c.setPosition(13);
    d.RichEdit->setTextCursor(c);
    QTextCursor overFirst(d.RichEdit->document());
    overFirst.setPosition(2);
    QPoint pointer = d.RichEdit->cursorRect(overFirst).center();
    // The text position nearest to this point is the end of a misspelt word, yet the pointer is
    // not over it. The menu must be the usual one.
    if (how == u"mouse far"_qs) // right of "Превет" ending the second line
        pointer = QPoint(d.RichEdit->viewport()->width() - 10,
                         pointer.y() + d.RichEdit->fontMetrics().lineSpacing());
    QStringList shown;
    int menus = 0;
    // Opening the menu may block in an event loop of its own, so the timer is set beforehand and
    // fires inside that loop, where it notes the first entry and closes the menu. If no menu is
    // open, the count stays 0 and the check below fails.
    QTimer::singleShot(0, this, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        ++menus;
        shown = texts(menu->actions()).mid(0, 1);
        menu->close();
    });
    if (how.startsWith(u"mouse"_qs)) {
        // The event carries the position twice, within the viewport and on the screen, and goes
        // straight to the viewport as a real right click would.
        QContextMenuEvent event(QContextMenuEvent::Mouse, pointer,
                                d.RichEdit->viewport()->mapToGlobal(pointer), Qt::NoModifier);
        QApplication::sendEvent(d.RichEdit->viewport(), &event);
    } else if (how == u"menu"_qs) {
        QTest::keyClick(d.RichEdit, Qt::Key_Menu);
    } else {
        QTest::keyClick(d.RichEdit, Qt::Key_F10, Qt::ShiftModifier);
    }
    QTRY_COMPARE(menus, 1);
    // Leaves time for a second menu from the same key or click. The timer fires only once and
    // would not close it, so it would be found below as the active popup.
    QTest::qWait(50);
    QCOMPARE(menus, 1);
    QVERIFY(!QApplication::activePopupWidget());
    QCOMPARE(shown, QStringList{first});
    d.hide();
}

// The test has its own main because the dialogs are to run under the program's Application class,
// which must exist before the first widget is made.
int main(int argc, char** argv) {
    qorlith::Application app(argc, argv, QStringLiteral("Qorlith Studio"));
    TestTextSpelling test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_textspelling.moc"
