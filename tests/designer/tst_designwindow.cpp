// The designer's start-up, main window layout, titles and item list.
#include "designer/dialogs/frmTextDialogUnit.h"
#include "tests/designer/designertest.h"
#include "ui/contrast.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>

using namespace qorlith;
using namespace qorlith::test;

namespace {

// Expected box texts are built with the same boxLine the tests compare against, so caption, text
// and icon are all checked in one string. startUp() matches them against boxes(script) as a list,
// so their order counts as well as their content.
const QString kOpenFailed =
    boxLine(QStringLiteral("Не удалось открыть файл"), QStringLiteral("Ошибка"), MsgIcon::Warning);
const QString kNotDocument = boxLine(QStringLiteral("Файл не является файлом Qorlith files"),
                                     QStringLiteral("Ошибка"), MsgIcon::Warning);

// Checks the layout rule against the panels' current sizes.
void verifyLayout() {
    // The QCOMPAREs here return from this helper alone, not from the test that called it. Callers
    // therefore ask QTest::currentTestFailed() afterwards and return themselves.
    const TfrmDesign& w = *frmDesign;
    const QRect splash = w.tbrSplashArticles->geometry();
    // A position packed into a QRect: only left() and top() are used, and the zero width and
    // height mean nothing. The list starts 5 pixels below the toolbar, so a bar at top 0 with
    // height 30 puts it at y = 35.
    const QRect left(5, splash.top() + splash.height() + 5, 0, 0);
    // The left list fills the rest of its panel with a 5 pixel margin on each side. In a panel 177
    // wide it is 167 wide.
    QCOMPARE(w.lstArticles1->geometry(), QRect(left.x(), left.y(), w.panelListLeft->width() - 5 - 5,
                                               w.panelListLeft->height() - left.y() - 5));
    const QRect client = w.tbrListClient->geometry();
    const int top = client.top() + client.height() + 5;
    QCOMPARE(w.ListView->geometry(), QRect(5, top, w.panelListClient->width() - 5 - 5,
                                           w.panelListClient->height() - top - 5));
    // The first column follows the list's width, always 50 pixels narrower, so it has to be set
    // again whenever the list is resized.
    QCOMPARE(w.ListView->columnWidth(0), w.ListView->width() - 50);
}

// What lies under a pixel of artwork `art` that is drawn `shown` over it (an opaque pixel), from
// the share of the pixel the artwork leaves to it.
QColor underneath(QRgb art, QRgb shown) {
    // Drawing over something gives shown = premultiplied art + rest * underneath, for each
    // channel. This solves that for underneath. Black art with alpha 51 leaves rest = 0.8, so a
    // shown value of 204 gives 204 / 255 / 0.8 = 1.0, meaning white lies beneath.
    const QRgb a = qPremultiply(art);
    // Zero for fully opaque artwork, which would make the division below meaningless.
    // outlineFault() passes pixels with alpha under 128, so rest stays above one half.
    const double rest = (255 - qAlpha(art)) / 255.0;
    const auto channel = [rest](int s, int a) {
        // Rounding to 8 bits can push the result slightly below 0 or above 1, and fromRgbF takes
        // values within that range.
        return float(qBound(0.0, (s - a) / 255.0 / rest, 1.0));
    };
    return QColor::fromRgbF(channel(qRed(shown), qRed(a)), channel(qGreen(shown), qGreen(a)),
                            channel(qBlue(shown), qBlue(a)));
}

// Whether a pixel beside `p` (left, right, above or below) is at least half covered.
bool nextToArtwork(const QImage& image, QPoint p) {
    // Diagonal neighbours do not count. The bounds test comes first because pixel() must not be
    // asked for a point outside the image, which happens for each pixel on the border.
    for (const QPoint d : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)})
        if (image.rect().contains(p + d) && qAlpha(image.pixel(p + d)) >= 128)
            return true;
    return false;
}

