// The full-screen presentation: the "Вид" menu that starts it, the keys, clicks and wheel turns
// that step it, leaving it, the screens prepared ahead and what screen readers are told.
#include "core/cp1251.h"
#include "tests/viewer/viewerfixture.h"
#include "ui/contrast.h"
#include "viewer/presentation/presentation.h"
#include "viewer/viewer.h"

#include <QMenuBar>

using namespace qorlith;
using namespace qorlith::test;
using namespace viewertest;

namespace {

// Builds an item with its text as Windows-1251 bytes, the form the model holds. `picture` is the
// place in the document's picture list and stays 0 for items that show none.
DocumentItem item(ItemKind kind, const QString& text, int picture = 0) {
    return {kind, toCp1251(text), picture};
}

// Numbers the lines from 0 and puts CR LF between them but not after the last: lines(2) gives
// "Строка 0", CR LF, "Строка 1".
QString lines(int count) {
    QStringList all;
    for (int i = 0; i < count; ++i)
        all.append(QStringLiteral("Строка %1").arg(i));
    return all.join(QStringLiteral("\r\n"));
}

// Three sections: the first longer than a screen, the second a header and a text, the third a
// picture.
QList<Section> sampleSections() {
    // The 90 lines are what gives the first section several screens; names such as "s0+1" and
    // "s1-1" in the tables depend on that. The picture item refers to picture 0, so a document
    // made from these sections needs at least one picture.
    return {{toCp1251(QStringLiteral("Первый")), {item(ikText, lines(90))}},
            {toCp1251(QStringLiteral("Второй")),
             {item(ikHeader, QStringLiteral("Заголовок")), item(ikText, QStringLiteral("Текст"))}},
            {toCp1251(QStringLiteral("Третий")), {item(ikPicture, QStringLiteral("Подпись"), 0)}}};
}

// A key as the platform sends it: its Qt key, its character and its X11 code.
struct KeySpec {
    // Follows the active layout: the key that gives Qt::Key_N in the Latin layout gives 0x0422,
    // the capital Т, in the Russian one.
    int key;
    QString text;
    // Names the physical key and does not change with the layout: "N" and "т" are both 57, "B" and
    // "и" both 56. It is what the Russian rows have in common with the Latin ones.
    quint32 x11Code = 0;
};

const QHash<QString, KeySpec>& keySpecs() {
    static const QHash<QString, KeySpec> specs = {
        {"Right", {Qt::Key_Right, {}, 114}},
        {"Down", {Qt::Key_Down, {}, 116}},
        {"PgDn", {Qt::Key_PageDown, {}, 117}},
        {"Space", {Qt::Key_Space, " ", 65}},
        {"Enter", {Qt::Key_Return, "\r", 36}},
        {"N", {Qt::Key_N, "n", 57}},
        {"Left", {Qt::Key_Left, {}, 113}},
        {"Up", {Qt::Key_Up, {}, 111}},
        {"PgUp", {Qt::Key_PageUp, {}, 112}},
        {"Backspace", {Qt::Key_Backspace, "\b", 22}},
        {"P", {Qt::Key_P, "p", 33}},
        {"Home", {Qt::Key_Home, {}, 110}},
        {"End", {Qt::Key_End, {}, 115}},
        {"B", {Qt::Key_B, "b", 56}},
        {".", {Qt::Key_Period, ".", 60}},
        {"W", {Qt::Key_W, "w", 25}},
        {"1", {Qt::Key_1, "1", 10}},
        {"2", {Qt::Key_2, "2", 11}},
        {"3", {Qt::Key_3, "3", 12}},
        {"9", {Qt::Key_9, "9", 18}},
        // The same keys with the Russian layout active.
        {"т", {0x0422, QStringLiteral("т"), 57}},
        {"з", {0x0417, QStringLiteral("з"), 33}},
        {"и", {0x0418, QStringLiteral("и"), 56}},
        {"ю", {0x042E, QStringLiteral("ю"), 60}},
        {"ц", {0x0426, QStringLiteral("ц"), 25}},
        {"Shift+ц", {0x0426, QStringLiteral("Ц"), 25}},
        {"Escape", {Qt::Key_Escape, "\x1b", 9}},
    };
    return specs;
}

// Where `image` is not white: the box around its ink.
QRect inkOf(const QImage& image) {
    QRect ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qMin(qRed(image.pixel(x, y)),
                     qMin(qGreen(image.pixel(x, y)), qBlue(image.pixel(x, y)))) < 200)
                ink |= QRect(x, y, 1, 1);
    return ink;
}

// The box around the pixels of `wanted` colour: within `tolerance` in each channel.
QRect areaOf(const QImage& image, QColor wanted, int tolerance) {
    QRect area;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (qAbs(c.red() - wanted.red()) <= tolerance &&
                qAbs(c.green() - wanted.green()) <= tolerance &&
                qAbs(c.blue() - wanted.blue()) <= tolerance)
                area |= QRect(x, y, 1, 1);
        }
    return area;
}

