// The viewer's menus from the keyboard: one letter per entry, Alt and a menu's letter under the
// Russian and under a Latin layout, F10; accessible names without the "&" marks.
#include "tests/support/recentsandbox.h"
#include "tests/viewer/viewerfixture.h"
#include "ui/app.h"
#include "viewer/presentation/presentation.h"
#include "viewer/viewer.h"

#include <QAccessible>
#include <QMenu>
#include <QMenuBar>

using namespace qorlith;
using namespace qorlith::test;
using namespace viewertest;

namespace {

// The popup menu open, after closing it and any other.
QMenu* takeOpenMenu() {
    auto* open = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    while (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
    settle();
    return open;
}

// The letter marked in `text`, upper case; empty when it has none.
QString mnemonicLetter(const QString& text) {
    const QKeySequence mnemonic = QKeySequence::mnemonic(text);
    return mnemonic.isEmpty() ? QString() : QString(QChar(char16_t(mnemonic[0].key())));
}

// Presses and releases a key as the platform sends it (its Qt key, its character and its X11
// code) on `target`: the shortcuts are tried first, then the key goes to the widget and on to the
// widgets holding it.
void pressKey(QWidget* target, int key, Qt::KeyboardModifiers modifiers, const QString& text,
              quint32 x11Code) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers, x11Code, 0, 0, text);
    if (!qt_sendShortcutOverrideEvent(target, press.timestamp(), key, modifiers, text))
        QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, x11Code, 0, 0, text);
    QApplication::sendEvent(target, &release);
}

QString entryText(QAction* action) {
    return action->menu() ? action->menu()->title() : action->text();
}

} // namespace

class TestViewerMenus : public ViewerTest {
    Q_OBJECT
    using ViewerTest::ViewerTest;

    void start() {
        main = StartViewer(
            {folder.writeDocument(QStringLiteral("menus.qorlix"), sectionsNamed({"A", "B"}))});
        QVERIFY(QTest::qWaitForWindowActive(main.get()));
    }
    QMenu* menuNamed(const QString& name) const {
        if (name == QLatin1String("menu bar"))
            return nullptr;
        for (QMenu* menu : main->findChildren<QMenu*>())
            if (withoutMnemonics(menu->title()) == name)
                return menu;
        return nullptr;
    }

private slots:
    void cleanup() {
        takeOpenMenu();
        ViewerTest::cleanup();
    }

    // Every entry has a letter, none twice in a menu; names for assistive technology leave out the
    // marks.
    void letters_data() {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("letters");
        QTest::newRow("menu bar") << "menu bar" << QStringList{"Файл", "Вид"} << "ФВ";
        QTest::newRow("Файл") << "Файл"
                              << QStringList{"Открыть", "Последние документы", "Экспорт в PDF...",
                                             "Выход"}
                              << "ОПЭВ";
        QTest::newRow("Вид") << "Вид"
                             << QStringList{"Начать показ", "Показ с текущего раздела",
                                            "Экран показа", "Найти..."}
                             << "ПТЭН";
        QTest::newRow("Последние документы")
            << "Последние документы" << QStringList{"1 menus.qorlix", "Очистить список"} << "1О";
        QTest::newRow("Экран показа") << "Экран показа" << QStringList{"1: "} << "1";
    }
    void letters() {
        QFETCH(QString, menu);
        QFETCH(QStringList, names);
        QFETCH(QString, letters);
        ScriptedInteraction ui;
        start(); // the recent documents are on, in a home of this test alone (main)
        QMenu* shown = menuNamed(menu);
        if (shown)
            emit shown->aboutToShow(); // the recent documents and the screens are filled then
        const QList<QAction*> entries = shown ? shown->actions() : main->mnuMain->actions();
        QStringList seenNames, seenLetters;
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(
            shown ? static_cast<QWidget*>(shown) : main->mnuMain);
        QVERIFY(face);
        for (QAction* entry : entries) {
            if (entry->isSeparator())
                continue;
            const QString text = entryText(entry);
            seenLetters.append(mnemonicLetter(text));
            seenNames.append(withoutMnemonics(text));
        }
        QStringList accessibleNames;
        for (int i = 0; i < face->childCount(); ++i) {
            const QString name = face->child(i)->text(QAccessible::Name);
            if (!name.isEmpty())
                accessibleNames.append(name);
        }
        for (qsizetype i = 0; i < names.size(); ++i)
            QVERIFY2(seenNames.value(i).startsWith(names[i]), qPrintable(seenNames.join(u'|')));
        QCOMPARE(seenNames.size(), names.size());
        QCOMPARE(seenLetters.join(QString()), letters);
        QCOMPARE(accessibleNames, seenNames);
    }

