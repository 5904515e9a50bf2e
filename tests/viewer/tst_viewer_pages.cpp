// The contents page, the section pages and the picture windows.
#include "core/cp1251.h"
#include "tests/viewer/viewerfixture.h"
#include "ui/app.h"
#include "ui/doctext.h"
#include "ui/uifont.h"
#include "viewer/viewer.h"

#include <QScrollBar>

using namespace qorlith;
using namespace qorlith::test;
using namespace viewertest;

namespace {

// Makes sections without items, for tests that need only titles. The names are document bytes,
// which the pages turn into text with docToUi.
QList<Section> sectionsTitled(const QList<QByteArray>& names) {
    QList<Section> out;
    for (const QByteArray& n : names)
        out.append({n, {}});
    return out;
}

// Expected sizes match only if measured with the flags that the labels draw with;
// TextShowMnemonic, for one, leaves the "&" marks out of the width.
const int kFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic | Qt::TextExpandTabs;

// The size of `lines` drawn unwrapped in `font`.
QSize textSize(const QFont& font, const QString& lines) {
    // The rectangle is 1 pixel wide, but without TextWordWrap that breaks nothing: only line
    // breaks in `lines` start a new line.
    return QFontMetrics(font).boundingRect(QRect(0, 0, 1, 0), kFlags, lines).size();
}
// The height of `text` wrapped within `width`.
int wrappedHeight(const QFont& font, const QString& text, int width) {
    // A height of 0 does not cut the result, since boundingRect may grow past the rectangle it is
    // given.
    return QFontMetrics(font)
        .boundingRect(QRect(0, 0, width, 0), kFlags | Qt::TextWordWrap, text)
        .height();
}

// Numbered words with single blanks between them: 3 gives "word0 word1 word2", and 0 gives an
// empty string.
QString longText(int words) {
    QStringList out;
    for (int i = 0; i < words; ++i)
        out.append(QStringLiteral("word%1").arg(i));
    return out.join(u' ');
}

// Depends on a tab and its page having the same index. The result is null when there is no current
// tab, as value(-1) yields null, or when the page in front is not a TfrmPage.
TfrmPage* currentPage() {
    return qobject_cast<TfrmPage*>(frmMain->Pages.value(frmMain->TabControl->currentIndex()));
}

// The viewport leaves out a visible vertical scroll bar, so expected widths have to start from
// here and not from the page's own width.
int clientWidth(PageWindow* page) {
    return page->client()->viewport()->width();
}

// Labels follow each other with gaps of exactly 5 pixels from `firstTop` on.
void verifyStacked(const QList<TextLabel*>& labels, int firstTop) {
    // With a first top of 0 and a label 20 high, the next one must start at 25. On a scrolled page
    // `firstTop` is negative. A failed QCOMPARE returns only from this helper: the test is marked
    // as failed, but its remaining lines still run.
    int y = firstTop;
    for (TextLabel* l : labels) {
        QCOMPARE(l->y(), y);
        y += l->height() + 5;
    }
}

} // namespace

// The tests write the sections and pictures straight into the global model through show(), so no
// document file is read. They then click rows of the contents page to open section pages, and
// captions to open picture windows, and compare the resulting geometry and text.
class TestViewerPages : public ViewerTest {
    Q_OBJECT