// How `shown` fails to be `art` with an outline behind it: the artwork's covered pixels as they
// were (but for rounding), and round it, where a pixel is mostly uncovered beside one at least
// half covered, an opaque outline standing out from `background` by 3 : 1. Empty when it is.
QString outlineFault(const QImage& art, const QImage& shown, const QColor& background) {
    // Counts the outline pixels examined. Without it an image that has none, such as a blank one,
    // would pass with nothing checked.
    int outline = 0;
    for (int y = 0; y < art.height(); ++y)
        for (int x = 0; x < art.width(); ++x) {
            const QPoint p(x, y);
            const QRgb a = art.pixel(p), s = shown.pixel(p);
            const auto at = [&] { return QStringLiteral(" at (%1, %2)").arg(x).arg(y); };
            if (qAlpha(a) == 255) {
                // The largest change in any one channel. A shift from 100 to 102 passes as
                // rounding, one to 103 is a fault.
                const int moved = qMax(qMax(qAbs(qRed(a) - qRed(s)), qAbs(qGreen(a) - qGreen(s))),
                                       qAbs(qBlue(a) - qBlue(s)));
                if (moved > 2)
                    return QStringLiteral("artwork changed") + at();
                continue;
            }
            // Pixels with alpha from 128 to 254 are partly artwork and partly outline, and are
            // neither compared nor counted. Uncovered pixels away from the artwork are left out
            // too, since no outline is expected there.
            if (qAlpha(a) >= 128 || !nextToArtwork(art, p))
                continue;
            ++outline;
            // Has to come before the contrast check: underneath() takes the shown pixel to be
            // opaque, and its result would be wrong for a translucent one.
            if (qAlpha(s) != 255)
                return QStringLiteral("outline not opaque") + at();
            // The contrast is measured on the outline's own colour, with the share of the
            // artwork's soft edge taken out. Otherwise a dark edge pixel over a light outline
            // would read as darker than the outline is.
            if (const double ratio = contrastRatio(underneath(a, s), background); ratio < 3)
                return QStringLiteral("outline %1 : 1").arg(ratio) + at();
        }
    return outline > 0 ? QString() : QStringLiteral("no pixel round the artwork");
}

} // namespace

// The tests run the designer inside the test process and reach it through globals such as
// frmDesign, CurrentDocumentPath and SectionTitles. Each test starts its own window with
// StartDesigner(), and cleanup() closes it before the next test or data row.
class TestDesignWindow : public QObject {
    Q_OBJECT
    DesignerSandbox box;
    // Filled in by initTestCase(), which Qt Test runs before the _data functions, so
    // startUp_data() can put these paths in its rows.
    QString docPath, emptyPath, garbagePath, picturePath;

private slots:
    void initTestCase() {
        docPath = box.path(QStringLiteral("doc.qorlix"));
        emptyPath = box.path(QStringLiteral("empty.qorlix"));
        garbagePath = box.path(QStringLiteral("garbage.qorlix"));
        picturePath = box.path(QStringLiteral("pictures.qorlix"));
        // The title is given as document bytes, one per letter, eight for the eight letters.
        // startUp() expects it back as Unicode text, which covers the conversion on loading.
        const QByteArray intro = QByteArrayLiteral("\xc2\xe2\xe5\xe4\xe5\xed\xe8\xe5"); // Введение
        QVERIFY(writeDocument(
            docPath,
            {{intro, {{ikHeader, "Head", 0}, {ikText, "Body\r\nline", 0}, {ikPicture, "Pic", 0}}},
             {"Second", {{ikText, "Other", 0}}}},
            1));
        // A document without sections is valid: the "no sections" row expects no message box and
        // the file's name in the title.
        QVERIFY(writeDocument(emptyPath, {}));
        QVERIFY(writeAll(garbagePath, QByteArrayLiteral("not a document at all")));
        QVERIFY(writeDocument(picturePath, {{"S", {{ikPicture, "P", 0}}}}, 1));
    }
    // Qt Test calls this after every test function and every data row, also after one that failed,
    // so a window is not carried over into the next.
    void cleanup() { closeDesigner(); }

