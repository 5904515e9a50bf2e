// Long lists: the contents page and a section page make only the rows in and near the view, and
// keep the rows' places, the keys, find and assistive technology over the whole list.
#include "core/cp1251.h"
#include "tests/viewer/viewerfixture.h"
#include "ui/app.h"
#include "ui/designsize.h"
#include "viewer/find/findbar.h"
#include "viewer/viewer.h"

#include <QAccessible>
#include <QLineEdit>
#include <QScrollBar>

using namespace qorlith;
using namespace qorlith::test;
using namespace viewertest;

namespace {

constexpr int kSections = 3000;
constexpr int kItems = 2000;
const int kFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic | Qt::TextExpandTabs;

// Item j of the long section: a header every 25, a one-word picture caption every 7, else a
// text, some long enough to wrap.
DocumentItem longItem(int j) {
    const QByteArray n = QByteArray::number(j);
    if (j % 25 == 0)
        return {ikHeader, "Header " + n, 0};
    if (j % 7 == 0)
        return {ikPicture, "Picture" + n, 0};
    return {ikText, (j % 3 == 0 ? QByteArray("many words ").repeated(30) : "text ") + n, 0};
}

QList<Section> longSection() {
    QList<DocumentItem> items;
    for (int j = 0; j < kItems; ++j)
        items.append(longItem(j));
    return {{"Long", items}};
}

QList<Section> manySections() {
    QList<Section> out;
    for (const QByteArray& t : titles(kSections))
        out.append({t, {}});
    return out;
}

QFont arial(int points, bool bold = false) {
    QFont font = pageFont();
    font.setFamily(QStringLiteral("Arial"));
    font.setPointSize(points);
    font.setBold(bold);
    return font;
}

// Where each label of the long section lies in the content, measured here: headers and texts
// wrapped within the width less the margins, a one-word caption as wide as its word, 5 pixels
// between labels.
QList<QRect> expectedRows(int cw) {
    QList<QRect> out;
    int y = 0;
    for (int j = 0; j < kItems; ++j) {
        const DocumentItem item = longItem(j);
        const QString text = QString::fromLatin1(item.caption);
        QRect r;
        if (item.kind == ikPicture) {
            const QSize s =
                QFontMetrics(arial(8)).boundingRect(QRect(0, 0, 1, 0), kFlags, text).size();
            r = QRect(QPoint(0, y), s.grownBy(QMargins(5, 5, 5, 5)));
            r.moveRight(cw - 10 - 1);
        } else {
            const QFont font = item.kind == ikHeader ? arial(14, true) : arial(10);
            const int h =
                QFontMetrics(font)
                    .boundingRect(QRect(0, 0, cw - 20, 0), kFlags | Qt::TextWordWrap, text)
                    .height();
            r = QRect(10, y, cw - 20, h);
        }
        out.append(r);
        y = r.bottom() + 1 + 5;
    }
    return out;
}

int rowOf(const TextLabel* label) {
    return label->hint.mid(label->hint.indexOf(u':') + 1).toInt();
}

} // namespace

class TestViewerRows : public ViewerTest {
    Q_OBJECT