// Whether every pixel of `area` has one colour.
bool plain(const QImage& image, const QRect& area) {
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixel(x, y) != image.pixel(area.topLeft()))
                return false;
    return true;
}

// Sends the press and the release straight to the widget. QTest::keyClick() has no way to pass a
// native key code, which the Russian layout rows need.
void sendKey(QWidget* target, const KeySpec& spec) {
    // Shift is derived from the text: "Ц" is upper case and gets it, "ц" does not. The size is
    // tested first because keys such as Right have an empty text with no character to look at.
    const Qt::KeyboardModifiers modifiers =
        spec.text.size() == 1 && spec.text[0].isUpper() ? Qt::ShiftModifier : Qt::NoModifier;
    // The X11 code goes in as the native scan code; the native virtual key and native modifiers
    // stay 0. sendEvent() delivers at once, so the key has been handled when it returns.
    QKeyEvent press(QEvent::KeyPress, spec.key, modifiers, spec.x11Code, 0, 0, spec.text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, spec.key, modifiers, spec.x11Code, 0, 0, spec.text);
    QApplication::sendEvent(target, &release);
}

} // namespace

class TestPresentation : public ViewerTest {
    Q_OBJECT

    void open(const QList<Section>& sections,
              const QList<QByteArray>& pictures = {makeJpeg(320, 240, Qt::darkGreen)}) {
        const QString path =
            folder.writeDocument(QStringLiteral("show.qorlix"), sections, pictures);
        main = StartViewer({});
        main->openDocumentFile(path);
        settle();
    }
    Presentation* running() const { return main->presentation(); }
    // Starts the presentation and waits until its first screen is drawn whole.
    Presentation* start(bool fromCurrent = false) {
        main->startPresentation(fromCurrent);
        settle();
        if (running())
            running()->waitForScreen();
        return running();
    }
    // A screen named as in the tables: "contents", "end", "last", or "sN" / "sN+K" / "sN-K" for
    // the screen K after / before the first of section N.
    int screenNamed(const QString& name) const {
        const layout::ScreenPlan& plan = running()->plan();
        if (name == QLatin1String("contents"))
            return 0;
        if (name == QLatin1String("end"))
            return plan.count();
        if (name == QLatin1String("last"))
            return plan.count() - 1;
        const qsizetype sign = name.indexOf(QRegularExpression(QStringLiteral("[+-]")));
        if (sign < 0)
            return plan.firstScreen(name.mid(1).toInt());
        return plan.firstScreen(name.mid(1, sign - 1).toInt()) + name.mid(sign).toInt();
    }

private slots:
    void viewMenu() {
        main = StartViewer({});
        const QList<QAction*> menus = main->mnuMain->actions();
        QCOMPARE(menus.indexOf(main->mnuView->menuAction()),
                 menus.indexOf(main->mnuFile->menuAction()) + 1);
        QCOMPARE(withoutMnemonics(main->mnuView->title()), QStringLiteral("Вид"));
        QCOMPARE(withoutMnemonics(main->mnuViewPresent->text()), QStringLiteral("Начать показ"));
        QCOMPARE(main->mnuViewPresent->shortcut(), QKeySequence(Qt::Key_F5));
        QCOMPARE(withoutMnemonics(main->mnuViewPresentCurrent->text()),
                 QStringLiteral("Показ с текущего раздела"));
        QCOMPARE(main->mnuViewPresentCurrent->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_F5));
        QCOMPARE(withoutMnemonics(main->mnuViewScreen->title()), QStringLiteral("Экран показа"));
        // Without a document nothing starts.
        QVERIFY(!main->mnuViewPresent->isEnabled());
        QVERIFY(!main->mnuViewPresentCurrent->isEnabled());
        main->startPresentation(false);
        QVERIFY(!running());
        // One screen: nothing to pick, the screen is that one.
        QCOMPARE(QGuiApplication::screens().size(), 1);
        emit main->mnuView->aboutToShow();
        QVERIFY(!main->mnuViewScreen->isEnabled());
        QCOMPARE(main->mnuViewScreen->actions().size(), 1);
        QVERIFY(main->mnuViewScreen->actions()[0]->isChecked());
        QCOMPARE(main->presentationScreen(), QGuiApplication::primaryScreen());
    }

    // F5 from the contents, Shift+F5 from the section in front (the contents when it is); F5 and
    // Shift+F5 do nothing while a presentation runs.
    void starting() {
        open(sampleSections());
        QVERIFY(main->mnuViewPresent->isEnabled());
        main->show();
        // Shortcuts reach only the active window, so the key presses below would be lost without
        // this wait.
        QVERIFY(QTest::qWaitForWindowActive(main.get()));
        QTest::keyClick(main.get(), Qt::Key_F5, Qt::ShiftModifier);
        settle();
        QVERIFY(running());
        // The contents are in front after opening, so Shift+F5 starts at screen 0 just as F5 does.
        QCOMPARE(running()->current(), 0);
        QVERIFY(running()->isFullScreen());
        // The full geometry is compared and not the available one, so panels and docks have to be
        // covered as well.
        QCOMPARE(running()->geometry(), QGuiApplication::primaryScreen()->geometry());
        // Kept to compare with after three more attempts: F5 in the viewer, F5 in the presentation
        // and a direct call. The same object must still be running.
        Presentation* first = running();
        QTest::keyClick(main.get(), Qt::Key_F5);
        QTest::keyClick(running(), Qt::Key_F5);
        main->startPresentation(true);
        settle();
        QCOMPARE(running(), first);
        const QWidgetList tops = QApplication::topLevelWidgets();
        // The pointer comparison alone would not notice a second window that `main` does not know
        // of, so the visible ones are counted as well.
        QCOMPARE(std::count_if(
                     tops.cbegin(), tops.cend(),
                     [](QWidget* w) { return qobject_cast<Presentation*>(w) && w->isVisible(); }),
                 1);
        running()->leave();
        settle();
        QVERIFY(!running());

        // The entry at index 1 is the second section, "Второй". Clicking it brings its page to the
        // front, which makes it the current section for Shift+F5.
        click(labelsOf(frmArticles).at(1));
        settle();
        QTest::keyClick(main.get(), Qt::Key_F5, Qt::ShiftModifier);
        settle();
        QVERIFY(running());
        QCOMPARE(running()->current(), screenNamed("s1"));
        running()->leave();
        settle();
        // The same section is still in front, but plain F5 ignores it and starts from the
        // contents.
        QTest::keyClick(main.get(), Qt::Key_F5);
        settle();
        QVERIFY(running());
        QCOMPARE(running()->current(), 0);
        running()->leave();
    }

    // `actions` from screen `from`: keys by name (see keySpecs), "click" in the middle of the
    // screen, "link N" on the contents entry of section N, "wheel+" / "wheel-" a notch down / up.
    void stepping_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("blank"); // Presentation::Blank
        const int none = 0, black = 1, white = 2;
        for (const char* next : {"Right", "Down", "PgDn", "Space", "Enter", "N", "т"})
            QTest::addRow("next by %s", next) << "s0" << QStringList{next} << "s0+1" << none;
        QTest::newRow("next by a click") << "s0" << QStringList{"click"} << "s0+1" << none;
        QTest::newRow("next by the wheel") << "s0" << QStringList{"wheel+"} << "s0+1" << none;
        for (const char* back : {"Left", "Up", "PgUp", "Backspace", "P", "з"})
            QTest::addRow("previous by %s", back) << "s1" << QStringList{back} << "s1-1" << none;
        QTest::newRow("previous by the wheel") << "s2" << QStringList{"wheel-"} << "s1" << none;
        QTest::newRow("previous from the first screen stays")
            << "contents" << QStringList{"Left"} << "contents" << none;
        QTest::newRow("home") << "s2" << QStringList{"Home"} << "contents" << none;
        QTest::newRow("end") << "contents" << QStringList{"End"} << "last" << none;
        QTest::newRow("a link") << "contents" << QStringList{"link 2"} << "s2" << none;
        QTest::newRow("a section's number")
            << "contents" << QStringList{"2", "Enter"} << "s1" << none;
        QTest::newRow("two digits") << "s2" << QStringList{"1", "2", "Enter"} << "s2" << none;
        QTest::newRow("no such section") << "s1" << QStringList{"9", "Enter"} << "s1" << none;
        QTest::newRow("digits then another key forget the number")
            << "contents" << QStringList{"3", "Right", "Enter"} << "s0+1" << none;
        QTest::newRow("after the last screen: the end screen")
            << "last" << QStringList{"Right"} << "end" << none;
        QTest::newRow("past the end screen nothing changes")
            << "last" << QStringList{"Right", "Space", "click"} << "end" << none;
        QTest::newRow("back from the end screen") << "end" << QStringList{"Left"} << "last" << none;
        QTest::newRow("B: black") << "s1" << QStringList{"B"} << "s1" << black;
        QTest::newRow(".: black") << "s1" << QStringList{"."} << "s1" << black;
        QTest::newRow("W: white") << "s1" << QStringList{"W"} << "s1" << white;
        QTest::newRow("B twice: back") << "s1" << QStringList{"B", "B"} << "s1" << none;
        QTest::newRow("W after B: back") << "s1" << QStringList{"B", "W"} << "s1" << none;
        QTest::newRow("a step brings the screen back")
            << "s1" << QStringList{"B", "Right"} << "s1" << none;
        QTest::newRow("a step back brings the white screen back")
            << "s1" << QStringList{"W", "Left"} << "s1" << none;
        QTest::newRow("the step after it goes on")
            << "s1" << QStringList{"B", "Right", "Right"} << "s2" << none;
        QTest::newRow("Russian layout: и black") << "s1" << QStringList{"и"} << "s1" << black;
        QTest::newRow("Russian layout: ю black") << "s1" << QStringList{"ю"} << "s1" << black;
        QTest::newRow("Russian layout: ц white") << "s1" << QStringList{"ц"} << "s1" << white;
        QTest::newRow("Russian layout with Shift: Ц white")
            << "s1" << QStringList{"Shift+ц"} << "s1" << white;
        QTest::newRow("Russian layout: ц again, back")
            << "s1" << QStringList{"ц", "ц"} << "s1" << none;
    }
    void stepping() {
        QFETCH(QString, from);
        QFETCH(QStringList, actions);
        QFETCH(QString, shown);
        QFETCH(int, blank);
        fillModel(sampleSections(), {makeJpeg(320, 240, Qt::darkGreen)});
        CurrentDocumentPath = folder.path(QStringLiteral("show.qorlix"));
        main = StartViewer({});
        main->BuildContents();
        Presentation* show = start();
        QVERIFY(show);
        QVERIFY2(running()->plan().firstScreen(1) - running()->plan().firstScreen(0) >= 2,
                 "the first section is longer than a screen");
        show->goTo(screenNamed(from));
        for (const QString& action : actions) {
            if (action == QLatin1String("click")) {
                QTest::mouseClick(show, Qt::LeftButton, {}, show->rect().center());
            } else if (action.startsWith(QLatin1String("link "))) {
                const QList<std::pair<QRect, qsizetype>> links = show->links();
                const qsizetype section = action.mid(5).toInt();
                const auto link = std::find_if(links.cbegin(), links.cend(),
                                               [&](const auto& l) { return l.second == section; });
                QVERIFY(link != links.cend());
                QTest::mouseClick(show, Qt::LeftButton, {}, link->first.center());
            } else if (action.startsWith(QLatin1String("wheel"))) {
                sendWheel(show, QPointF(show->width() / 2.0, show->height() / 2.0),
                          action.endsWith(u'+') ? -120 : 120);
            } else {
                QVERIFY2(keySpecs().contains(action), qPrintable(action));
                sendKey(show, keySpecs()[action]);
            }
        }
        QCOMPARE(show->current(), screenNamed(shown));
        QCOMPARE(int(show->blank()), blank);
        // The screen shown is the one the plan places there.
        QVERIFY(show->waitForScreen());
        const QImage grabbed = show->grab().toImage();
        const QColor centre = grabbed.pixelColor(grabbed.rect().center());
        if (blank == 1)
            QCOMPARE(centre, QColor(Qt::black));
        else if (blank == 2)
            QCOMPARE(centre, QColor(Qt::white));
        else if (show->current() == show->count())
            QCOMPARE(show->texts(),
                     QStringList{QStringLiteral("Конец показа. Нажмите Esc, чтобы выйти.")});
        else if (show->current() == screenNamed("s2"))
            QCOMPARE(show->texts(),
                     (QStringList{QStringLiteral("Третий"), QStringLiteral("Подпись")}));
        show->leave();
    }

    // The wheel steps once for each notch's worth of turning (120), however the turn comes: a
    // high-resolution wheel's eighths of a notch add up, and turns back take off what was turned.
    void wheel_data() {
        QTest::addColumn<QList<int>>("deltas"); // each event's turn; negative towards the user
        QTest::addColumn<int>("steps");
        QTest::newRow("a notch towards the user") << QList<int>{-120} << 1;
        QTest::newRow("a notch away") << QList<int>{120} << -1;
        QTest::newRow("two notches at once") << QList<int>{-240} << 2;
        QTest::newRow("seven eighths of a notch") << QList<int>(7, -15) << 0;
        QTest::newRow("eight eighths of a notch") << QList<int>(8, -15) << 1;
        QTest::newRow("sixteen eighths of a notch") << QList<int>(16, -15) << 2;
        QTest::newRow("eight eighths away") << QList<int>(8, 15) << -1;
        QTest::newRow("halves to and fro") << QList<int>{-60, 60, -60} << 0;
        QTest::newRow("two halves") << QList<int>{-60, -60} << 1;
        QTest::newRow("a notch and a half, then the rest") << QList<int>{-180, -60} << 2;
    }
    void wheel() {
        QFETCH(QList<int>, deltas);
        QFETCH(int, steps);
        open(sampleSections());
        Presentation* show = start();
        QVERIFY(show);
        const int from = screenNamed("s0+1");
        QVERIFY(from + 2 <= show->count());
        show->goTo(from);
        for (const int delta : deltas)
            sendWheel(show, QPointF(show->width() / 2.0, show->height() / 2.0), delta);
        QCOMPARE(show->current(), from + steps);
        show->leave();
    }

    // Each step shows "N из M" for a while, N and M counted through the whole document, the
    // contents included, whichever screen the presentation started from; a black or a white
    // screen and the end screen show none. `shown`: the screen whose number shows, empty for none.
    void screenNumber_data() {
        QTest::addColumn<bool>("fromSection"); // Shift+F5 with the third section in front
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<QString>("shown");
        QTest::newRow("start") << false << QStringList{} << "contents";
        QTest::newRow("start from a section") << true << QStringList{} << "s2";
        QTest::newRow("a step") << false << QStringList{"Right"} << "s0";
        QTest::newRow("a step back from a section's start") << true << QStringList{"Left"} << "s1";
        QTest::newRow("a black screen") << false << QStringList{"B"} << "";
        QTest::newRow("a white screen") << true << QStringList{"W"} << "";
        QTest::newRow("black, then back") << false << QStringList{"B", "B"} << "contents";
        QTest::newRow("a step brings the blanked screen back")
            << false << QStringList{"Right", "W", "Right"} << "s0";
        QTest::newRow("the last screen") << false << QStringList{"End"} << "last";
        QTest::newRow("the end screen") << false << QStringList{"End", "Right"} << "";
    }
    void screenNumber() {
        QFETCH(bool, fromSection);
        QFETCH(QStringList, actions);
        QFETCH(QString, shown);
        open(sampleSections());
        if (fromSection) {
            click(labelsOf(frmArticles).at(2));
            settle();
        }
        Presentation* show = start(fromSection);
        QVERIFY(show);
        QCOMPARE(show->numberMs(), Presentation::kNumberMs);
        for (const QString& action : actions)
            sendKey(show, keySpecs()[action]);
        QCOMPARE(show->numberShown(), !shown.isEmpty());
        const QImage grabbed = show->grab().toImage();
        if (shown.isEmpty()) {
            QVERIFY(plain(grabbed, show->numberArea()));
        } else {
            QCOMPARE(show->current(), screenNamed(shown));
            QCOMPARE(show->numberText(),
                     QStringLiteral("%1 из %2").arg(screenNamed(shown) + 1).arg(show->count()));
            QVERIFY(!plain(grabbed, show->numberArea()));
        }
        show->leave();
    }

    // The number stands in the bottom right corner, under anything the screen shows and readable
    // on it (4.5 : 1 as painted), and goes when its time is up.
    void screenNumberPainted() {
        open(sampleSections());
        Presentation* show = start();
        show->goTo(screenNamed("s0")); // lines of text down to the screen's bottom
        QImage with, without;
        for (int tries = 0; tries < 2; ++tries) {
            const bool hint = show->hintShown(); // it may go meanwhile: then once more
            show->setNumberMs(Presentation::kNumberMs);
            show->step(1);
            QVERIFY(show->waitForScreen());
            show->setNumberMs(50);
            QVERIFY(show->numberShown());
            with = show->grab().toImage().convertToFormat(QImage::Format_RGB32);
            QTRY_VERIFY(!show->numberShown());
            without = show->grab().toImage().convertToFormat(QImage::Format_RGB32);
            if (show->hintShown() == hint)
                break;
        }
        QRect changed;
        QRgb darkest = qRgb(255, 255, 255);
        for (int y = 0; y < with.height(); ++y)
            for (int x = 0; x < with.width(); ++x) {
                if (with.pixel(x, y) == without.pixel(x, y))
                    continue;
                changed |= QRect(x, y, 1, 1);
                if (qGray(with.pixel(x, y)) < qGray(darkest))
                    darkest = with.pixel(x, y);
            }
        const QRect area = show->numberArea();
        QVERIFY(!changed.isEmpty());
        QVERIFY2(area.contains(changed), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                        .arg(changed.x())
                                                        .arg(changed.y())
                                                        .arg(changed.width())
                                                        .arg(changed.height())));
        QVERIFY(changed.left() > show->width() / 2 && changed.top() > show->height() * 3 / 4);
        // Nothing of the screen lies under it.
        QVERIFY(plain(without, area));
        const QColor background = without.pixelColor(area.topLeft());
        const double contrast = contrastRatio(QColor(darkest), background);
        QVERIFY2(contrast >= 4.5, qPrintable(QString::number(contrast)));
        // Below all the screen's own ink.
        const QImage screen = without.copy(0, 0, without.width(), area.top());
        QVERIFY(inkOf(without) == inkOf(screen));
        show->leave();
    }

    // A section continued on a further screen repeats its title there, marked as continued.
    void continuedTitle() {
        open(sampleSections());
        Presentation* show = start();
        show->goTo(screenNamed("s0"));
        QVERIFY(show->waitForScreen());
        QCOMPARE(show->texts().value(0), QStringLiteral("Первый"));
        for (int k = 1; screenNamed("s0") + k < screenNamed("s1"); ++k) {
            show->goTo(screenNamed("s0") + k);
            QVERIFY(show->waitForScreen());
            QCOMPARE(show->texts().value(0), QStringLiteral("Первый (продолжение)"));
        }
        show->goTo(screenNamed("s1"));
        QVERIFY(show->waitForScreen());
        QCOMPARE(show->texts().value(0), QStringLiteral("Второй"));
        show->leave();
    }

    // On a screen narrower than 16:9 the page is a 16:9 area across the screen's width, centred
    // vertically; what it shows starts at the same place on every screen, so nothing jumps.
    void screenArea_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("areaHeight");
        QTest::newRow("16:9") << QSize(1920, 1080) << 1080;
        QTest::newRow("wider than 16:9") << QSize(2560, 1080) << 1080;
        QTest::newRow("5:4") << QSize(1280, 1024) << 720;
        QTest::newRow("4:3") << QSize(1024, 768) << 576;
        QTest::newRow("portrait") << QSize(1080, 1920) << 608;
    }
    void screenArea() {
        QFETCH(QSize, size);
        QFETCH(int, areaHeight);
        fillModel(sampleSections(), {makeJpeg(320, 240, Qt::darkGreen)});
        const DocumentModel doc = Document;
        ScreenPrefetcher screens(doc, QStringLiteral("show"), size);
        const layout::ScreenPlan& plan = screens.plan();
        const int top = (size.height() - areaHeight) / 2;
        const int margin = int(layout::screenStyle(size.width(), size.height()).margin);
        QList<int> titleTops; // of the first section's screens
        for (int n = 0; n < plan.count(); ++n) {
            const PreparedScreen screen = screens.showComplete(n);
            QVERIFY(screen.complete);
            const QRect ink = inkOf(screen.image);
            const QString where = QStringLiteral("screen %1: ink from %2 to %3")
                                      .arg(n)
                                      .arg(ink.top())
                                      .arg(ink.bottom());
            QVERIFY2(ink.top() >= top + margin - 1 && ink.top() <= top + margin * 2 &&
                         ink.bottom() <= top + areaHeight - margin + 1,
                     qPrintable(where));
            if (plan.source(n).section == 0)
                titleTops.append(ink.top());
        }
        QVERIFY(titleTops.size() >= 2);
        QCOMPARE(std::count(titleTops.cbegin(), titleTops.cend(), titleTops[0]), titleTops.size());
    }

    // A caption stands under its picture, ending at the picture's right edge.
    void captionUnderPicture_data() {
        QTest::addColumn<QSize>("pixels");
        QTest::newRow("portrait") << QSize(120, 360);
        QTest::newRow("landscape") << QSize(400, 300);
        QTest::newRow("panorama") << QSize(1600, 200);
    }
    void captionUnderPicture() {
        QFETCH(QSize, pixels);
        open({{toCp1251(QStringLiteral("Фото")), {item(ikPicture, QStringLiteral("Подпись"), 0)}}},
             {makeJpeg(pixels.width(), pixels.height(), Qt::red)});
        Presentation* show = start();
        show->goTo(screenNamed("s0"));
        QVERIFY(show->waitForScreen());
        const QImage shown = show->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRect picture = areaOf(shown, Qt::red, 60);
        // The caption's ink: blue on white, its edges lighter blue.
        QRect caption;
        for (int y = picture.bottom() + 1; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) {
                const QColor c = shown.pixelColor(x, y);
                if (c.blue() - c.red() > 100 && c.blue() - c.green() > 100)
                    caption |= QRect(x, y, 1, 1);
            }
        const QString found = QStringLiteral("picture %1 to %2, caption %3 to %4")
                                  .arg(picture.left())
                                  .arg(picture.right())
                                  .arg(caption.left())
                                  .arg(caption.right());
        QVERIFY2(!picture.isEmpty() && !caption.isEmpty(), qPrintable(found));
        QVERIFY2(qAbs(caption.right() - picture.right()) <= 3 && caption.left() > picture.left(),
                 qPrintable(found));
        show->leave();
    }

    // Escape leaves; the viewer shows the section last presented, bringing its tab to the front or
    // opening it as its contents row does.
    void leaving_data() {
        QTest::addColumn<bool>("openBefore"); // the section's page already open
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("tab"); // the title of the tab in front afterwards
        QTest::addColumn<int>("tabs");
        QTest::newRow("contents") << false << "contents"
                                  << "Оглавление" << 1;
        QTest::newRow("section opened") << false << "s1"
                                        << "Второй" << 2;
        // Three tabs: the contents and two sections opened beforehand. Leaving must bring back the
        // existing tab of "Второй"; opening it again would make four.
        QTest::newRow("section's tab brought back") << true << "s1"
                                                    << "Второй" << 3;
        // The end screen belongs to no section, so the last one, "Третий", is opened next to the
        // contents.
        QTest::newRow("end screen: the last section") << false << "end"
                                                      << "Третий" << 2;
    }
    void leaving() {
        QFETCH(bool, openBefore);
        QFETCH(QString, last);
        QFETCH(QString, tab);
        QFETCH(int, tabs);
        open(sampleSections(), {makeJpeg(320, 240, Qt::darkGreen)});
        if (openBefore) {
            // Section 1 is opened first and section 0 after it, so the page expected in front at
            // the end is open but lies behind another.
            click(labelsOf(frmArticles).at(1));
            click(labelsOf(frmArticles).at(0));
            settle();
        }
        Presentation* show = start();
        // Set up before Escape is sent, so that the signal is caught. The count of exactly 1 also
        // rules out a second emission.
        QSignalSpy finished(show, &Presentation::finished);
        show->goTo(screenNamed(last));
        sendKey(show, {Qt::Key_Escape, "\x1b", 9});
        settle();
        QVERIFY(!running());
        QCOMPARE(finished.count(), 1);
        QCOMPARE(tabTitles().size(), tabs);
        QCOMPARE(main->TabControl->tabText(main->TabControl->currentIndex()), tab);
    }

    // While one screen is shown its neighbours are made on the worker; a step to one shows it
    // without making anything, and keeps no more than three screens.
    void preparedAhead() {
        // A large picture makes preparing a screen real work for the worker.
        open(sampleSections(), {makeJpeg(3000, 2000, Qt::darkGreen)});
        Presentation* show = start();
        show->goTo(screenNamed("s1"));
        // The order matters: the neighbours are asked for only after the screen has been painted,
        // so waiting for the worker before this could find it with nothing to do.
        settle(); // painted, then the neighbours are prepared
        show->waitForWorker();
        QVERIFY(show->isPrepared(screenNamed("s2")));
        QVERIFY(show->isPrepared(screenNamed("last")));
        QVERIFY(show->isPrepared(screenNamed("s1-1")));
        // The step reaches a screen that is ready. The one just left is now its neighbour and has
        // to stay prepared.
        show->step(1);
        QVERIFY(show->isPrepared(screenNamed("s1")));
        settle();
        show->waitForWorker();
        // Two screens behind the current one and so outside the three that are kept. Checked only
        // after the worker has finished, when the set of screens has settled.
        QVERIFY(!show->isPrepared(screenNamed("s1") - 1)); // forgotten
        show->leave();
    }

    // A step to a screen not made yet never waits for its picture: while the decode is held back
    // the step returns at once, the screen shows its texts with the picture's place left white
    // (no framed box) and its number, and the next key is handled; once the decode is let go the
    // picture comes. `steps` go from the contents to the third section's screen, its picture
    // there; `follow` is pressed while it is held back, and `after` is then shown ("" when the
    // presentation was left).
    void stepWithoutWaiting_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("follow");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("blank"); // Presentation::Blank
        const int none = 0, black = 1, white = 2;
        QTest::newRow("End, then B") << QStringList{"End"} << "B"
                                     << "s2" << black;
        QTest::newRow("End, then W") << QStringList{"End"} << "W"
                                     << "s2" << white;
        QTest::newRow("a section's number, then back") << QStringList{"3", "Enter"} << "Left"
                                                       << "s2-1" << none;
        QTest::newRow("a link, then on to the end screen") << QStringList{"link 2"} << "Right"
                                                           << "end" << none;
        QTest::newRow("End, then another section's number") << QStringList{"End"} << "2,Enter"
                                                            << "s1" << none;
        QTest::newRow("End, then Escape") << QStringList{"End"} << "Escape"
                                          << "" << none;
    }
    void stepWithoutWaiting() {
        QFETCH(QStringList, steps);
        QFETCH(QString, follow);
        QFETCH(QString, after);
        QFETCH(int, blank);
        open(sampleSections(), {makeJpeg(320, 240, Qt::darkGreen)});
        Presentation* show = start();
        QVERIFY(show);
        const int target = screenNamed("s2");
        QVERIFY(!show->isPrepared(target));
        const QList<std::pair<QRect, qsizetype>> links = show->links();
        const auto link =
            std::find_if(links.cbegin(), links.cend(), [](const auto& l) { return l.second == 2; });
        QVERIFY(link != links.cend());
        HeldDecodes held(10000);
        QElapsedTimer taken;
        taken.start();
        for (const QString& step : steps) {
            if (step == QLatin1String("link 2"))
                QTest::mouseClick(show, Qt::LeftButton, {}, link->first.center());
            else
                sendKey(show, keySpecs()[step]);
        }
        QVERIFY2(taken.elapsed() < 1000, qPrintable(QString::number(taken.elapsed())));
        QCOMPARE(show->current(), target);
        QVERIFY(show->numberShown());
        // Its texts come at once, the picture's place stays white.
        QTRY_COMPARE(show->texts(),
                     (QStringList{QStringLiteral("Третий"), QStringLiteral("Подпись")}));
        QVERIFY(!show->isComplete());
        const QImage held1 = show->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QVERIFY(areaOf(held1, Qt::darkGreen, 40).isEmpty());
        QVERIFY(!plain(held1, show->numberArea()));
        taken.restart();
        for (const QString& key : follow.split(u','))
            sendKey(show, keySpecs()[key]);
        QVERIFY2(taken.elapsed() < 1000, qPrintable(QString::number(taken.elapsed())));
        if (after.isEmpty()) {
            settle();
            QVERIFY(!running());
            held.release();
            QVERIFY(waitForPictureDecodes());
            return;
        }
        QCOMPARE(show->current(), screenNamed(after));
        QCOMPARE(int(show->blank()), blank);
        held.release();
        // Back on the picture's screen (a blank screen comes back): the picture is drawn where
        // the draft left its place white.
        show->goTo(target);
        QVERIFY(show->waitForScreen());
        const QImage whole = show->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRect picture = areaOf(whole, Qt::darkGreen, 40);
        QVERIFY(picture.width() > 100 && picture.height() > 100);
        QVERIFY(plain(held1, picture));
        QCOMPARE(held1.pixel(picture.center()), qRgb(255, 255, 255));
        show->leave();
    }

    // A camera's photo stands upright on its screen, whatever its Exif orientation, laid out by
    // its upright size.
    void pictureUpright_data() { addOrientationRows({160, 120}); }
    void pictureUpright() {
        QFETCH(QByteArray, jpeg);
        open({{toCp1251(QStringLiteral("Фото")), {item(ikPicture, QStringLiteral("Подпись"), 0)}}},
             {jpeg});
        Presentation* show = start();
        show->goTo(screenNamed("s0"));
        QVERIFY(show->waitForScreen());
        const QImage shown = show->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // The picture's area: where its red, green and yellow quarters lie (the caption is blue).
        QRect area;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) {
                const QColor c = shown.pixelColor(x, y);
                for (int corner : {0, 1, 3}) {
                    const QColor want = kUprightCorners[corner];
                    if (qAbs(c.red() - want.red()) + qAbs(c.green() - want.green()) +
                            qAbs(c.blue() - want.blue()) <
                        60)
                        area |= QRect(x, y, 1, 1);
                }
            }
        QVERIFY(!area.isEmpty());
        QVERIFY2(qAbs(area.width() * 3 - area.height() * 4) <= area.height() / 5,
                 qPrintable(QStringLiteral("%1 x %2").arg(area.width()).arg(area.height())));
        const QString problem = uprightCornersProblem(shown, area);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        show->leave();
    }

    // A picture whose decode would cost more than the budget shows as one the decoder refuses for
    // the memory its coefficients need: the framed box in its place.
    void pictureBeyondTheBudgetIsAFramedBox() {
        const QSize side(11000, 11000);
        const QByteArray costly = withFrame(makeProgressiveJpeg(16, 16, 499), 0xC2, 8, side);
        const QByteArray large =
            withFrame(makeJpeg(16, 16, Qt::red, JpegKind::Progressive), 0xC2, 8, side);
        QList<QImage> shown;
        for (const QByteArray& jpeg : {costly, large}) {
            open({{toCp1251(QStringLiteral("Фото")),
                   {item(ikPicture, QStringLiteral("Подпись"), 0)}}},
                 {jpeg});
            Presentation* show = start();
            show->goTo(screenNamed("s0"));
            QVERIFY(show->waitForScreen());
            shown.append(show->grab().toImage());
            show->leave();
            main.reset();
        }
        QCOMPARE(shown[0], shown[1]);
    }

    // The screen's texts are its accessible description; a step changes the name and the
    // description, which is what tells a screen reader. The object has the focus.
    void accessibleScreen() {
        open(sampleSections(), {makeJpeg(320, 240, Qt::darkGreen)});
        Presentation* show = start();
        QCOMPARE(QApplication::focusWidget(), show);
        QCOMPARE(show->accessibleDescription(), QStringLiteral("show\nПервый\nВторой\nТретий"));
        QCOMPARE(show->accessibleName(), QStringLiteral("Экран 1 из %1").arg(show->count()));
        // The events that carry the change need a platform's accessibility: the end-to-end test
        // hears them.
        show->goTo(screenNamed("s1"));
        QCOMPARE(show->accessibleName(),
                 QStringLiteral("Экран %1 из %2").arg(screenNamed("s1") + 1).arg(show->count()));
        QVERIFY(show->waitForScreen());
        QCOMPARE(show->accessibleDescription(), QStringLiteral("Второй\nЗаголовок\nТекст"));
        show->leave();
    }

    // The hint goes after three seconds; the pointer hides after two without movement and comes
    // back when moved.
    void hintAndPointer() {
        open(sampleSections());
        Presentation* show = start();
        QVERIFY(show->hintShown());
        QVERIFY(!show->pointerHidden());
        // Checks again and again until the pointer hides and gives up after four seconds, twice
        // the expected delay, so a slow machine does not fail it.
        QTRY_VERIFY_WITH_TIMEOUT(show->pointerHidden(), 4000);
        // The pointer goes after two seconds and the hint after three, so this moment lies between
        // the two and the hint must still be there.
        QVERIFY(show->hintShown());
        // Sent straight to the widget, so the test does not depend on where the real pointer is.
        QMouseEvent move(QEvent::MouseMove, QPointF(10, 10), show->mapToGlobal(QPointF(10, 10)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(show, &move);
        QVERIFY(!show->pointerHidden());
        // The hint has its own time: about one second is left of it here, and moving the pointer
        // must not keep it on the screen.
        QTRY_VERIFY_WITH_TIMEOUT(!show->hintShown(), 4000);
        show->leave();
    }
};

QTEST_MAIN(TestPresentation)
#include "tst_presentation.moc"
