// The find bar: its menu entry and keys, stepping through the matches across tabs, what it shows
// and what a screen reader hears.
#include "core/cp1251.h"
#include "tests/viewer/viewerfixture.h"
#include "ui/contrast.h"
#include "viewer/find/findbar.h"
#include "viewer/viewer.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>

using namespace qorlith;
using namespace qorlith::test;
using namespace viewertest;

namespace {

// The document model holds its texts as CP1251 bytes, so Russian literals pass through here first;
// plain ASCII ones such as "x" or "T" have the same bytes in CP1251 and are given directly.
DocText cp(const QString& text) {
    return toCp1251(text);
}

// "мор" lies in section 0's header, text and caption, section 1's text, section 2's title and
// section 2's text: six matches. Section 3 is long, with its match at the bottom.
QList<Section> seaSections() {
    // Sixty short lines come before the match, so that in the 800 by 600 window of show() the last
    // one starts out below the visible part.
    QList<DocumentItem> tall;
    for (int i = 0; i < 60; ++i)
        tall.append({ikText, cp(QStringLiteral("Строка %1").arg(i)), 0});
    tall.append({ikText, cp(QStringLiteral("Внизу страницы: волна")), 0});
    // The order of sections and items fixes the match numbers the tests expect: for "мор", 1 to 3
    // lie in section 0, 4 in section 1, 5 is the title of section 2 and 6 its text. A title counts
    // before its section's own texts. The line break after "море" matters too: a search for "море
    // и" has to match across it.
    return {{cp(QStringLiteral("Введение")),
             {{ikHeader, cp(QStringLiteral("Море")), 0},
              {ikText, cp(QStringLiteral("Синее море\r\nи небо")), 0},
              {ikPicture, cp(QStringLiteral("Морской закат")), 0}}},
            {cp(QStringLiteral("Горы")), {{ikText, cp(QStringLiteral("Над морем")), 0}}},
            {cp(QStringLiteral("Море и лес")),
             {{7, "x", 0}, {ikText, cp(QStringLiteral("Ёжик у МОРЯ")), 0}}},
            {cp(QStringLiteral("Длинный")), tall}};
}

// Cuts the mark out of the text as the label shows it, so the result has the document's letter
// case, not the query's, and a line break comes out as "\n". No label and a mark of length 0 both
// give an empty string, which the steps use for "nothing marked".
QString markedText(TextLabel* label) {
    return label ? label->shownLines().mid(label->markOffset(), label->markLength()) : QString();
}

} // namespace

// A test first calls show() to get an active window, opens the bar, then drives it with type() and
// key() and reads the result from the bar, the tabs and the marked label. The bar remembers its
// query and its match between actions, so the order of actions within a test matters. A QVERIFY or
// QCOMPARE that fails in a helper leaves only that helper; a caller that must stop has to ask
// QTest::currentTestFailed().
class TestViewerFind : public ViewerTest {
    Q_OBJECT

    FindBar* bar() const { return main->findBar; }

