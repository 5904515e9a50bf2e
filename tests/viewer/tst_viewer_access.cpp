// The viewer without a mouse: what its controls tell assistive technology, and its keys.
#include "core/cp1251.h"
#include "tests/viewer/viewerfixture.h"
#include "ui/app.h"
#include "viewer/pages/accessibility.h"
#include "viewer/viewer.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QMenu>
#include <QScrollBar>
#include <QToolTip>

using namespace qorlith;
using namespace qorlith::test;
using namespace viewertest;

namespace {

// Section 0 holds one item of each shown kind; section 1 only has a long title; sections 2 to 4
// hold nothing, and are there for the tab order.
QList<Section> sampleSections() {
    // In shown text "&&" stands for one "&" and a single "&" is a mark that disappears, so this
    // title reads "A & B x" on a contents row. The order of the items matters to the tests: index
    // 0 is the header, 1 the text, 2 and 3 the picture captions.
    return {{"A && B &x",
             {{ikHeader, "Head&er", 0},
              {ikText, "Line one\r\nLine && two", 0},
              {ikPicture, "Pic &1", 0},
              {ikPicture, "Pic 2", 0}}},
            {toCp1251(QStringLiteral("Очень длинный раздел")), {}},
            {"C", {}},
            {"D", {}},
            {"E", {}}};
}

// Does not return null: qFatal ends the whole run, so callers use the result unchecked.
QAccessibleInterface* accessibleOf(QObject* object) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(object);
    if (!a)
        qFatal("no accessible interface");
    return a;
}

// A control without an action interface gives an empty list, the same as one with no actions; the
// data rows write both as QStringList{}.
QStringList actionsOf(QAccessibleInterface* a) {
    QAccessibleActionInterface* actions = a->actionInterface();
    return actions ? actions->actionNames() : QStringList();
}

// Pages and tabs share one index. The result is null when the current tab has no page or its page
// is of another class, so a test that doubts it must check.
TfrmPage* frontPage() {
    return qobject_cast<TfrmPage*>(frmMain->Pages.value(frmMain->TabControl->currentIndex()));
}

// The key goes to the focused widget, or to the active window when nothing has focus, so a test
// has to set the focus first. The QVERIFY returns from this helper alone: the failure is recorded,
// but the calling test runs on.
void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* target = QApplication::focusWidget();
    if (!target)
        target = QApplication::activeWindow();
    QVERIFY(target);
    QTest::keyClick(target, Qt::Key(key), modifiers);
    settle();
}

} // namespace

// Each viewer test here first calls show(), which fills the model and builds the window, and may
// then call openSection() to reach a page. The helpers above read the global frmMain and
// frmArticles, so they are of use only after show(). Labels are picked by index, in section order
// on the contents page and in item order on a section page.
class TestViewerAccess : public ViewerTest {
    Q_OBJECT

    void show(const QList<Section>& sections, QSize size = {800, 600}) {
        // The model is filled first because the viewer starts with no file and BuildContents()
        // makes the rows from what the model then holds.
        fillModel(sections, {makeJpeg(40, 20, Qt::blue)});
        main = StartViewer({});
        main->resize(size);
        main->BuildContents();
        // Keyboard focus exists only in an active window; without this wait
        // QApplication::focusWidget() could be null and the key tests would send their keys
        // elsewhere.
        main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(main.get()));
        settle();
    }
    // The index is that of the section, which is also its row on the contents page. The page
    // returned is whichever is in front after settling, so it is the section's own only if opening
    // it brought it there.
    TfrmPage* openSection(int i) {
        labelsOf(frmArticles).at(i)->activate();
        settle();
        return frontPage();
    }