    void show(const QList<Section>& sections, QSize size = {800, 600}) {
        fillModel(sections, {makeJpeg(4, 4)});
        main = StartViewer({});
        main->resize(size);
        main->BuildContents();
        main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(main.get()));
        settle();
    }
    TfrmPage* openLong() {
        frmArticles->openSection(0);
        settle();
        return qobject_cast<TfrmPage*>(main->frontPage());
    }
    QScrollBar* bar(PageWindow* page) const { return page->client()->verticalScrollBar(); }
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* target = QApplication::focusWidget();
        QVERIFY(target);
        QTest::keyClick(target, Qt::Key(key), modifiers);
        settle();
    }

    // The contents rows made lie where the formula puts them, in row order, each label on its
    // row picture; they cover the view and go little beyond it.
    void verifyContentsRows() {
        const QList<QWidget*> controls = frmArticles->client()->controls();
        const int scroll = bar(frmArticles)->value();
        const int view = frmArticles->client()->viewport()->height();
        const int left = roundHalfEven(frmArticles->width() / 2.0 - 481 / 2.0);
        QCOMPARE(controls.value(0), frmArticles->Image1);
        QCOMPARE(controls.value(1), frmArticles->imgBack);
        QVERIFY(controls.size() > 2 && controls.size() % 2 == 0);
        QVERIFY2(controls.size() - 2 <= 2 * (2 * view / 36 + 4), "more rows made than shown");
        int previous = -1;
        for (qsizetype c = 2; c < controls.size(); c += 2) {
            auto* row = qobject_cast<ImageControl*>(controls[c]);
            auto* label = qobject_cast<TextLabel*>(controls[c + 1]);
            QVERIFY(row && label);
            const int i = label->index;
            QVERIFY(i > previous);
            previous = i;
            QCOMPARE(row->geometry(), QRect(left, 10 + 36 * i - scroll, 481, 24));
            QCOMPARE(label->geometry() - label->contentsMargins(), row->geometry());
            QCOMPARE(label->text(), QStringLiteral("Section %1").arg(i));
        }
        // Every row in view is made.
        for (int i = qMax(0, (scroll - 10) / 36); 10 + 36 * i - scroll < view; ++i)
            QVERIFY2(frmArticles->sectionLabel(i) || i >= kSections,
                     qPrintable(QString::number(i)));
    }

    void verifySectionRows(TfrmPage* page) {
        const int cw = page->client()->viewport()->width();
        const QList<QRect> expected = expectedRows(cw);
        const int scroll = bar(page)->value();
        const QList<TextLabel*> labels = labelsOf(page);
        QVERIFY(!labels.isEmpty());
        QVERIFY2(labels.size() < 200, "more labels made than shown");
        int previous = -1;
        for (TextLabel* label : labels) {
            const int j = rowOf(label);
            QVERIFY(j > previous);
            previous = j;
            QCOMPARE(label->geometry(), expected[j].translated(0, -scroll));
        }
        QCOMPARE(bar(page)->maximum(),
                 expected.last().bottom() + 1 - page->client()->viewport()->height());
    }