    // Starts the viewer without a file and shows a model filled in memory. The model is filled
    // before BuildContents() runs, and the window must be active before the test goes on, since
    // key() depends on QApplication::focusWidget().
    void show(const QList<Section>& sections) {
        fillModel(sections, {makeJpeg(40, 20, Qt::blue)});
        main = StartViewer({});
        main->resize(800, 600);
        main->BuildContents();
        main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(main.get()));
        settle();
    }

    // Sends the key to whatever has the focus, not to the bar, so a shortcut is tried from where
    // the user would be. With nothing focused the test fails here.
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* target = QApplication::focusWidget();
        QVERIFY(target);
        QTest::keyClick(target, Qt::Key(key), modifiers);
        settle();
    }

    // Replaces the field's text: with everything selected, the first character typed overwrites
    // the old query. The query thus grows letter by letter, "м", "мо", "мор", and is not emptied
    // in between.
    void type(const QString& text) {
        bar()->edtFind->selectAll();
        // One key press per character, as a keyboard in any layout gives it.
        for (const QChar c : text) {
            // The event carries the character as its text with key code 0, which is enough for
            // QLineEdit to insert it. QTest::keyClicks would turn each character into Latin-1,
            // where Cyrillic letters have no place.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(bar()->edtFind, &press);
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(bar()->edtFind, &release);
        }
        settle();
    }

    // What the bar shows, as the steps table lists it.
    void verifyShown(const QString& count, const QString& note, const QStringList& tabs, int front,
                     const QString& marked, bool markInFront) {
        QCOMPARE(bar()->lblCount->text(), count);
        QCOMPARE(bar()->lblNote->text(), note);
        QCOMPARE(tabTitles(), tabs);
        QCOMPARE(main->TabControl->currentIndex(), front);
        QVERIFY(main->frontPage()->isVisible());
        // The tab bar and the MDI area each keep their own idea of the current page; both have to
        // agree with frontPage().
        QCOMPARE(main->mdiClient->activeSubWindow(), main->frontPage());
        QCOMPARE(markedText(bar()->markedLabel()), marked);
        if (!marked.isEmpty() && markInFront) // the marked label lies on the page in front
            QVERIFY(main->frontPage()->isAncestorOf(bar()->markedLabel()));
        // The description joins the note and the count, leaving out an empty part: "Поиск
        // продолжен с начала, 1 из 2" after wrapping, just "2 из 6" otherwise. The accessible name
        // stays the same throughout.
        QStringList told;
        for (const QString& part : {note, count})
            if (!part.isEmpty())
                told.append(part);
        QCOMPARE(bar()->edtFind->accessibleName(), QStringLiteral("Найти"));
        QCOMPARE(bar()->edtFind->accessibleDescription(), told.join(QStringLiteral(", ")));
        // The focus stays in the field even when a match brings another tab to the front or a
        // button was clicked, so the user can type on.
        QCOMPARE(QApplication::focusWidget(), bar()->edtFind);
    }