    void startUp_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("expectedBoxes");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("sections");
        QTest::addColumn<QStringList>("rows");
        const QStringList none;
        // Without a document the title is the bare program name. Once a path has been given, " - "
        // and the file name follow.
        QTest::newRow("no argument") << none << none << "Qorlith Studio" << none << none;
        // An empty first argument counts as no argument, and the valid document after it is not
        // opened in its place.
        QTest::newRow("empty argument, rest ignored")
            << QStringList{QString(), docPath} << none << "Qorlith Studio" << none << none;
        // After a failed opening the title keeps the " - " with no name behind it, which sets it
        // apart from a start without arguments.
        QTest::newRow("missing file")
            << QStringList{box.path(QStringLiteral("missing.qorlix"))} << QStringList{kOpenFailed}
            << "Qorlith Studio - " << none << none;
        // Two boxes in this order: first the one saying what is wrong with the content, then the
        // general one for the failed opening.
        QTest::newRow("not a document")
            << QStringList{garbagePath} << QStringList{kNotDocument, kOpenFailed}
            << "Qorlith Studio - " << none << none;
        QTest::newRow("no sections")
            << QStringList{emptyPath} << none << "Qorlith Studio - empty.qorlix" << none << none;
        // The rows are those of the first section alone, so "Other" from the second must not
        // appear. The line break inside "Body\r\nline" has to come through unchanged.
        QTest::newRow("sections, further arguments ignored")
            << QStringList{docPath, garbagePath} << none << "Qorlith Studio - doc.qorlix"
            << QStringList{QStringLiteral("Введение"), QStringLiteral("Second")}
            << QStringList{QStringLiteral("Head"), QStringLiteral("Body\r\nline"),
                           QStringLiteral("Pic")};
    }
    void startUp() {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, expectedBoxes);
        QFETCH(QString, title);
        QFETCH(QStringList, sections);
        QFETCH(QStringList, rows);
        // Must exist before StartDesigner(), because the boxes come up during start-up and need
        // their answers waiting. One Ok is queued for each expected box, so the "not a document"
        // row queues two.
        ScriptedInteraction script;
        for (qsizetype i = 0; i < expectedBoxes.size(); ++i)
            script.answerMessage(MsgAnswer::Ok);
        StartDesigner(arguments);
        // Stops the test here if there is no window, since the checks below dereference the
        // pointer.
        QVERIFY(frmDesign);
        QVERIFY(frmDesign->isVisible());
        QVERIFY(frmTextDialog); // made once, hidden, owned by the main window
        QCOMPARE(frmTextDialog->parent(), frmDesign);
        QVERIFY(!frmTextDialog->isVisible());
        QCOMPARE(boxes(script), expectedBoxes);
        QCOMPARE(script.errors, QStringList());
        QCOMPARE(frmDesign->windowTitle(), title);
        QCOMPARE(listedSections(), sections);
        // The first section is chosen as soon as there is one, while no item row is: currentRow()
        // is -1 even when rows are listed.
        QCOMPARE(frmDesign->currentSection(), sections.isEmpty() ? -1 : 0);
        QCOMPARE(listedRows(), rows);
        QCOMPARE(frmDesign->currentRow(), -1);
        QVERIFY(frmDesign->ListView->selectedItems().isEmpty());
    }

    // A reader error during start-up ends the program with the start-up report.
    void startUpWithoutTemplateEnds() {
        // Takes the template away so that loading the picture document fails inside
        // StartDesigner(). The other tests need it, so it must be put back whatever the outcome.
        QVERIFY(QFile::remove(templatePath()));
        ScriptedInteraction script;
        script.answerMessage(MsgAnswer::Ok);
        const int code = runGuarded([&] { StartDesigner({picturePath}); });
        // Written back before the first comparison on the result. A failing QCOMPARE returns at
        // once, and the tests that follow would then run without a template.
        QVERIFY(writeAll(templatePath(), makeJpeg(8, 8)));
        QCOMPARE(code, 1);
        const QList<Recorded> shown = script.callsOf(Recorded::Message);
        // The count is checked before shown[0] is read, as indexing an empty list is not allowed.
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].message.caption, QStringLiteral("Application Error"));
        QCOMPARE(shown[0].message.icon, MsgIcon::Error);
        // A failed start leaves no half-loaded sections in the model.
        QVERIFY(SectionTitles.isEmpty());
    }

    // Row text, hidden reference and icon of each kind, including one no editor knows.
    void rowsMirrorItems() {
        // Each item is kind, caption and reference. The model is filled directly, without a
        // document, so ListSections() has to be called after the start to bring it into the
        // window.
        fillModel({{"S",
                    {{ikHeader, "H", 0},
                     {ikText, "T", 5},
                     {ikPicture, "P", 12},
                     {7, "Odd", 3},
                     {4, "Four", 0}}}},
                  13);
        StartDesigner({});
        frmDesign->ListSections();
        TfrmDesign& w = *frmDesign;
        QCOMPARE(w.rowCount(), 5);
        const QList<ItemKind> kinds{ikHeader, ikText, ikPicture, 7, 4};
        // The hidden reference is kept in the row as decimal text, and 0 is written as "0", not
        // left empty.
        const QStringList references{"0", "5", "12", "3", "0"};
        for (int r = 0; r < 5; ++r) {
            QCOMPARE(w.rowKind(r), kinds[r]);
            QCOMPARE(w.rowCaption(r), SectionItems[0][r].caption);
            QCOMPARE(w.rowReference(r), references[r]);
            const QIcon icon = w.ListView->topLevelItem(r)->icon(0);
            // The icon index is the kind: kind 4 shows the up arrow, kind 7 is past the list.
            QCOMPARE(icon.cacheKey(),
                     kinds[r] < 7 ? w.ImageList2[kinds[r]].cacheKey() : QIcon().cacheKey());
        }
        // Listing must leave the window with painting switched on, or it would stop showing
        // changes.
        QVERIFY(w.updatesEnabled());
    }

    // Captions are shown as typed, never as markup; every byte survives the list.
    void captionsArePlainText() {
        // Every byte value but zero, 255 in all, line breaks and control characters included. If
        // two bytes turned into the same character, or one got lost, the comparisons below would
        // fail.
        QByteArray all;
        for (int b = 1; b < 256; ++b)
            all += char(b);
        fillModel({{"<b>bold</b>", {{ikHeader, all, 0}}}});
        StartDesigner({});
        frmDesign->ListSections();
        QCOMPARE(frmDesign->lstArticles1->item(0)->text(), QStringLiteral("<b>bold</b>"));
        // rowCaption() must return the original document bytes, while the next check converts the
        // visible text back itself. Together they show that the list's text alone is enough to
        // recover the caption.
        QCOMPARE(frmDesign->rowCaption(0), all);
        QCOMPARE(uiToDoc(frmDesign->ListView->topLevelItem(0)->text(0)), all);
    }

    void titles_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("modified");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("shown"); // what the system shows; "[*]" is no placeholder
        QTest::newRow("never saved, clean") << QString() << false << "Qorlith Studio - "
                                            << "Qorlith Studio - ";
        // The two spaces come from an empty name between " - " and " *".
        QTest::newRow("never saved, modified") << QString() << true << "Qorlith Studio -  *"
                                               << "Qorlith Studio -  *";
        QTest::newRow("saved, clean")
            << "/a/b/Отчёт.qorlix" << false << "Qorlith Studio - Отчёт.qorlix"
            << "Qorlith Studio - Отчёт.qorlix";
        QTest::newRow("saved, modified") << "/a/b/x.qorlix" << true << "Qorlith Studio - x.qorlix *"
                                         << "Qorlith Studio - x.qorlix *";
        QTest::newRow("no folder") << "x.qorlix" << true << "Qorlith Studio - x.qorlix *"
                                   << "Qorlith Studio - x.qorlix *";
        // Qt takes "[*]" in a window title as the place for its own modified mark and shows a
        // doubled "[*][*]" as a literal "[*]". The name a[*]b.qorlix is therefore doubled in
        // windowTitle() and appears once in what the system shows.
        QTest::newRow("placeholder in the name")
            << "/a/a[*]b.qorlix" << true << "Qorlith Studio - a[*][*]b.qorlix *"
            << "Qorlith Studio - a[*]b.qorlix *";
    }
    void titles() {
        QFETCH(QString, path);
        QFETCH(bool, modified);
        QFETCH(QString, title);
        StartDesigner({});
        QCOMPARE(frmDesign->windowTitle(), QStringLiteral("Qorlith Studio"));
        QCOMPARE(frmDesign->BaseTitle, QStringLiteral("Qorlith Studio"));
        QVERIFY(!frmDesign->IsModified());
        // Set after the start, as the title functions read the path when they are called. No file
        // is needed at that path.
        CurrentDocumentPath = path;
        if (modified)
            frmDesign->SetModifiedTitle();
        else
            frmDesign->SetCleanTitle();
        QCOMPARE(frmDesign->windowTitle(), title);
        QCOMPARE(frmDesign->IsModified(), modified);
        // The window handle holds the title after Qt has dealt with the placeholder, whereas
        // windowTitle() returns the raw string. QTEST compares it with the "shown" column of the
        // current row.
        QTEST(frmDesign->windowHandle()->title(), "shown");
    }

    void toolbarButtons() {
        StartDesigner({});
        const TfrmDesign& w = *frmDesign;
        // The tooltip names the key; the accessible name is the text alone.
        const struct {
            // The table's order matters: buttons of one bar stand together, from left to right,
            // and the position check below relies on that.
            QToolButton* button;
            QToolBar* bar;
            const char* name;
            const char* tip;
            const QIcon* icon;
            // Empty unless a row gives one. The two bars both have buttons named "Вверх" and
            // "Вниз", and the description tells a screen reader's user whether a section or an
            // item moves.
            const char* description = "";
        } expected[] = {
            {w.cmdFileNew, w.ToolBar, "Новый", "Новый (Ctrl+N)", &w.ImageList1[0]},
            {w.cmdFileOpen, w.ToolBar, "Открыть", "Открыть (Ctrl+O)", &w.ImageList1[1]},
            {w.cmdFileSave, w.ToolBar, "Сохранить", "Сохранить (Ctrl+S)", &w.ImageList1[2]},
            {w.cmdFileSaveAs, w.ToolBar, "Сохранить как", "Сохранить как (Ctrl+Shift+S)",
             &w.ImageList1[3]},
            {w.cmdFileRun, w.ToolBar, "Просмотр", "Просмотр (F5)", &w.ImageList1[4]},
            {w.cmdSplashAdd, w.tbrSplashArticles, "Создать раздел", "Создать раздел (Insert)",
             &w.ImageList2[0]},
            {w.cmdSplashMoveUp, w.tbrSplashArticles, "Вверх", "Вверх (Alt+Up)", &w.ImageList2[4],
             "Переместить раздел вверх"},
            {w.cmdSplashMoveDown, w.tbrSplashArticles, "Вниз", "Вниз (Alt+Down)", &w.ImageList2[5],
             "Переместить раздел вниз"},
            {w.cmdSplashDelete, w.tbrSplashArticles, "Удалить раздел", "Удалить раздел (Delete)",
             &w.ImageList2[6]},
            {w.cmdListAddHeader, w.tbrListClient, "Добавить заголовок", "Добавить заголовок",
             &w.ImageList2[1]},
            {w.cmdListAddText, w.tbrListClient, "Добавить текст", "Добавить текст",
             &w.ImageList2[2]},
            {w.cmdListAddPicture, w.tbrListClient, "Добавить картинку", "Добавить картинку",
             &w.ImageList2[3]},
            {w.cmdListMoveUp, w.tbrListClient, "Вверх", "Вверх (Alt+Up)", &w.ImageList2[4],
             "Переместить элемент вверх"},
            {w.cmdListMoveDown, w.tbrListClient, "Вниз", "Вниз (Alt+Down)", &w.ImageList2[5],
             "Переместить элемент вниз"},
            {w.cmdListDelete, w.tbrListClient, "Удалить", "Удалить (Delete)", &w.ImageList2[6]},
        };
        QCOMPARE(w.ImageList1.size(), 6);
        QCOMPARE(w.ImageList2.size(), 7);
        int lastX = -1;
        const QToolBar* lastBar = nullptr;
        for (const auto& e : expected) {
            QCOMPARE(e.button->toolTip(), QString::fromUtf8(e.tip));
            QCOMPARE(e.button->accessibleName(), QString::fromUtf8(e.name));
            // What a screen reader is given: the name without the key.
            const QAccessibleInterface* face = QAccessible::queryAccessibleInterface(e.button);
            QVERIFY(face);
            QCOMPARE(face->text(QAccessible::Name), QString::fromUtf8(e.name));
            QCOMPARE(e.button->accessibleDescription(), QString::fromUtf8(e.description));
            // A button may carry a text as long as its style keeps the text from being drawn.
            QVERIFY(e.button->text().isEmpty() ||
                    e.button->toolButtonStyle() == Qt::ToolButtonIconOnly);
            QCOMPARE(e.button->icon().cacheKey(), e.icon->cacheKey());
            QCOMPARE(e.button->parentWidget(), e.bar);
            // Positions are relative to the bar, so they are compared within one bar. The first
            // button of each bar has no predecessor and is skipped.
            if (e.bar == lastBar)
                QVERIFY2(e.button->x() > lastX, e.tip); // left to right in table order
            lastBar = e.bar;
            lastX = e.button->x();
        }
        // The icons draw something at the sizes they are asked for.
        for (const QIcon& icon : w.ImageList1 + w.ImageList2 + QList<QIcon>{w.windowIcon()})
            for (int size : {16, 32, 48}) {
                const QImage image = icon.pixmap(size, size).toImage();
                QCOMPARE(image.size(), QSize(size, size));
                // QImage's comparison also counts a different format as a difference. With the
                // image's own format, only the pixels can make the two unequal.
                QImage blank(size, size, image.format());
                blank.fill(Qt::transparent);
                QVERIFY(image != blank);
            }
    }

    // Under a dark palette each toolbar icon keeps its artwork and gains a light outline that
    // stands out from the toolbar's background by 3 : 1; under a light one it is drawn as it is.
    void iconsUnderPalettes_data() {
        // "dark" tells whether an outline is expected. Grey 0x80 still counts as light and grey
        // 0x70 as dark, so these two rows hold the switch between those values.
        QTest::addColumn<QColor>("background");
        QTest::addColumn<bool>("dark");
        QTest::newRow("light grey") << QColor(0xef, 0xef, 0xef) << false;
        QTest::newRow("GNOME light") << QColor(0xf6, 0xf5, 0xf4) << false;
        QTest::newRow("mid grey") << QColor(0x80, 0x80, 0x80) << false;
        QTest::newRow("Qt's GTK dark") << QColor(0x32, 0x32, 0x32) << true;
        QTest::newRow("GNOME dark") << QColor(0x35, 0x35, 0x35) << true;
        QTest::newRow("black") << QColor(Qt::black) << true;
        QTest::newRow("dark blue") << QColor(0x10, 0x20, 0x50) << true;
        QTest::newRow("dark grey near the middle") << QColor(0x70, 0x70, 0x70) << true;
    }
    void iconsUnderPalettes() {
        QFETCH(QColor, background);
        QFETCH(bool, dark);
        StartDesigner({});
        const QList<QIcon> icons = frmDesign->ImageList1 + frmDesign->ImageList2;
        // The palette belongs to the whole application, so it is kept here and set again at the
        // end for the tests that follow.
        const QPalette before = QApplication::palette();
        // The pixmap is requested after the palette changes, so an icon that kept serving an
        // earlier drawing would be noticed. Converting to ARGB32 gives both images one format,
        // which the exact comparison and the alpha tests need.
        const auto drawnUnder = [](const QColor& window, const QIcon& icon, int size) {
            QApplication::setPalette(QPalette(window));
            return icon.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32);
        };
        for (int size : {16, 24, 32}) {
            for (qsizetype i = 0; i < icons.size(); ++i) {
                const QString which = QStringLiteral("icon %1 at %2 pixels").arg(i).arg(size);
                // The drawing under white serves as the plain artwork. Light backgrounds must
                // reproduce it pixel for pixel, dark ones are judged against it by outlineFault().
                const QImage art = drawnUnder(Qt::white, icons[i], size);
                const QImage shown = drawnUnder(background, icons[i], size);
                if (!dark) {
                    QVERIFY2(shown == art, qPrintable(which));
                    continue;
                }
                const QString fault = outlineFault(art, shown, background);
                QVERIFY2(fault.isEmpty(), qPrintable(which + QStringLiteral(": ") + fault));
            }
        }
        QApplication::setPalette(before);
    }

    // The window opens at its design size; resizing re-lays out both lists and the left panel
    // keeps its width.
    void layoutFollowsResizes_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("larger") << QSize(900, 700);
        QTest::newRow("smaller") << QSize(400, 300);
        QTest::newRow("wide and low") << QSize(1200, 200);
    }
    void layoutFollowsResizes() {
        QFETCH(QSize, size);
        StartDesigner({});
        QVERIFY(QTest::qWaitForWindowExposed(frmDesign));
        QCOMPARE(frmDesign->size(), QSize(px120(723), px120(481)));
        QCOMPARE(frmDesign->panelListLeft->width(), px120(177));
        verifyLayout();
        if (QTest::currentTestFailed())
            return;
        frmDesign->resize(size);
        // The window system may apply a new size later, so this waits for it. The panel checks
        // below would otherwise read the old layout.
        QTRY_COMPARE(frmDesign->size(), size);
        QCOMPARE(frmDesign->panelListLeft->width(), px120(177));
        // The right panel takes what the left one and the handle leave, so it alone absorbs the
        // change in width.
        QCOMPARE(frmDesign->panelListClient->width(),
                 frmDesign->SplitterV->width() - px120(177) - frmDesign->SplitterV->handleWidth());
        verifyLayout();
        if (QTest::currentTestFailed())
            return;
    }

    // A drag of the splitter handle re-lays out both lists once the drag ends.
    void layoutFollowsSplitterDrag() {
        StartDesigner({});
        QVERIFY(QTest::qWaitForWindowExposed(frmDesign));
        QSplitter* splitter = frmDesign->SplitterV;
        QCOMPARE(splitter->handleWidth(), px120(8));
        QVERIFY(!splitter->childrenCollapsible());
        // Handle 1 lies between the two panels. Handle 0 belongs to the first widget, and
        // QSplitter keeps it hidden.
        QWidget* handle = splitter->handle(1);
        const QPoint grip(handle->width() / 2, handle->height() / 2);
        const int before = frmDesign->panelListLeft->width();
        // The drag is replayed on the handle itself, in its own coordinates. Moving 60 pixels to
        // the right must widen the left panel by exactly 60.
        QTest::mousePress(handle, Qt::LeftButton, {}, grip);
        QTest::mouseMove(handle, grip + QPoint(60, 0));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, grip + QPoint(60, 0));
        QCOMPARE(frmDesign->panelListLeft->width(), before + 60);
        verifyLayout();
        if (QTest::currentTestFailed())
            return;
        // Dragged as far as it goes, the left panel keeps at least one pixel.
        QTest::mousePress(handle, Qt::LeftButton, {}, grip);
        // 2000 pixels is far more than the panel's width, so the splitter has to stop the drag at
        // its limit. As its children are not collapsible, the panel cannot shrink to nothing.
        QTest::mouseMove(handle, grip - QPoint(2000, 0));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, grip - QPoint(2000, 0));
        QVERIFY(frmDesign->panelListLeft->width() >= 1);
        // Shows that the second drag did move the handle; a panel that had stayed put would also
        // satisfy the check above.
        QVERIFY(frmDesign->panelListLeft->width() < before);
    }

    // Enter in the item list is the edit command, as a double-click; other keys are not.
    void enterInItemListEdits_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("edits");
        // Return on the main keyboard and Enter on the number pad are separate key codes in Qt, so
        // both are tried.
        QTest::newRow("Return") << int(Qt::Key_Return) << true;
        QTest::newRow("Enter") << int(Qt::Key_Enter) << true;
        QTest::newRow("Space") << int(Qt::Key_Space) << false;
    }
    void enterInItemListEdits() {
        QFETCH(int, key);
        QFETCH(bool, edits);
        fillModel({{"S", {{ikHeader, "Head", 0}}}});
        StartDesigner({});
        frmDesign->ListSections();
        frmDesign->selectRow(0);
        ScriptedInteraction script;
        // An answer is queued only when an input box is expected. For Space the list of input
        // calls must stay empty.
        if (edits)
            script.answerInput(QStringLiteral("New"));
        QTest::keyClick(frmDesign->ListView, Qt::Key(key));
        QCOMPARE(script.callsOf(Recorded::Input).size(), edits ? 1 : 0);
        QCOMPARE(script.errors, QStringList());
        if (edits)
            QCOMPARE(script.calls[0].input.prompt,
                     QStringLiteral("Введите новое содержимое заголовка"));
    }

    // Choosing a section lists its items; selecting from code runs no click handler.
    void selectingASectionShowsItsItems() {
        fillModel({{"A", {{ikHeader, "a1", 0}}}, {"B", {{ikText, "b1", 0}, {ikText, "b2", 0}}}});
        StartDesigner({});
        frmDesign->ListSections();
        QCOMPARE(listedRows(), QStringList{"a1"});
        // Selecting from code moves the current section but leaves the item list as it was, so the
        // rows of "A" are still shown. Code that selects this way must refresh the items itself.
        frmDesign->selectSection(1);
        QCOMPARE(listedRows(), QStringList{"a1"});
        // Goes back to the first section, so that the click on the second is a real change of
        // selection.
        frmDesign->selectSection(0);
        QListWidget* list = frmDesign->lstArticles1;
        // Sent to the viewport because visualItemRect() gives viewport coordinates; on the list
        // widget itself the frame would shift the point.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(1)).center());
        QCOMPARE(frmDesign->currentSection(), 1);
        QCOMPARE(listedRows(), (QStringList{"b1", "b2"}));
        list->setFocus();
        // Moving with the keyboard must refresh the items just as a click does.
        QTest::keyClick(list, Qt::Key_Up);
        QCOMPARE(frmDesign->currentSection(), 0);
        QCOMPARE(listedRows(), QStringList{"a1"});
    }
};

// The moc output is included below because the Q_OBJECT class is declared in this source file and
// not in a header. Without it the class's meta-object would be undefined at link time.
QORLITH_DESIGNER_TEST_MAIN(TestDesignWindow)
#include "tst_designwindow.moc"