    // Alt and a menu's letter opens that menu: by the Russian letter, and under a Latin layout by
    // the letter's key (Ф lies on A, В on D); F10 opens "Файл". Pressed on the contents page, the
    // keys a page leaves go on to the window.
    void keys_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<uint>("x11Code");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("opens"); // empty: none
        const int alt = Qt::AltModifier;
        QTest::newRow("Alt+Ф, Russian layout") << 0x0424 << "ф" << 38u << alt << "Файл";
        QTest::newRow("Alt+В, Russian layout") << 0x0412 << "в" << 40u << alt << "Вид";
        QTest::newRow("Alt+A, Latin layout") << int(Qt::Key_A) << "a" << 38u << alt << "Файл";
        QTest::newRow("Alt+D, Latin layout") << int(Qt::Key_D) << "d" << 40u << alt << "Вид";
        QTest::newRow("Alt+S, no menu's key") << int(Qt::Key_S) << "s" << 39u << alt << "";
        QTest::newRow("Alt+Ы, no menu's letter") << 0x042B << "ы" << 39u << alt << "";
        QTest::newRow("A without Alt") << int(Qt::Key_A) << "a" << 38u << 0 << "";
        QTest::newRow("Ctrl+A") << int(Qt::Key_A) << "" << 38u << int(Qt::ControlModifier) << "";
        QTest::newRow("Ctrl+Alt+D")
            << int(Qt::Key_D) << "" << 40u << int(Qt::ControlModifier | alt) << "";
        QTest::newRow("F10") << int(Qt::Key_F10) << "" << 76u << 0 << "Файл";
        QTest::newRow("Shift+F10") << int(Qt::Key_F10) << "" << 76u << int(Qt::ShiftModifier) << "";
    }
    void keys() {
        QFETCH(int, key);
        QFETCH(QString, text);
        QFETCH(uint, x11Code);
        QFETCH(int, modifiers);
        ScriptedInteraction ui;
        start();
        TextLabel* row = labelsOf(frmArticles).first();
        row->setFocus();
        QCOMPARE(QApplication::focusWidget(), row);
        pressKey(row, key, Qt::KeyboardModifiers(modifiers), text, x11Code);
        QMenu* open = takeOpenMenu();
        QTEST(open ? withoutMnemonics(open->title()) : QString(), "opens");
    }

    // While the presentation runs, F10 opens no menu, in the presentation nor in the main window.
    void f10DuringPresentation() {
        ScriptedInteraction ui;
        start();
        main->startPresentation(false);
        Presentation* shown = main->presentation();
        QVERIFY(shown);
        QVERIFY(QTest::qWaitForWindowActive(shown));
        QTest::keyClick(shown, Qt::Key_F10);
        QCOMPARE(takeOpenMenu(), nullptr);
        main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(main.get()));
        QTest::keyClick(main.get(), Qt::Key_F10);
        QCOMPARE(takeOpenMenu(), nullptr);
        QCOMPARE(main->presentation(), shown);
        shown->leave();
        settle();
        QTest::keyClick(main.get(), Qt::Key_F10);
        QCOMPARE(takeOpenMenu(), main->mnuFile);
    }
};

int main(int argc, char** argv) {
    const RecentSandbox home; // before the application object: Qt and GLib read the folders once
    Application app(argc, argv, QStringLiteral("ЦРХ"));
    TestViewerMenus test(&home);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_viewer_menus.moc"