private slots:
    void menuAndKeys() {
        show(seaSections());
        const QList<QAction*> menus = main->mnuMain->actions();
        QCOMPARE(menus.indexOf(main->mnuView->menuAction()),
                 menus.indexOf(main->mnuFile->menuAction()) + 1);
        QCOMPARE(withoutMnemonics(main->mnuView->title()), QStringLiteral("Вид"));
        QVERIFY(main->mnuView->actions().contains(main->mnuViewFind));
        QCOMPARE(withoutMnemonics(main->mnuViewFind->text()), QStringLiteral("Найти..."));
        QCOMPARE(main->mnuViewFind->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F));
        QCOMPARE(bar()->cmdFindNext->text(), QStringLiteral("Найти далее"));
        QCOMPARE(bar()->cmdFindPrevious->text(), QStringLiteral("Найти ранее"));
        QCOMPARE(bar()->cmdClose->toolTip(), QStringLiteral("Закрыть"));
        QCOMPARE(bar()->edtFind->accessibleName(), QStringLiteral("Найти"));
        QVERIFY(bar()->isHidden());

        // Ctrl+F opens the bar along the bottom, with the focus in its field.
        key(Qt::Key_F, Qt::ControlModifier);
        QVERIFY(bar()->isVisible());
        QCOMPARE(QApplication::focusWidget(), bar()->edtFind);
        // QRect::bottom() is y + height - 1, hence the 1 taken from the height: the bar ends on
        // the last pixel row of the central widget.
        QCOMPARE(bar()->geometry().bottom(), main->centralWidget()->height() - 1);
        QVERIFY(bar()->y() >= main->mdiClient->geometry().bottom());
        type(QStringLiteral("мор"));
        QVERIFY(bar()->markedLabel());
        // QPointer becomes null if the label is destroyed along with its page, so the check after
        // F3 can test it before reading the mark.
        QPointer<TextLabel> marked = bar()->markedLabel();

        // Escape hides it and the mark goes with it; the page in front takes the focus.
        key(Qt::Key_Escape);
        QVERIFY(bar()->isHidden());
        QCOMPARE(marked->markLength(), 0);
        QVERIFY(!bar()->isAncestorOf(QApplication::focusWidget()));

        // F3 with the bar hidden opens it and goes on to the next match.
        key(Qt::Key_F3);
        QVERIFY(bar()->isVisible());
        // Hiding the bar dropped the mark but not the position: match 1 was shown before Escape,
        // so F3 moves on to 2 instead of starting over.
        QCOMPARE(bar()->lblCount->text(), QStringLiteral("2 из 6"));
        marked = bar()->markedLabel();
        QVERIFY(marked && marked->markLength() == 3);

        // The close button does what Escape does; the menu entry opens the bar again and shows
        // the match it had.
        click(bar()->cmdClose);
        settle();
        QVERIFY(bar()->isHidden());
        QCOMPARE(marked->markLength(), 0);
        main->mnuViewFind->trigger();
        settle();
        QVERIFY(bar()->isVisible());
        // The old query comes back selected, ready to be overwritten by typing, and the same match
        // is marked again without a step forward.
        QCOMPARE(bar()->edtFind->selectedText(), QStringLiteral("мор"));
        QCOMPARE(bar()->lblCount->text(), QStringLiteral("2 из 6"));
        QCOMPARE(bar()->markedLabel(), marked.data());
        QCOMPARE(marked->markLength(), 3);
    }

    // Stepping through the matches, one step after another: what each step shows, which tab is
    // in front, and the one tab the bar keeps for sections no other tab shows.
    void steps() {
        // One row of the table: the actions run in order, then the state is checked once. An
        // action is "type" with a text, "row" with an index on the contents page, the caption of
        // one of the two buttons, or otherwise a key sequence.
        struct Step {
            const char* what;
            QStringList actions;
            QString count;
            QString note;
            QStringList tabs;
            // Index into `tabs`; 0 is the contents page, where matches in section titles are
            // marked.
            int front;
            QString marked;
        };
        const QString wrapped = QStringLiteral("Поиск продолжен с начала");
        const QString wrappedBack = QStringLiteral("Поиск продолжен с конца");
        const QString contents = QStringLiteral("Оглавление");
        const QString intro = QStringLiteral("Введение"), hills = QStringLiteral("Горы");
        const QString sea = QStringLiteral("Море и лес"), tall = QStringLiteral("Длинный");
        // Each row starts from the state the row before left, so rows can't be reordered or
        // removed alone. After "row 0" the mark is still on match 4, but section 0 is in front:
        // Shift+Enter counts from that page, finds nothing before it and wraps to 6, not to 3.
        // Later, with the caption marked as match 3, "море и" no longer fits there, so the search
        // goes on to the title of section 2, the second of two matches.
        const Step steps[] = {
            {"typing opens the first match in a tab of the bar's own",
             {"type мор"},
             "1 из 6",
             "",
             {contents, intro},
             1,
             "Мор"},
            {"Enter", {"Enter"}, "2 из 6", "", {contents, intro}, 1, "мор"},
            {"F3, in a picture caption", {"F3"}, "3 из 6", "", {contents, intro}, 1, "Мор"},
            {"the next section reuses the bar's tab",
             {"Найти далее"},
             "4 из 6",
             "",
             {contents, hills},
             1,
             "мор"},
            {"a tab the user opens is the user's",
             {"row 0"},
             "4 из 6",
             "",
             {contents, hills, intro},
             2,
             "мор"},
            {"back from the page in front, past the start",
             {"Shift+Enter"},
             "6 из 6",
             wrappedBack,
             {contents, sea, intro},
             1,
             "МОР"},
            {"a title shows on the contents page",
             {"Shift+F3"},
             "5 из 6",
             "",
             {contents, sea, intro},
             0,
             "Мор"},
            {"previous", {"Найти ранее"}, "4 из 6", "", {contents, hills, intro}, 1, "мор"},
            {"the tab already showing a section",
             {"Найти ранее"},
             "3 из 6",
             "",
             {contents, hills, intro},
             2,
             "Мор"},
            {"typing on goes on from the match shown",
             {"type море и"},
             "2 из 2",
             "",
             {contents, hills, intro},
             0,
             "Море и"},
            {"past the end, to a match over a line break",
             {"Enter"},
             "1 из 2",
             wrapped,
             {contents, hills, intro},
             2,
             "море\nи"},
            {"nothing found", {"type морх"}, "Не найдено", "", {contents, hills, intro}, 2, ""},
            {"back to the match shown before",
             {"Backspace"},
             "2 из 6",
             "",
             {contents, hills, intro},
             2,
             "мор"},
            {"a single match, stepped round",
             {"type волна", "Enter"},
             "1 из 1",
             wrapped,
             {contents, tall, intro},
             1,
             "волна"},
            {"an empty field", {"type х", "Backspace"}, "", "", {contents, tall, intro}, 1, ""},
        };
        show(seaSections());
        main->mnuViewFind->trigger();
        settle();
        for (const Step& step : steps) {
            for (const QString& action : step.actions) {
                if (action.startsWith(QStringLiteral("type ")))
                    type(action.mid(5));
                else if (action.startsWith(QStringLiteral("row "))) {
                    // Opening a section from the contents page makes a tab that the bar must not
                    // reuse. The page is now in front while the mark stays in the bar's tab, which
                    // is why verifyShown() is told not to look for the mark in front for such a
                    // step.
                    labelsOf(frmArticles).at(action.mid(4).toInt())->activate();
                    settle();
                    bar()->edtFind->setFocus(); // the user comes back to the field
                } else if (action == QStringLiteral("Найти далее"))
                    bar()->cmdFindNext->click();
                else if (action == QStringLiteral("Найти ранее"))
                    bar()->cmdFindPrevious->click();
                else {
                    // QKeySequence parses names such as "Shift+F3"; its first combination supplies
                    // the key and the modifiers.
                    const QKeySequence keys(action);
                    key(keys[0].key(), keys[0].keyboardModifiers());
                }
                settle();
            }
            // A failure inside type() or key() has returned only from that helper, so it is asked
            // for here, before the state is compared.
            if (!QTest::currentTestFailed())
                verifyShown(step.count, step.note, step.tabs, step.front, step.marked,
                            !step.actions.first().startsWith(QStringLiteral("row ")));
            // The later steps would start from a wrong state, so the test stops at the first
            // failure and names the step.
            if (QTest::currentTestFailed()) {
                qWarning("at the step: %s", step.what);
                return;
            }
        }
    }

    // The bar's own page scrolls to the match; no tab piles up.
    void scrollsToTheMatch() {
        show(seaSections());
        main->mnuViewFind->trigger();
        type(QStringLiteral("волна"));
        auto* page = qobject_cast<TfrmPage*>(main->frontPage());
        QVERIFY(page);
        // The front page is the bar's own, since no other tab shows this section; that makes it
        // the page the next search reuses.
        QCOMPARE(page, bar()->ownPage());
        TextLabel* label = bar()->markedLabel();
        QVERIFY(label);
        QVERIFY(page->client()->verticalScrollBar()->value() > 0);
        // markRect() is relative to the label and pos() to the label's parent, so the sum can be
        // compared with the viewport as long as that parent shares its origin. A mark at y 5 in a
        // label at y 300 gives 305.
        const QRect shown = label->markRect().translated(label->pos());
        QVERIFY(page->client()->viewport()->rect().contains(shown));
        // The next match, in another section, rebuilds the same page from its top.
        type(QStringLiteral("над"));
        // The same page object now holds section 1. A single label at y 0 and a scroll value of 0
        // show that nothing of the 61 lines or their scroll position is left over.
        QCOMPARE(main->frontPage(), page);
        QCOMPARE(page->SectionIndex, 1);
        QCOMPARE(page->client()->verticalScrollBar()->value(), 0);
        QCOMPARE(labelsOf(page).size(), 1);
        QCOMPARE(labelsOf(page).first()->y(), 0);
        QCOMPARE(main->TabControl->count(), 2);
        QCOMPARE(main->TabControl->tabToolTip(1), QStringLiteral("Горы"));
        QCOMPARE(page->windowTitle(), QStringLiteral("Горы"));
    }

    // "Не найдено" tints the field in the palette's colours, its text still readable; a match
    // takes the tint away.
    void notFoundTint() {
        show(seaSections());
        main->mnuViewFind->trigger();
        // Taken before the first search, as the untinted colour to compare with at the end.
        const QColor base = bar()->edtFind->palette().color(QPalette::Base);
        type(QStringLiteral("нет такого"));
        QCOMPARE(bar()->lblCount->text(), QStringLiteral("Не найдено"));
        const QPalette tinted = bar()->edtFind->palette();
        QVERIFY(tinted.color(QPalette::Base) != base);
        // More red than green tells a reddish tint without fixing its exact shade, which may
        // follow the palette.
        QVERIFY(tinted.color(QPalette::Base).red() > tinted.color(QPalette::Base).green());
        // 4.5 to 1 is the usual WCAG minimum contrast for normal text.
        QVERIFY(contrastRatio(tinted.color(QPalette::Text), tinted.color(QPalette::Base)) >= 4.5);
        QVERIFY(!bar()->markedLabel());
        type(QStringLiteral("лес"));
        QCOMPARE(bar()->edtFind->palette().color(QPalette::Base), base);
    }

    // Another document: the bar searches it, not the one before.
    void anotherDocument() {
        show(seaSections());
        main->mnuViewFind->trigger();
        type(QStringLiteral("мор"));
        QCOMPARE(bar()->lblCount->text(), QStringLiteral("1 из 6"));
        const QString other = folder.writeDocument(
            QStringLiteral("other.qorlix"),
            {{cp(QStringLiteral("Один")), {{ikText, cp(QStringLiteral("Морж")), 0}}}});
        main->openDocumentFile(other);
        settle();
        // Opening a document resets the count, the mark and the bar's own page, but not the query:
        // F3 below finds "мор" in "Морж" without anything being typed again.
        QCOMPARE(bar()->lblCount->text(), QString());
        QVERIFY(!bar()->markedLabel());
        QVERIFY(!bar()->ownPage());
        // key() sends to the focused widget, so the focus is put back in the field rather than
        // relying on where the opening left it.
        bar()->edtFind->setFocus();
        key(Qt::Key_F3);
        QCOMPARE(bar()->lblCount->text(), QStringLiteral("1 из 1"));
        // The extra parentheses keep the commas inside the braces from being read as separators of
        // macro arguments.
        QCOMPARE(tabTitles(), (QStringList{QStringLiteral("Оглавление"), QStringLiteral("Один")}));
        QCOMPARE(markedText(bar()->markedLabel()), QStringLiteral("Мор"));
    }

    // A caption that looks like markup is found and marked as the plain text it is.
    void hostileCaption() {
        // Tags, an entity, a line break and a "%1" placeholder: each would change the text if it
        // were read as rich text or passed through arg().
        const QByteArray caption("<b>bold</b> &amp; <img src=x>\r\n%1");
        show({{"T", {{ikPicture, caption, 0}, {ikText, "<a href=\"x\">link</a>", 0}}}});
        main->mnuViewFind->trigger();
        // The query has no "&", because the search runs over the text as shown, where "&amp;"
        // appears as "amp;". The label's text() still returns the caption with its "&", as checked
        // below.
        type(QStringLiteral("</b> amp; <IMG"));
        QCOMPARE(bar()->lblCount->text(), QStringLiteral("1 из 1"));
        TextLabel* label = bar()->markedLabel();
        QVERIFY(label);
        QCOMPARE(label->text(), QString::fromLatin1(caption));
        // The shown lines may break at a space of the caption, so a break inside the mark is
        // turned back into a space before comparing.
        QCOMPARE(markedText(label).replace(u'\n', u' '), QStringLiteral("</b> amp; <img"));
        type(QStringLiteral("\">LINK"));
        QCOMPARE(markedText(bar()->markedLabel()), QStringLiteral("\">link"));
    }
};

// Creates the QApplication and runs the private slots as tests. The moc file is included because
// the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestViewerFind)
#include "tst_viewer_find.moc"