private slots:
    void contentsEnds_data() {
        QTest::addColumn<QString>("where");
        QTest::newRow("first rows") << "top";
        QTest::newRow("scrolled to the end") << "end";
        QTest::newRow("the middle") << "middle";
        QTest::newRow("the end, then resized") << "resized";
    }
    void contentsEnds() {
        QFETCH(QString, where);
        show(manySections(), {1024, 600});
        QScrollBar* b = bar(frmArticles);
        // The range covers every row: the last label with its focus mark's margin at the bottom.
        QCOMPARE(b->maximum(),
                 10 + 36 * (kSections - 1) + 24 + 4 - frmArticles->client()->viewport()->height());
        if (where == "end" || where == "resized")
            b->setValue(b->maximum());
        else if (where == "middle")
            b->setValue(36 * 1500 + 7);
        settle();
        if (where == "resized") { // re-centred, lower: the view keeps its place
            const int scrolled = b->value();
            main->resize(1226, 500);
            settle();
            QCOMPARE(b->value(), scrolled);
        }
        verifyContentsRows();
        if (where == "end")
            QVERIFY(frmArticles->sectionLabel(kSections - 1));
        if (where != "top")
            QVERIFY(!frmArticles->sectionLabel(0));
    }

    void sectionEnds_data() {
        QTest::addColumn<QString>("where");
        QTest::newRow("first rows") << "top";
        QTest::newRow("scrolled to the end") << "end";
        QTest::newRow("the end, then narrower") << "narrower";
        QTest::newRow("the end, then wider") << "wider";
    }
    void sectionEnds() {
        QFETCH(QString, where);
        show(longSection(), {900, 600});
        TfrmPage* page = openLong();
        QVERIFY(page);
        QCOMPARE(page->rows(), kItems);
        if (where != "top")
            bar(page)->setValue(bar(page)->maximum());
        settle();
        if (where == "narrower" || where == "wider") {
            // Rewrapped and restacked; the view keeps its place, within the new range.
            const int scrolled = bar(page)->value();
            main->resize(where == "narrower" ? 500 : 1300, 600);
            settle();
            QCOMPARE(bar(page)->value(), qMin(scrolled, bar(page)->maximum()));
        }
        verifySectionRows(page);
        if (where == "top") {
            QCOMPARE(labelsOf(page).first()->y(), 0);
        } else if (where == "end") {
            QCOMPARE(rowOf(labelsOf(page).last()), kItems - 1);
            QVERIFY(labelsOf(page).last()->geometry().bottom() <=
                    page->client()->viewport()->height());
        }
    }

    // The keys move across rows not made at first: End shows the last rows, Home the first ones,
    // Shift+Tab from the first row or caption reaches the last one far below, Tab goes round.
    void keys_data() {
        QTest::addColumn<bool>("contents");
        QTest::newRow("contents") << true;
        QTest::newRow("section") << false;
    }
    void keys() {
        QFETCH(bool, contents);
        show(contents ? manySections() : longSection());
        PageWindow* page = contents ? static_cast<PageWindow*>(frmArticles) : openLong();
        page->client()->setFocus(Qt::MouseFocusReason);
        const auto lastRow = [&] {
            const QList<TextLabel*> labels = labelsOf(page);
            return contents ? labels.last()->index : rowOf(labels.last());
        };
        const auto firstRow = [&] {
            const QList<TextLabel*> labels = labelsOf(page);
            return contents ? labels.first()->index : rowOf(labels.first());
        };
        const int last = contents ? kSections - 1 : kItems - 1;
        press(Qt::Key_End);
        QCOMPARE(bar(page)->value(), bar(page)->maximum());
        QCOMPARE(lastRow(), last);
        press(Qt::Key_Home);
        QCOMPARE(bar(page)->value(), 0);
        QCOMPARE(firstRow(), 0);
        for (int i = 0; i < 30; ++i)
            press(Qt::Key_PageDown);
        QVERIFY(firstRow() > 100);
        press(Qt::Key_Home);
        if (contents) {
            verifyContentsRows();
        } else {
            verifySectionRows(static_cast<TfrmPage*>(page));
        }
        // Tab goes to the first row taking focus; Shift+Tab from it to the last, far below.
        press(Qt::Key_Tab);
        auto* first = qobject_cast<TextLabel*>(QApplication::focusWidget());
        QVERIFY(first);
        QCOMPARE(contents ? first->index : rowOf(first), contents ? 0 : 7);
        press(Qt::Key_Backtab, Qt::ShiftModifier);
        auto* far = qobject_cast<TextLabel*>(QApplication::focusWidget());
        QVERIFY(far);
        const int lastFocusable = contents ? last : (kItems - 1) / 7 * 7;
        QCOMPARE(contents ? far->index : rowOf(far), lastFocusable);
        QVERIFY(page->client()->viewport()->rect().contains(far->geometry()));
        press(Qt::Key_Up); // the focused row stays made while the view moves
        press(Qt::Key_Home);
        QCOMPARE(QApplication::focusWidget(), far);
        press(Qt::Key_Tab);
        auto* round = qobject_cast<TextLabel*>(QApplication::focusWidget());
        QVERIFY(round);
        QCOMPARE(contents ? round->index : rowOf(round), contents ? 0 : 7);
        QVERIFY(page->client()->viewport()->rect().contains(round->geometry()));
    }

    // A match in a far row is scrolled into view and marked; the mark stays with the row when it
    // is made again after the view has left it.
    void findFarRow_data() {
        QTest::addColumn<bool>("contents");
        QTest::newRow("a far contents row") << true;
        QTest::newRow("a far item") << false;
    }
    void findFarRow() {
        QFETCH(bool, contents);
        QList<Section> sections = contents ? manySections() : longSection();
        if (contents)
            sections.last().title = "Section Zebra";
        else
            sections[0].items.last().caption = "Text with a zebra";
        show(sections);
        if (!contents)
            openLong();
        main->mnuViewFind->trigger();
        main->findBar->edtFind->setText(QStringLiteral("zebra"));
        settle();
        PageWindow* page = static_cast<PageWindow*>(main->frontPage());
        QCOMPARE(page == frmArticles, contents);
        TextLabel* label = main->findBar->markedLabel();
        QVERIFY(label);
        QCOMPARE(contents ? label->index : rowOf(label), contents ? kSections - 1 : kItems - 1);
        QCOMPARE(label->shownLines().mid(label->markOffset(), label->markLength()),
                 contents ? QStringLiteral("Zebra") : QStringLiteral("zebra"));
        const QRect shown = label->markRect().translated(label->pos());
        QVERIFY(page->client()->viewport()->rect().contains(shown));
        bar(page)->setValue(0);
        settle();
        QVERIFY(!main->findBar->markedLabel());
        bar(page)->setValue(bar(page)->maximum());
        settle();
        const QList<TextLabel*> labels = labelsOf(page);
        TextLabel* again = labels.last();
        QCOMPARE(again->markLength(), 5);
        for (TextLabel* other : labels)
            QCOMPARE(other->markLength(), other == again ? 5 : 0);
        // Closing the bar takes the mark off the row, made or not.
        main->findBar->closeBar();
        QCOMPARE(again->markLength(), 0);
        bar(page)->setValue(0);
        settle();
        bar(page)->setValue(bar(page)->maximum());
        settle();
        QCOMPARE(labelsOf(page).last()->markLength(), 0);
    }

    // The wheel turned over a row, which leaves it to the page, scrolls the page; the row it was
    // turned over is dropped once it has left the view, and the rows made lie where the layout
    // puts them.
    void wheelOverRows_data() {
        QTest::addColumn<bool>("contents");
        QTest::newRow("contents rows") << true;
        QTest::newRow("section labels") << false;
    }
    void wheelOverRows() {
        QFETCH(bool, contents);
        show(contents ? manySections() : longSection());
        PageWindow* page = contents ? static_cast<PageWindow*>(frmArticles) : openLong();
        QWidget* view = page->client()->viewport();
        const QPoint at(view->width() / 2, 20);
        QPointer<TextLabel> first = qobject_cast<TextLabel*>(view->childAt(at));
        QVERIFY(first);
        for (int notch = 0; notch < 60; ++notch) {
            // Where the toolkit takes it after the row, which leaves the wheel to the page.
            QWheelEvent wheel(QPointF(at), view->mapToGlobal(QPointF(at)), {}, {0, -120},
                              Qt::NoButton, {}, Qt::NoScrollPhase, false);
            if (QWidget* under = view->childAt(at))
                QApplication::sendEvent(under, &wheel);
            sendWheel(view, QPointF(at), -120);
            settle();
        }
        QVERIFY2(bar(page)->value() > view->height(),
                 qPrintable(QString::number(bar(page)->value())));
        QVERIFY(first.isNull());
        if (contents)
            verifyContentsRows();
        else
            verifySectionRows(static_cast<TfrmPage*>(page));
    }

    // Assistive technology reaches every row, made or not, in its place.
    void accessibleRows_data() {
        QTest::addColumn<bool>("contents");
        QTest::newRow("contents list") << true;
        QTest::newRow("section page") << false;
    }
    void accessibleRows() {
        QFETCH(bool, contents);
        show(contents ? manySections() : longSection());
        PageWindow* page = contents ? static_cast<PageWindow*>(frmArticles) : openLong();
        QAccessibleInterface* list =
            QAccessible::queryAccessibleInterface(page->client()->viewport());
        QVERIFY(list);
        QCOMPARE(list->role(), contents ? QAccessible::List : QAccessible::Client);
        const int count = contents ? kSections : kItems;
        QCOMPARE(list->childCount(), count);
        for (int i : {0, 1, count / 2, count - 2, count - 1}) {
            QAccessibleInterface* row = list->child(i);
            QVERIFY(row);
            auto* label = qobject_cast<TextLabel*>(row->object());
            QVERIFY(label);
            QCOMPARE(label->parentWidget(), page->client()->viewport());
            QCOMPARE(list->indexOfChild(row), i);
            QCOMPARE(row->parent()->object(), list->object());
            if (contents) {
                QCOMPARE(row->role(), QAccessible::ListItem);
                QCOMPARE(row->text(QAccessible::Name), QStringLiteral("Section %1").arg(i));
            } else {
                const DocumentItem item = longItem(i);
                QCOMPARE(row->role(), item.kind == ikHeader    ? QAccessible::Heading
                                      : item.kind == ikPicture ? QAccessible::Link
                                                               : QAccessible::StaticText);
                QCOMPARE(row->text(QAccessible::Name), QString::fromLatin1(item.caption));
            }
        }
        QVERIFY(!list->child(count));
        // Rows made for assistive technology do not move the view, and few stay made.
        QCOMPARE(bar(page)->value(), 0);
        for (int i = 0; i < count; i += 10)
            QVERIFY(list->child(i));
        QVERIFY(labelsOf(page).size() < 250);
    }
};

int main(int argc, char** argv) {
    Application app(argc, argv, QStringLiteral("ЦРХ"));
    TestViewerRows test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_viewer_rows.moc"