    // Shows the model in a fresh main window of the given outer size.
    void show(const QList<Section>& sections, const QList<QByteArray>& pictures = {},
              QSize size = {800, 600}) {
        // StartViewer gets no file here, so nothing is loaded and BuildContents has to be called
        // by hand once the model is filled. The window has its final size by then, and settle()
        // lets pending layout finish before anything is measured.
        fillModel(sections, pictures);
        main = StartViewer({});
        main->resize(size);
        main->BuildContents();
        settle();
    }
    // A test that opens another section first calls TabControlChange(0), to have the contents page
    // and its rows in front again.
    TfrmPage* openSection(int i) {
        click(labelsOf(frmArticles).at(i));
        settle();
        return currentPage();
    }

private slots:
    void rowGeometry_data() {
        QTest::addColumn<int>("outerWidth");
        QTest::addColumn<int>("left");
        // A row is 481 wide and centred: (1024 - 481) / 2 = 271.5 gives 272, while 1026 gives
        // 272.5 and also 272. Together the two rows tell rounding to even from always rounding up
        // or down.
        QTest::newRow("1024: 271.5 to even") << 1024 << 272;
        QTest::newRow("1026: 272.5 to even") << 1026 << 272;
        QTest::newRow("1025: exact") << 1025 << 272;
        QTest::newRow("700: 109.5 to even") << 700 << 110;
        // (400 - 481) / 2 = -40.5 gives -40: a row wider than the page keeps its size and sticks
        // out on both sides instead of stopping at 0.
        QTest::newRow("narrower than a row") << 400 << -40;
    }
    void rowGeometry() {
        QFETCH(int, outerWidth);
        QFETCH(int, left);
        show(sectionsTitled({"A", "", "C & D", "<img src=/dev/zero>"}), {}, {outerWidth, 600});
        QCOMPARE(frmArticles->width(), outerWidth);
        const QList<QWidget*> controls = frmArticles->client()->controls();
        // Two fixed images come first, then an image and a label for each row, so row i has
        // controls 2 + 2i and 3 + 2i. Row 1, for example, is controls 4 and 5.
        QCOMPARE(controls.size(), 2 + 2 * 4);
        QCOMPARE(controls[0], frmArticles->Image1);
        QVERIFY(frmArticles->Image1->isHidden());
        QCOMPARE(frmArticles->Image1->size(), QSize(481, 24));
        QCOMPARE(controls[1], frmArticles->imgBack);
        QCOMPARE(frmArticles->imgBack->geometry(), frmArticles->client()->viewport()->rect());
        // The step is 36: the row's height of 24 and a gap of 12, starting at 10. The empty title
        // takes up a full row like the others.
        const QList<int> tops{10, 46, 82, 118};
        for (int i = 0; i < 4; ++i) {
            auto* row = qobject_cast<ImageControl*>(controls[2 + 2 * i]);
            auto* label = qobject_cast<TextLabel*>(controls[3 + 2 * i]);
            QVERIFY(row && label);
            QCOMPARE(row->geometry(), QRect(left, tops[i], 481, 24));
            // The row's text lies on the row, with the margin for the focus mark around it.
            QCOMPARE(label->geometry() - label->contentsMargins(), row->geometry());
            QCOMPARE(label->contentsMargins(), QMargins(4, 4, 4, 4));
            QCOMPARE(label->text(), docToUi(SectionTitles[i]));
            QCOMPARE(label->index, i);
            QCOMPARE(label->fontColor(), QColor(0, 0, 255));
            QCOMPARE(label->cursor().shape(), Qt::PointingHandCursor);
        }
        // Resizing re-centres the rows; their tops stay.
        main->resize(outerWidth + 200, 500);
        settle();
        // 200 more pixels of width move the centre by 100. As 100 is even, halves still round the
        // same way: 271.5 becomes 371.5, which gives 372, exactly 272 + 100.
        QCOMPARE(controls[2]->geometry(), QRect(left + 100, 10, 481, 24));
        QCOMPARE(frmArticles->imgBack->geometry(), frmArticles->client()->viewport()->rect());
    }

    void sectionOpenedOnce() {
        show(sectionsTitled({"First", "Second", "Third"}));
        TfrmPage* second = openSection(1);
        QVERIFY(second);
        QCOMPARE(second->SectionIndex, 1);
        QCOMPARE(main->Pages, (QList<QMdiSubWindow*>{frmArticles, second}));
        main->TabControlChange(0);
        // Clicking the row again must bring back the page already open; a second page for the same
        // section would make Pages grow to 3.
        QCOMPARE(openSection(1), second);
        QCOMPARE(main->Pages.size(), 2);
        QCOMPARE(tabTitles(),
                 (QStringList{QStringLiteral("Оглавление"), QStringLiteral("Second")}));
        QCOMPARE(main->TabControl->currentIndex(), 1);
        QCOMPARE(main->mdiClient->activeSubWindow(), second);
        QCOMPARE(second->geometry(), main->mdiClient->viewport()->rect());
        main->TabControlChange(0);
        QCOMPARE(openSection(0)->SectionIndex, 0);
        QCOMPARE(main->Pages.size(), 3);
    }