private slots:
    // Each kind of control: its role, name, description and actions.
    void controls_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QStringList>("actions");
        const QString press = QAccessibleActionInterface::pressAction();
        const QString focus = QAccessibleActionInterface::setFocusAction();
        // The actions are compared as a list, so their order counts: press, then focus.
        QTest::newRow("contents row") << "row" << int(QAccessible::ListItem) << "A & B x"
                                      << "" << QStringList{press, focus};
        QTest::newRow("header") << "header" << int(QAccessible::Heading) << "Header"
                                << "" << QStringList{};
        // The "\r\n" of the item is read as a single "\n", and "&&" as one "&".
        QTest::newRow("text") << "text" << int(QAccessible::StaticText) << "Line one\nLine & two"
                              << "" << QStringList{};
        // A caption is read as shown, "Pic 1", while the picture and its window below keep the raw
        // title "Pic &1".
        QTest::newRow("picture caption") << "caption" << int(QAccessible::Link) << "Pic 1"
                                         << "" << QStringList{press, focus};
        QTest::newRow("picture") << "picture" << int(QAccessible::Graphic) << "Pic &1"
                                 << "" << QStringList{};
        QTest::newRow("picture window") << "window" << int(QAccessible::Window) << "Pic &1"
                                        << "Масштаб 1345 %" << QStringList{};
        QTest::newRow("contents tab") << "tab 0" << int(QAccessible::PageTab) << "Оглавление"
                                      << "" << QStringList{press};
        // The tab's name keeps the first ten characters and adds three dots; the whole title is
        // left to the description. It is tab 2 because the contents hold tab 0 and controls()
        // opens section 0 before section 1.
        QTest::newRow("section tab") << "tab 2" << int(QAccessible::PageTab) << "Очень длин..."
                                     << "Очень длинный раздел" << QStringList{press};
        // A short title is not cut, so name and description are equal, and both keep the
        // ampersands as stored, unlike the contents row.
        QTest::newRow("short section tab") << "tab 1" << int(QAccessible::PageTab) << "A && B &x"
                                           << "A && B &x" << QStringList{press};
    }
    void controls() {
        QFETCH(QString, control);
        show(sampleSections());
        const QList<TextLabel*> rows = labelsOf(frmArticles);
        // These labels are used again after section 1 has come to the front, which works because
        // the page of section 0 stays open behind it.
        const QList<TextLabel*> items = labelsOf(openSection(0));
        openSection(1);
        // Item 2 is the caption "Pic &1"; activating it opens the one picture window that the
        // "picture" and "window" rows look at.
        items[2]->activate();
        settle();
        QCOMPARE(shownPictureWindows().size(), 1);
        QAccessibleInterface* a = nullptr;
        // A name that matches no branch falls through to the last one, where mid(4) drops "tab "
        // and leaves the number: "tab 2" asks for child 2. A new kind of control therefore needs a
        // branch of its own.
        if (control == "row")
            a = accessibleOf(rows[0]);
        else if (control == "header")
            a = accessibleOf(items[0]);
        else if (control == "text")
            a = accessibleOf(items[1]);
        else if (control == "caption")
            a = accessibleOf(items[2]);
        else if (control == "window")
            a = accessibleOf(shownPictureWindows().first());
        else if (control == "picture")
            a = accessibleOf(shownPictureWindows().first()->Image1);
        else
            a = accessibleOf(main->TabControl)->child(control.mid(4).toInt());
        QVERIFY(a);
        QTEST(int(a->role()), "role");
        QTEST(a->text(QAccessible::Name), "name");
        QTEST(a->text(QAccessible::Description), "description");
        QTEST(actionsOf(a), "actions");
        // Only what can be activated takes focus, and only from the keyboard.
        auto* widget = qobject_cast<QWidget*>(a->object());
        // When the interface stands for something that is not a widget, the cast gives null and
        // both branches are passed over.
        if (widget && actionsOf(a).contains(QAccessibleActionInterface::pressAction())) {
            QCOMPARE(widget->focusPolicy(), Qt::TabFocus);
            QVERIFY(a->state().focusable);
        } else if (widget) {
            QCOMPARE(widget->focusPolicy(), Qt::NoFocus);
            QVERIFY(!a->state().focusable);
        }
        // The tooltip of a tab is its description.
        if (control.startsWith("tab"))
            QTEST(main->TabControl->tabToolTip(control.mid(4).toInt()), "description");
    }

    // The contents rows are the items of a list named "Оглавление", in section order, so a
    // screen reader tells a row's place from its index and the count; names hold no place.
    void contentsList_data() {
        QTest::addColumn<int>("sections");
        // With no sections the list itself must still be there, with no children.
        QTest::newRow("no sections") << 0;
        QTest::newRow("one section") << 1;
        QTest::newRow("five sections") << 5;
    }
    void contentsList() {
        QFETCH(int, sections);
        QList<Section> document;
        for (const QByteArray& title : titles(sections))
            document.append({title, {}});
        show(document);
        // The list is the viewport that holds the rows, not the page or its scrolling client.
        QAccessibleInterface* list = accessibleOf(frmArticles->client()->viewport());
        QCOMPARE(list->role(), QAccessible::List);
        QCOMPARE(list->text(QAccessible::Name), QStringLiteral("Оглавление"));
        QCOMPARE(list->childCount(), sections);
        const QList<TextLabel*> rows = labelsOf(frmArticles);
        for (int i = 0; i < sections; ++i) {
            QAccessibleInterface* row = list->child(i);
            QVERIFY(row);
            // The underlying objects are compared, which ties each child to the very label at that
            // place on the page.
            QCOMPARE(row->object(), rows[i]);
            QCOMPARE(row->role(), QAccessible::ListItem);
            QCOMPARE(row->text(QAccessible::Name), QStringLiteral("Section %1").arg(i));
            // child() and indexOfChild() must be each other's inverse, since the place of a row is
            // read from its index.
            QCOMPARE(list->indexOfChild(row), i);
            QCOMPARE(row->parent()->object(), list->object());
        }
        // One past the last row there must be nothing. For the empty document this asks for child
        // 0.
        QVERIFY(!list->child(sections));
        // The row pictures and the background are no items of the list.
        QCOMPARE(list->indexOfChild(accessibleOf(frmArticles->imgBack)), -1);
        // The list lies in the contents page, as the rows do on screen.
        QAccessibleInterface* up = list;
        // The walk ends at the contents page or, if the chain of parents misses it, at null, and
        // then the check below fails.
        while (up && up->object() != frmArticles)
            up = up->parent();
        QVERIFY(up);
    }

    // Opening a section from the contents, in any way, gives its page the focus; the page is
    // named after the section and read as its description.
    void openingFocusesThePage_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Enter on the row") << "Enter";
        QTest::newRow("Space on the row") << "Space";
        QTest::newRow("click") << "click";
        QTest::newRow("press action") << "action";
        QTest::newRow("a page already open") << "again";
        QTest::newRow("a page left with a caption focused") << "caption";
    }
    void openingFocusesThePage() {
        QFETCH(QString, how);
        show(sampleSections());
        TextLabel* row = labelsOf(frmArticles).at(0);
        // Both cases leave the page of section 0 open behind that of section 1 and return to the
        // contents, so the opening below has to bring back an existing page.
        if (how == "again" || how == "caption") {
            openSection(0);
            if (how == "caption") // the page keeps the caption as the control focused last
                labelsOf(frontPage()).at(2)->setFocus(Qt::TabFocusReason);
            openSection(1);
            main->TabControl->setCurrentIndex(0);
            settle();
            // From here on these cases run as a plain Enter on the row. It must come after the
            // test for "caption" above, which still needs the old value.
            how = "Enter";
        }
        if (how == "click") {
            click(row);
        } else if (how == "action") {
            accessibleOf(row)->actionInterface()->doAction(
                QAccessibleActionInterface::pressAction());
        } else {
            // press() sends its key to whatever has focus, so the row has to take it first.
            row->setFocus(Qt::TabFocusReason);
            press(how == "Enter" ? Qt::Key_Return : Qt::Key_Space);
        }
        settle();
        TfrmPage* page = frontPage();
        QVERIFY(page);
        QCOMPARE(page->SectionIndex, 0);
        // The focus belongs on the page's client, even when a caption of that page was the last
        // control focused there.
        QCOMPARE(QApplication::focusWidget(), page->client());
        QAccessibleInterface* a = accessibleOf(page->client());
        // A pane, which a screen reader presents on taking the focus (it passes over fillers).
        QCOMPARE(a->role(), QAccessible::Pane);
        QVERIFY(a->state().focused);
        // The name keeps the title as stored, with its "&&", whereas the description below holds
        // the text as shown.
        QCOMPARE(a->text(QAccessible::Name), QStringLiteral("A && B &x"));
        QCOMPARE(a->text(QAccessible::Description),
                 QStringLiteral("Header\nLine one\nLine & two\nPic 1\nPic 2"));
    }

    // A section page's description: its header, texts and captions in item order, as shown,
    // one a line, at most 2,000 characters counted in the text as shown.
    void pageDescription_data() {
        QTest::addColumn<QList<DocumentItem>>("items");
        QTest::addColumn<QString>("description");
        const QByteArray block(999, 'x');
        QTest::newRow("no items") << QList<DocumentItem>{} << "";
        // Kind 7 is not one of the kinds shown, so its item vanishes along with its line; the
        // other three keep the order of the document, not an order by kind.
        QTest::newRow("every kind, in order, others left out")
            << QList<DocumentItem>{{ikPicture, "Pic", 0},
                                   {7, "other", 0},
                                   {ikText, "Te&xt\r\nsecond && line", 0},
                                   {ikHeader, "Head", 0}}
            << "Pic\nText\nsecond & line\nHead";
        // Three items give two line breaks, whether or not there is text between them.
        QTest::newRow("empty items keep their lines")
            << QList<DocumentItem>{{ikHeader, "", 0}, {ikText, "T", 0}, {ikPicture, "", 0}}
            << "\nT\n";
        // An "&" before a space is a mark too: it disappears and the spaces on both sides stay,
        // which is why the result has two in a row.
        QTest::newRow("Cyrillic")
            << QList<DocumentItem>{{ikHeader, toCp1251(QStringLiteral("Горы")), 0},
                                   {ikText, toCp1251(QStringLiteral("Высокие & снежные")), 0}}
            << QStringLiteral("Горы\nВысокие  снежные");
        // 999 characters of header, 1 line break and 1,000 characters of text make 2,000, so
        // nothing is cut.
        QTest::newRow("exactly 2,000 characters")
            << QList<DocumentItem>{{ikHeader, block, 0}, {ikText, block + "y", 0}}
            << QString::fromLatin1(block + "\n" + block + "y");
        // The "z" would be character 2,001. Neither it nor the caption after it is read, and no
        // line break is left at the end.
        QTest::newRow("cut after 2,000 characters")
            << QList<DocumentItem>{{ikHeader, block, 0},
                                   {ikText, block + "yz", 0},
                                   {ikPicture, "late", 0}}
            << QString::fromLatin1(block + "\n" + block + "y");
        // The first text is 3,000 bytes long but shows 1,500 characters. With the line break that
        // makes 1,501, which leaves room for 499 of the 600 ampersands of the second. Counting the
        // stored bytes would cut inside the first text.
        QTest::newRow("counted as shown, without mnemonic marks")
            << QList<DocumentItem>{{ikText, QByteArray("&a").repeated(1500), 0},
                                   {ikText, QByteArray("&&").repeated(600), 0}}
            << QString(1500, u'a') + u'\n' + QString(499, u'&');
    }
    void pageDescription() {
        QFETCH(QList<DocumentItem>, items);
        show({{"Title", items}});
        QAccessibleInterface* a = accessibleOf(openSection(0)->client());
        QCOMPARE(a->text(QAccessible::Name), QStringLiteral("Title"));
        QTEST(a->text(QAccessible::Description), "description");
    }

    // The cut falls where a character ends, never inside one made of several code units.
    void pageReadingCut_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("read");
        // One code unit short of the limit, so a character of one unit still fits and one of two
        // does not.
        const QString most(kPageReadingLength - 1, u'x');
        QTest::newRow("a surrogate pair across the limit")
            << most + QStringLiteral("\U0001F600") << most;
        // Here the text before the pair is two units short of the limit. The pair fills it
        // exactly, and the "z" falls away.
        QTest::newRow("a surrogate pair within the limit")
            << most.chopped(1) + QStringLiteral("\U0001F600z")
            << most.chopped(1) + QStringLiteral("\U0001F600");
        // The "e" alone would fit, but the mark after it belongs to the same character, so both
        // are left out.
        QTest::newRow("a combining mark across the limit")
            << most + QStringLiteral("e\u0301") << most;
    }
    void pageReadingCut() {
        QFETCH(QString, text);
        // A bare label is enough, because pageReading() takes labels. It also avoids the model,
        // whose cp1251 texts could not hold these characters. The page is declared before its
        // child, so the label is destroyed first and is not deleted twice.
        QWidget page;
        TextLabel label(&page);
        label.setText(text);
        QTEST(pageReading({&label}), "read");
    }

    // A tab's tooltip shows the whole title as it is, even where it looks like markup.
    void tabToolTip() {
        show({{"<b>bold</b> & more", {}}});
        openSection(0);
        TabStrip* tabs = main->TabControl;
        // Tab 0 is the contents, so the section just opened has tab 1.
        const QPoint at = tabs->tabRect(1).center();
        // The event is sent directly instead of waiting for the mouse to rest on the tab; it needs
        // the same point in both local and global coordinates.
        QHelpEvent help(QEvent::ToolTip, at, tabs->mapToGlobal(at));
        QApplication::sendEvent(tabs, &help);
        QVERIFY(QToolTip::isVisible());
        // The tip is rich text, so "<", ">" and "&" in the title have to be escaped to appear as
        // typed, and white-space:pre keeps the title from being wrapped or its spaces from being
        // merged.
        QCOMPARE(
            QToolTip::text(),
            QStringLiteral("<p style='white-space:pre'>&lt;b&gt;bold&lt;/b&gt; &amp; more</p>"));
        // Qt hides a tip after a short delay, so its going is polled for; a tip left over could be
        // mistaken for that of a later test.
        QToolTip::hideText();
        QTRY_VERIFY(!QToolTip::isVisible());
    }

    // The press action does what a click does, once the caller has returned.
    void pressAction_data() {
        QTest::addColumn<bool>("caption");
        QTest::newRow("contents row opens the section") << false;
        QTest::newRow("picture caption opens the picture") << true;
    }
    void pressAction() {
        QFETCH(bool, caption);
        show(sampleSections());
        TextLabel* label = labelsOf(frmArticles).at(0);
        if (caption)
            label = labelsOf(openSection(0)).at(2);
        // Counted after the section page may have been opened: 2 tabs for the caption, 1 for the
        // contents row.
        const int tabs = main->TabControl->count();
        // Right after the call nothing may have opened yet. The work is done once events run, so
        // that an assistive program is not held inside its own request while a page or window
        // opens.
        accessibleOf(label)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(main->TabControl->count(), tabs);
        QVERIFY(shownPictureWindows().isEmpty());
        settle();
        if (caption) {
            QCOMPARE(shownPictureWindows().size(), 1);
            QCOMPARE(shownPictureWindows().first()->windowTitle(), QStringLiteral("Pic &1"));
        } else {
            QCOMPARE(main->TabControl->count(), 2);
            QCOMPARE(frontPage()->SectionIndex, 0);
        }
    }

    // A text is read line by line as drawn, wrapped at the page's width.
    void textLines() {
        // Forty-one words on a 400 pixel wide window have to wrap, while "\r\n" adds one break of
        // the text's own. The "&&" just before it checks that lines are taken from the shown text.
        QString text = QStringLiteral("start");
        for (int i = 0; i < 40; ++i)
            text += QStringLiteral(" word%1").arg(i);
        text += QStringLiteral(" &&end\r\nlast line");
        show({{"S", {{ikText, text.toLatin1(), 0}}}}, {400, 500});
        TextLabel* label = labelsOf(openSection(0)).first();
        QAccessibleTextInterface* t = accessibleOf(label)->textInterface();
        QVERIFY(t);
        const QString drawn = label->shownLines();
        const QStringList lines = drawn.split(u'\n');
        // Two lines would come from the explicit break alone; more than three prove that the text
        // was wrapped as well.
        QVERIFY2(lines.size() > 3, qPrintable(drawn));
        QCOMPARE(lines.last(), QStringLiteral("last line"));
        QVERIFY(lines[lines.size() - 2].endsWith(QStringLiteral(" &end")));
        // The line breaks count as characters, those made by wrapping included, so offsets into
        // the drawn string and into the interface agree.
        QCOMPARE(t->characterCount(), drawn.size());
        QCOMPARE(t->text(0, t->characterCount()), drawn);
        int offset = 0;
        for (const QString& line : lines) {
            int start = -1, end = -1;
            const QString read = t->textAtOffset(offset, QAccessible::LineBoundary, &start, &end);
            // A line may be returned with its closing break, which the last line does not have, so
            // it is taken off before comparing.
            QCOMPARE(read.chopped(read.endsWith(u'\n') ? 1 : 0), line);
            QCOMPARE(start, offset);
            // The extra 1 steps over the line break: after a first line of 10 characters the next
            // starts at offset 11.
            offset += int(line.size()) + 1;
        }
        // Characters lie inside the label, lines one under the other.
        const QRect first = t->characterRect(0);
        // The first character of the second line, just past the break that ends the first.
        const QRect second = t->characterRect(int(lines.first().size()) + 1);
        // Character rectangles are in screen coordinates, so the label's own rectangle is mapped
        // to the screen before they are compared.
        const QRect all(label->mapToGlobal(QPoint(0, 0)), label->size());
        QVERIFY(all.contains(first));
        QVERIFY(all.contains(second));
        QCOMPARE(second.left(), first.left());
        QVERIFY(second.top() > first.top());
        // Going from an offset to its rectangle and back from the centre must give the same
        // offset.
        QCOMPARE(t->offsetAtPoint(second.center()), int(lines.first().size()) + 1);
    }

    // Tab and Shift+Tab go round the contents rows, and round a section page's picture captions
    // only; a click gives no focus to a row.
    void tabOrder() {
        show(sampleSections());
        const QList<TextLabel*> rows = labelsOf(frmArticles);
        // The click also opens section 3, so the test goes back to tab 0 before it tries the keys.
        click(rows[3]);
        QVERIFY(!rows[3]->hasFocus());
        main->TabControlChange(0);
        settle();
        // Tab moves on from the current focus, so the focus must already lie in the contents page
        // or the first press would not reach row 0.
        QVERIFY(frmArticles->isAncestorOf(QApplication::focusWidget()));
        QList<QWidget*> visited;
        // One press more than there are rows: with five rows the sixth press shows the step from
        // the last back to the first.
        for (int i = 0; i < rows.size() + 1; ++i) {
            press(Qt::Key_Tab);
            visited.append(QApplication::focusWidget());
        }
        QCOMPARE(visited, (QList<QWidget*>{rows[0], rows[1], rows[2], rows[3], rows[4], rows[0]}));
        // The loop ended on row 0, so one step back has to go round to row 4.
        press(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), rows[4]);

        const QList<TextLabel*> items = labelsOf(openSection(0));
        visited.clear();
        // Three presses for two captions. The header and the text, items 0 and 1, must not appear
        // among the widgets visited.
        for (int i = 0; i < 3; ++i) {
            press(Qt::Key_Tab);
            visited.append(QApplication::focusWidget());
        }
        QCOMPARE(visited, (QList<QWidget*>{items[2], items[3], items[2]}));
    }

    // Enter, Return and Space activate the focused row or caption; other keys do not.
    void activationKeys_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<bool>("activates");
        QTest::newRow("Return") << int(Qt::Key_Return) << Qt::KeyboardModifiers() << true;
        // The Enter key of the number pad arrives with KeypadModifier set, so a key handler that
        // demanded no modifiers at all would miss it.
        QTest::newRow("Enter") << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier)
                               << true;
        QTest::newRow("Space") << int(Qt::Key_Space) << Qt::KeyboardModifiers() << true;
        // Ctrl, unlike the keypad flag, turns the key into a different one that must not activate.
        QTest::newRow("Ctrl+Return")
            << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::ControlModifier) << false;
        QTest::newRow("letter") << int(Qt::Key_A) << Qt::KeyboardModifiers() << false;
    }
    void activationKeys() {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(bool, activates);
        show(sampleSections());
        labelsOf(frmArticles).at(1)->setFocus(Qt::TabFocusReason);
        press(key, modifiers);
        // The contents tab is there from the start, so a key that activates makes 2 tabs and one
        // that does not leaves 1.
        QCOMPARE(main->TabControl->count(), activates ? 2 : 1);
        if (!activates)
            return;
        QCOMPARE(frontPage()->SectionIndex, 1);
        // Section 0 is opened without the key under test, so that what follows depends on the
        // caption alone. Item 3 is "Pic 2".
        TextLabel* caption = labelsOf(openSection(0)).at(3);
        caption->setFocus(Qt::TabFocusReason);
        press(key, modifiers);
        QCOMPARE(shownPictureWindows().size(), 1);
        QCOMPARE(shownPictureWindows().first()->windowTitle(), QStringLiteral("Pic 2"));
    }

    // A key held down activates once: its repeats open nothing more.
    void heldKeyActivatesOnce() {
        show(sampleSections());
        TextLabel* caption = labelsOf(openSection(0)).at(3);
        caption->setFocus(Qt::TabFocusReason);
        // The first event is the press itself and the three after it are auto-repeats. They are
        // built by hand because the flag has to be set, and sent to the caption directly so that
        // all four reach it wherever the focus goes.
        for (bool repeat : {false, true, true, true}) {
            QKeyEvent event(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "),
                            repeat);
            QApplication::sendEvent(caption, &event);
        }
        // Events run only after the whole series, so any window that a repeat had asked for would
        // show up in the count.
        settle();
        QCOMPARE(shownPictureWindows().size(), 1);
    }

    // The tab keys select the next or previous tab, round the ends, as a click on it does.
    void tabKeys_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<QList<int>>("tabs");
        const Qt::KeyboardModifiers ctrl(Qt::ControlModifier);
        // From tab 0 of three, three steps forward visit 1 and 2 and come round to 0.
        QTest::newRow("Ctrl+Tab") << int(Qt::Key_Tab) << ctrl << QList<int>{1, 2, 0};
        QTest::newRow("Ctrl+PgDown") << int(Qt::Key_PageDown) << ctrl << QList<int>{1, 2, 0};
        // With Shift held the Tab key arrives as Key_Backtab. Going backwards from tab 0 leads to
        // the last tab first.
        QTest::newRow("Ctrl+Shift+Tab")
            << int(Qt::Key_Backtab) << (ctrl | Qt::ShiftModifier) << QList<int>{2, 1, 0};
        QTest::newRow("Ctrl+PgUp") << int(Qt::Key_PageUp) << ctrl << QList<int>{2, 1, 0};
    }
    void tabKeys() {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(QList<int>, tabs);
        show(sampleSections());
        // Sections 2 and 3 take tabs 1 and 2, so tab and section numbers differ and cannot be
        // confused unnoticed.
        openSection(2);
        openSection(3);
        main->TabControl->setCurrentIndex(0);
        settle();
        QList<int> seen;
        for (int i = 0; i < tabs.size(); ++i) {
            press(key, modifiers);
            seen.append(main->TabControl->currentIndex());
            // Tab, page and active subwindow have to move together: the page at the index of the
            // new tab is the active one, and below it must fill the whole viewport.
            QCOMPARE(main->mdiClient->activeSubWindow(), main->Pages[seen.last()]);
            QCOMPARE(main->Pages[seen.last()]->geometry(), main->mdiClient->viewport()->rect());
            // The page in front has the focus, so the scrolling keys reach it.
            QVERIFY(main->Pages[seen.last()]->isAncestorOf(QApplication::focusWidget()));
        }
        QCOMPARE(seen, tabs);
    }

    // Scrolling keys move the page in front; a control that takes focus is scrolled into view.
    void scrollKeys_data() {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QString>("position");
        QTest::newRow("Down") << QList<int>{Qt::Key_Down} << "step";
        QTest::newRow("Down, Up") << QList<int>{Qt::Key_Down, Qt::Key_Up} << "top";
        QTest::newRow("PgDown") << QList<int>{Qt::Key_PageDown} << "page";
        QTest::newRow("PgDown, PgUp") << QList<int>{Qt::Key_PageDown, Qt::Key_PageUp} << "top";
        QTest::newRow("End") << QList<int>{Qt::Key_End} << "bottom";
        QTest::newRow("End, Home") << QList<int>{Qt::Key_End, Qt::Key_Home} << "top";
    }
    void scrollKeys() {
        QFETCH(QList<int>, keys);
        QFETCH(QString, position);
        QList<Section> many;
        for (const QByteArray& title : titles(40))
            many.append({title, {}});
        show(many, {600, 400});
        QScrollBar* bar = frmArticles->client()->verticalScrollBar();
        // The bar must be able to move by more than one page, or "page" and "bottom" would be the
        // same position and the cases could not tell them apart.
        QVERIFY(bar->maximum() > bar->pageStep());
        // From the page itself and from a focused row alike.
        for (bool fromRow : {false, true}) {
            // Each round starts at the top, since the one before may have left the bar anywhere.
            bar->setValue(0);
            if (fromRow)
                labelsOf(frmArticles).at(0)->setFocus(Qt::TabFocusReason);
            else
                frmArticles->client()->setFocus(Qt::MouseFocusReason);
            for (int key : keys)
                press(key);
            // The expected values come from the bar itself, so they follow the row height and
            // window size instead of fixed pixel counts.
            const QMap<QString, int> expected{{"top", 0},
                                              {"step", bar->singleStep()},
                                              {"page", bar->pageStep()},
                                              {"bottom", bar->maximum()}};
            QCOMPARE(bar->value(), expected.value(position));
        }
        // Shift+Tab from the first row reaches the last, far below: it comes into view.
        bar->setValue(0);
        labelsOf(frmArticles).at(0)->setFocus(Qt::TabFocusReason);
        press(Qt::Key_Backtab, Qt::ShiftModifier);
        TextLabel* last = labelsOf(frmArticles).last();
        QCOMPARE(QApplication::focusWidget(), last);
        // The page scrolls just far enough: the row's lowest pixel lies on the viewport's last
        // one. QRect::bottom() is top + height - 1, hence the -1 on the other side.
        QCOMPARE(last->geometry().bottom(), frmArticles->client()->viewport()->height() - 1);
        press(Qt::Key_Tab);
        // Row positions are relative to the viewport and change as it scrolls, so 0 means that the
        // page is back at its top.
        QCOMPARE(labelsOf(frmArticles).at(0)->y(), 0);
    }

    // Escape closes the picture window, as its close button does; the main window keeps it.
    void escapeClosesPictureWindow() {
        show(sampleSections());
        TfrmPictureView* w =
            OpenPictureWindow(Picture::fromJpeg(makeJpeg(4, 4)), QStringLiteral("Кот"));
        // Until the window is active, press() would send the key to the main window.
        QVERIFY(QTest::qWaitForWindowActive(w));
        // Another key first, to show that the window does not close on just anything.
        press(Qt::Key_A);
        QVERIFY(w->isVisible());
        press(Qt::Key_Escape);
        // Closing hides the window without destroying it, so the pointer may still be used and is
        // still found in PictureWindows.
        QVERIFY(w->isHidden());
        QVERIFY(main->PictureWindows.contains(w));
    }

    // The shortcuts are checked twice, as set on the menu entries and by pressing them in the
    // window. Ctrl+Q comes last because it closes the main window.
    void menuKeys() {
        show({});
        QCOMPARE(main->mnuFileOpen->shortcut(), QKeySequence(QStringLiteral("Ctrl+O")));
        QCOMPARE(main->mnuFileQuit->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));
        ScriptedInteraction ui;
        // The answer, no file chosen, is queued before the key is pressed, so the request for a
        // file returns at once and no document is loaded.
        ui.answerOpenFile(std::nullopt);
        press(Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(ui.callsOf(Recorded::OpenFile).size(), 1);
        press(Qt::Key_Q, Qt::ControlModifier);
        QVERIFY(!main->isVisible());
    }
};

int main(int argc, char** argv) {
    Application app(argc, argv, QStringLiteral("ЦРХ"));
    TestViewerAccess test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_viewer_access.moc"