    void tabTitle_data() {
        QTest::addColumn<QByteArray>("title");
        QTest::addColumn<QString>("tab");
        QTest::newRow("10 characters") << QByteArray("0123456789") << "0123456789";
        // Ten characters are the limit: a longer title is cut after the tenth and gets three dots,
        // so the tab text can be longer than the title it shortens.
        QTest::newRow("11 characters") << QByteArray("0123456789A") << "0123456789...";
        QTest::newRow("11 Cyrillic") << toCp1251(QStringLiteral("Приключения")) << "Приключени...";
        QTest::newRow("empty") << QByteArray() << "";
        QTest::newRow("markup") << QByteArray("<img src=/dev/zero>") << "<img src=/...";
    }
    void tabTitle() {
        QFETCH(QByteArray, title);
        show({{title, {}}});
        TfrmPage* page = openSection(0);
        QTEST(tabTitles().value(1), "tab");
        // Only the tab is shortened; the page's own title keeps the whole text.
        QCOMPARE(page->windowTitle(), docToUi(title));
    }

    void itemLabels() {
        // The section under test is the second one, so that its index differs from 0. The picture
        // references run against the order of the captions: "Wide" uses picture 1 (80x20) and
        // "Tall" picture 0 (30x60), so taking the pictures in caption order would show.
        show({{"S0", {}},
              {"S1",
               {{ikHeader, "Header", 0},
                {ikText, "Text", 0},
                {0, "kind zero", 0},
                {ikPicture, "Wide", 1},
                {4, "kind four", 0},
                {ikPicture, "Tall", 0},
                {-1, "negative", 0}}}},
             {makeJpeg(30, 60, Qt::blue), makeJpeg(80, 20, Qt::green)});
        TfrmPage* page = openSection(1);
        const QList<TextLabel*> labels = labelsOf(page);
        // Seven items give four labels: the kinds 0, 4 and -1 are passed over without an error.
        QCOMPARE(labels.size(), 4);
        QStringList texts, hints;
        QList<int> kinds;
        for (TextLabel* l : labels) {
            texts.append(l->text());
            hints.append(l->hint);
            kinds.append(l->kind);
        }
        QCOMPARE(texts, (QStringList{"Header", "Text", "Wide", "Tall"}));
        // A hint is the section's index and the item's index in the document. Items without a
        // label still count, so "Wide" is 1:3 although it is the third label.
        QCOMPARE(hints, (QStringList{"1:0", "1:1", "1:3", "1:5"}));
        QCOMPARE(kinds, (QList<int>{1, 2, 3, 3}));

        const QFont header = labels[0]->font();
        QCOMPARE(header.family(), QStringLiteral("Arial"));
        QCOMPARE(header.pointSize(), 14);
        QVERIFY(header.bold());
        QCOMPARE(labels[1]->font().pointSize(), 10);
        QVERIFY(!labels[1]->font().bold());
        QCOMPARE(labels[2]->font().pointSize(), 8);
        QCOMPARE(labels[2]->fontColor(), QColor(0, 0, 255)); // the default palette's link colour
        QCOMPARE(labels[2]->foregroundRole(), QPalette::Link);
        QCOMPARE(labels[2]->cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(labels[0]->cursor().shape(), Qt::ArrowCursor);

        // Each picture caption opens its own item's picture, once per click.
        click(labels[2]);
        click(labels[3]);
        click(labels[3]);
        // A double-click is one click: the toolkit delivers press, release, press, double-click,
        // release.
        const QPointF inside = labels[2]->contentsRect().topLeft() + QPointF(2, 2);
        for (QEvent::Type type :
             {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonPress,
              QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
            // The last but one argument is the state of the buttons after the event, so a release
            // must report none held.
            QMouseEvent event(type, inside, labels[2]->mapToGlobal(inside), Qt::LeftButton,
                              type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                              {});
            QApplication::sendEvent(labels[2], &event);
        }
        const QList<TfrmPictureView*> windows = shownPictureWindows();
        // "Wide" opens once for the click and once for the double-click, "Tall" once for each of
        // its two clicks.
        QCOMPARE(windows.size(), 4);
        // Grouped by title, so the check does not depend on the order in which the windows are
        // listed.
        QMap<QString, QList<QSize>> opened;
        for (TfrmPictureView* w : windows)
            opened[w->windowTitle()].append(w->Image1->picture().size());
        QCOMPARE(opened.value("Wide"), (QList<QSize>{QSize(80, 20), QSize(80, 20)}));
        QCOMPARE(opened.value("Tall"), (QList<QSize>{QSize(30, 60), QSize(30, 60)}));
        // Clicks on headers and texts open nothing.
        click(labels[0]);
        click(labels[1]);
        QCOMPARE(shownPictureWindows().size(), 4);
    }

    // The pages' "MS Sans Serif" falls back to the font the designer uses, not to a wider one.
    void pagesUseTheSharedFont() {
        show(sectionsTitled({"A"}));
        QWidget* row = labelsOf(frmArticles).first();
        QWidget* page = openSection(0)->client()->viewport();
        for (QWidget* w : {row, page}) {
            QCOMPARE(w->font().families(), uiFont().families());
            QCOMPARE(w->font().pointSize(), 8);
            // QFontInfo reports the font really picked, not the one asked for, so this line needs
            // Liberation Sans installed on the machine.
            QCOMPARE(QFontInfo(w->font()).family(), QStringLiteral("Liberation Sans"));
        }
    }

    void stackingAndResize() {
        const QString text = longText(60) + QStringLiteral("\r\nlast line");
        show({{"S",
               {{ikHeader, longText(25).toLatin1(), 0},
                {ikText, text.toLatin1(), 0},
                {ikPicture, "a bb cccccccccc", 0},
                {ikText, "", 0}}}},
             {makeJpeg(4, 4)}, {900, 700});
        TfrmPage* page = openSection(0);
        const QList<TextLabel*> labels = labelsOf(page);
        TextLabel* picture = labels[2];
        // Taken before any resize, as the caption must keep this size at every width below.
        const QSize pictureSize = picture->size();

        // The width first shrinks and then grows past the start, so the texts have to wrap anew in
        // both directions.
        for (int width : {900, 420, 1200}) {
            main->resize(width, 700);
            settle();
            // Read again after each resize, because a scroll bar may come or go with the height of
            // the wrapped text.
            const int cw = clientWidth(page);
            verifyStacked(labels, 0);
            for (TextLabel* l : {labels[0], labels[1], labels[3]}) {
                QCOMPARE(l->x(), 10);
                // A margin of 10 on each side, also for the last label, whose text is empty.
                QCOMPARE(l->width(), cw - 20);
                QCOMPARE(l->height(), wrappedHeight(l->font(), l->text(), cw - 20));
            }
            QCOMPARE(labels[0]->alignment(), Qt::AlignHCenter);
            QCOMPARE(labels[1]->alignment(), Qt::AlignLeft);
            // The picture caption keeps the lines it got when created and the right margin.
            QCOMPARE(picture->size(), pictureSize);
            QCOMPARE(picture->x() + picture->width(), cw - 10);
        }
        // The text holds its line break as a line of its own.
        QVERIFY(labels[1]->height() >
                wrappedHeight(labels[1]->font(), longText(60), clientWidth(page) - 20));
    }

    // A picture caption wraps within one blank's width, widened to its longest word; neighbouring
    // words that fit share a line. "&" underlines and is not drawn, "&&" draws one "&".
    void pictureCaptionLines_data() {
        QTest::addColumn<QByteArray>("caption");
        QTest::addColumn<QString>("lines");
        // The longest word sets the width, and "a bb" fits within it, so these two words stay on
        // one line.
        QTest::newRow("short words share a line")
            << QByteArray("a bb cccccccccc") << "a bb\ncccccccccc";
        QTest::newRow("one word") << QByteArray("single") << "single";
        QTest::newRow("mnemonics") << QByteArray("&x && yyyyyyyy") << "x &\nyyyyyyyy";
        QTest::newRow("markup is text")
            << QByteArray("<img src=/dev/zero>") << "<img\nsrc=/dev/zero>";
        // Without any word the width of one blank remains, so the label is still a blank wide and
        // one line high.
        QTest::newRow("empty") << QByteArray() << " ";
    }
    void pictureCaptionLines() {
        QFETCH(QByteArray, caption);
        QFETCH(QString, lines);
        show({{"S", {{ikPicture, caption, 0}}}}, {makeJpeg(4, 4)});
        TextLabel* label = labelsOf(openSection(0)).first();
        QCOMPARE(label->text(), docToUi(caption));
        // Only the area inside the margins is compared; the 5 pixels on each side come on top of
        // the text's size.
        QCOMPARE(label->contentsRect().size(), textSize(label->font(), lines));
        QCOMPARE(label->contentsMargins(), QMargins(5, 5, 5, 5)); // the focus mark's room
        click(label);
        if (!caption.isEmpty()) {
            QCOMPARE(shownPictureWindows().size(), 1);
            QCOMPARE(shownPictureWindows().first()->windowTitle(), docToUi(caption));
        }
    }

    void scrolledPageKeepsItsView() {
        QList<DocumentItem> items;
        for (int i = 0; i < 60; ++i)
            items.append({ikText, "line " + QByteArray::number(i), 0});
        show({{"S", items}}, {}, {700, 400});
        TfrmPage* page = openSection(0);
        ScrollClient* client = page->client();
        QVERIFY(client->verticalScrollBar()->isVisible());
        // Page and viewport differ by exactly the scroll bar, so no frame takes up any width.
        QCOMPARE(clientWidth(page), page->width() - client->verticalScrollBar()->width());
        const QList<TextLabel*> labels = labelsOf(page);
        QCOMPARE(labels.first()->width(), clientWidth(page) - 20);

        // The wheel scrolls, moving every label.
        QWheelEvent wheel(QPointF(50, 50), client->viewport()->mapToGlobal(QPointF(50, 50)), {},
                          {0, -120}, Qt::NoButton, {}, Qt::NoScrollPhase, false);
        // A delta of -120 is one notch of a common wheel, turned towards the user, which scrolls
        // down.
        QApplication::sendEvent(client->viewport(), &wheel);
        const int scrolled = client->verticalScrollBar()->value();
        QVERIFY(scrolled > 0);
        // Scrolling moves the labels themselves, so the first one lies above the viewport by the
        // distance scrolled.
        QCOMPARE(labels.first()->y(), -scrolled);

        main->resize(600, 450);
        settle();
        // The layout after a resize has to start from the scrolled position; starting from 0 would
        // make the view jump.
        QCOMPARE(client->verticalScrollBar()->value(), scrolled);
        verifyStacked(labels, -scrolled);
        QCOMPARE(labels.first()->width(), clientWidth(page) - 20);
    }

    void cornerPress_data() {
        QTest::addColumn<bool>("scrolled");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("fromBottom"); // client height minus y
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<int>("opened");
        QTest::newRow("49, 49") << true << 49 << 49 << Qt::LeftButton << 1;
        QTest::newRow("right button") << true << 49 << 49 << Qt::RightButton << 1;
        // One pixel from the bottom is the last line of the viewport, so this is the outermost
        // point of the corner.
        QTest::newRow("corner pixel") << true << 0 << 1 << Qt::MiddleButton << 1;
        // The area that reacts is 50 by 50 pixels: 49 is the last value inside, and 50 is outside,
        // both here and in the next row.
        QTest::newRow("x 50") << true << 50 << 49 << Qt::LeftButton << 0;
        QTest::newRow("y 50 from bottom") << true << 49 << 50 << Qt::LeftButton << 0;
        // The same spot opens nothing while the page is at the top, so the area belongs to the end
        // of the scrolled contents and not to the window's corner.
        QTest::newRow("on the background") << false << 49 << 49 << Qt::LeftButton << 0;
    }
    void cornerPress() {
        QFETCH(bool, scrolled);
        QFETCH(int, x);
        QFETCH(int, fromBottom);
        QFETCH(Qt::MouseButton, button);
        QFETCH(int, opened);
        QList<Section> many;
        for (const QByteArray& t : titles(40))
            many.append({t, {}});
        show(many, {}, {1000, 500});
        ScrollClient* client = frmArticles->client();
        // Makes sure that the two scroll positions lie further apart than the 50 pixel area;
        // otherwise the unscrolled row would prove nothing.
        QVERIFY(client->verticalScrollBar()->maximum() > 100);
        if (scrolled)
            client->verticalScrollBar()->setValue(client->verticalScrollBar()->maximum());
        const QPoint at(x, client->viewport()->height() - fromBottom);
        pressAt(client->viewport(), at, button);
        pressAt(client->viewport(), at, button);
        const QList<TfrmPictureView*> windows = shownPictureWindows();
        // Each press opens a window of its own, so two presses give two windows, or none outside
        // the area.
        QCOMPARE(windows.size(), 2 * opened);
        for (TfrmPictureView* w : windows) {
            QCOMPARE(w->windowTitle(), QStringLiteral("Медвед"));
            QCOMPARE(w->Image1->picture().size(), QSize(381, 409));
        }
    }

    void pictureWindow_data() {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("client");
        QTest::addColumn<QRect>("shown");
        // The smaller ratio decides: 300/200 = 1.5 against 400/100 = 4, so the picture becomes
        // 300x150 and starts at (400 - 150) / 2 = 125.
        QTest::newRow("wide in tall")
            << QSize(200, 100) << QSize(300, 400) << QRect(0, 125, 300, 150);
        QTest::newRow("tall in wide")
            << QSize(100, 200) << QSize(400, 300) << QRect(125, 0, 150, 300);
        // Small pictures are enlarged, here 20 times to 200x200. The free width of 101 leaves 50.5
        // on each side, and the left edge goes to 50.
        QTest::newRow("small enlarged")
            << QSize(10, 10) << QSize(301, 200) << QRect(50, 0, 200, 200);
        // A wide picture can still be bound by the height: 200/200 = 1 is less than 500/300, so it
        // keeps its size with 100 free on each side.
        QTest::newRow("wide, height bound")
            << QSize(300, 200) << QSize(500, 200) << QRect(100, 0, 300, 200);
    }
    void pictureWindow() {
        QFETCH(QSize, picture);
        show({});
        TfrmPictureView* w = OpenPictureWindow(
            Picture::fromJpeg(makeJpeg(picture.width(), picture.height())), QStringLiteral("Кот"));
        QVERIFY(w->isVisible());
        QVERIFY(w->isWindow());
        // The window has no parent widget, so Qt would not delete it with the main window; the
        // list PictureWindows is what ties it to `main`.
        QCOMPARE(w->parentWidget(), nullptr);
        QCOMPARE(w->size(), QSize(538, 408));
        QCOMPARE(w->windowTitle(), QStringLiteral("Кот"));
        QVERIFY(!w->windowIcon().isNull());
        QVERIFY(w->windowIcon().cacheKey() != main->windowIcon().cacheKey());

        QFETCH(QSize, client);
        w->resize(client);
        settle();
        QCOMPARE(w->Image1->geometry(), w->rect());
        QTEST(w->Image1->pictureRect(), "shown");

        // Closing only hides the window; the main window keeps it until it goes itself.
        QPointer<TfrmPictureView> kept(w);
        // Unlike a page in the MDI area, a picture window accepts being closed, but the object has
        // to survive it.
        QVERIFY(w->close());
        settle();
        QVERIFY(kept);
        QVERIFY(w->isHidden());
        QVERIFY(main->PictureWindows.contains(kept));
        main.reset();
        QVERIFY(kept.isNull());
    }

    // A camera's photo stands upright, and fits by its upright size.
    void pictureWindowUpright_data() { addOrientationRows({120, 80}); }
    void pictureWindowUpright() {
        QFETCH(QByteArray, jpeg);
        show({});
        TfrmPictureView* w = OpenPictureWindow(Picture::fromJpeg(jpeg), QStringLiteral("Кот"));
        w->resize(300, 400);
        settle();
        // Upright, the picture is 120x80, and 300/120 = 2.5 makes it 300x200, centred at (400 -
        // 200) / 2 = 100. Fitting by the sides swapped would give a tall, narrow rectangle
        // instead.
        QCOMPARE(w->Image1->pictureRect(), QRect(0, 100, 300, 200));
        const QString problem =
            uprightCornersProblem(grabDecoded(w->Image1), w->Image1->pictureRect());
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

    // Without the template no picture window shows: the error reaches the default report and the
    // new window stays hidden.
    void pictureWindowWithoutTemplate() {
        show({{"S", {{ikPicture, "P", 0}}}}, {makeJpeg(4, 4)});
        TextLabel* label = labelsOf(openSection(0)).first();
        // Removed only when the section page is open, so the error comes from opening the picture
        // window and not from building the page.
        folder.setTemplate(false);
        ScriptedInteraction ui;
        ui.answerMessage(MsgAnswer::Ok);
        click(label);
        QCOMPARE(ui.callsOf(Recorded::Message).size(), 1);
        const MessageBoxRequest box = ui.callsOf(Recorded::Message).first().message;
        QCOMPARE(box.caption, QStringLiteral("ЦРХ"));
        QCOMPARE(box.icon, MsgIcon::Error);
        QVERIFY2(box.text.contains(folder.templatePath()), qPrintable(box.text));
        QVERIFY(shownPictureWindows().isEmpty());
        // The window joins the list before its picture fails, so it stays there, hidden, and goes
        // with the main window.
        QCOMPARE(main->PictureWindows.size(), 1);
        QVERIFY(main->PictureWindows.first()->isHidden());
    }

    void badPictureReference_data() {
        QTest::addColumn<int>("reference");
        QTest::addColumn<bool>("slotInUse");
        // The table holds one picture, so 0 is the only valid index; 1 is the first one past the
        // end.
        QTest::newRow("past the table") << 1 << true;
        QTest::newRow("negative") << -1 << true;
        QTest::newRow("slot not in use") << 0 << false;
    }
    void badPictureReference() {
        QFETCH(int, reference);
        QFETCH(bool, slotInUse);
        show({{"S", {{ikPicture, "P", reference}}}}, {makeJpeg(4, 4)});
        // Pictures and PictureInUse are parallel lists, so a free slot means both entries are
        // reset. The caption remains, and its reference 0 is within range but points at nothing.
        if (!slotInUse) {
            Pictures[0] = Picture();
            PictureInUse[0] = false;
        }
        ScriptedInteraction ui;
        click(labelsOf(openSection(0)).first());
        // A bad reference is passed over in silence: the click brings up no message and adds no
        // window, not even a hidden one.
        QVERIFY(ui.calls.isEmpty());
        QVERIFY(main->PictureWindows.isEmpty());
    }
};

// As in the other viewer tests, the Application is made first and so destroyed last, after the
// test object and what it still holds.
int main(int argc, char** argv) {
    Application app(argc, argv, QStringLiteral("ЦРХ"));
    TestViewerPages test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_viewer_pages.moc"
