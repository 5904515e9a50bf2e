// Saves pictures of the designer's "Орфография" dialog as PNG files: the dialog alone, showing a
// misspelt word of a text, and the whole screen with the window behind it following the word.
// Run it on a display (under Xvfb), with whatever theme and scale the environment sets:
//   qorlith_spellingshots OUTPUT_FOLDER [NAME]
#include "core/cp1251.h"
#include "designer/dialogs/frmSpellingUnit.h"
#include "designer/frmDesignUnit.h"
#include "ui/app.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

namespace {

// Keeps the event loop turning for at least `ms` milliseconds, so timers and repaints run where a
// plain sleep would hold them up. The 20 caps one pass, so the total can overshoot slightly.
void settle(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

DocText cp(const char* utf8) {
    return qorlith::toCp1251(QString::fromUtf8(utf8));
}

} // namespace

int main(int argc, char** argv) {
    QTemporaryDir home;
    // Set before the application object exists, so whatever it reads at start-up already comes
    // from the temporary folder and not from the user's own settings.
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toLocal8Bit());
    qputenv("XDG_STATE_HOME", home.filePath(QStringLiteral("state")).toLocal8Bit());
    qputenv("ENCHANT_CONFIG_DIR", home.filePath(QStringLiteral("config/enchant")).toLocal8Bit());
    qputenv("QORLITH_NO_RECENT", "1");
    qputenv("QORLITH_NO_RECOVERY", "1");
    qorlith::Application app(argc, argv, QStringLiteral("Qorlith Studio"));
    // Read from Qt, which has by now taken out its own options such as -platform, so index 1 is
    // the output folder.
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: qorlith_spellingshots OUTPUT_FOLDER [NAME]\n");
        return 2;
    }
    const QString out = args.at(1);
    const QString name = args.value(2, QStringLiteral("spelling"));
    QDir().mkpath(out);

    Document = DocumentModel();
    SectionTitles = {cp("Введение"), cp("Основной раздел"), cp("Итоги")};
    // Runs parallel to SectionTitles: entry 1 belongs to "Основной раздел", the section selected
    // below, and its text holds the misspelt "Превет" and "раздил".
    SectionItems = {{{ikHeader, cp("Начало"), 0}},
                    {{ikHeader, cp("Что мы узнали"), 0},
                     {ikText,
                      cp("Первое предложение. Превет, это новый раздил <b>текста</b> & "
                         "ещё одно слово. Последнее."),
                      0}},
                    {{ikText, cp("Всё верно."), 0}}};
    frmDesign = new TfrmDesign();
    frmDesign->ListSections();
    frmDesign->selectSection(1);
    frmDesign->ShowSectionItems();
    frmDesign->show();
    settle(300);
    bool saved = false;
    // Queued before cmdSpellingClick because that call blocks while the modal dialog is open; the
    // dialog's own event loop then fires this timer.
    QTimer::singleShot(0, [&] {
        QElapsedTimer timer;
        timer.start();
        qorlith::designer::TfrmSpelling* dialog = nullptr;
        // Looks up the active modal widget afresh on each pass, for up to 10 seconds; a modal
        // window of another type casts to null and the wait goes on.
        while (timer.elapsed() < 10000 &&
               !((dialog = qobject_cast<qorlith::designer::TfrmSpelling*>(
                      QApplication::activeModalWidget())) &&
                 dialog->shown()))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (!dialog)
            return;
        settle(400);
        saved = dialog->grab().save(QDir(out).filePath(name + QStringLiteral(".png")));
        const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
        // The save stands before `&& saved` so the screen picture is written even if the first
        // save failed, while success still needs both.
        saved = screen.save(QDir(out).filePath(name + QStringLiteral("-screen.png"))) && saved;
        dialog->btnClose->click();
    });
    frmDesign->cmdSpellingClick();
    delete frmDesign;
    if (saved)
        std::printf("%s\n", qPrintable(QDir(out).filePath(name + QStringLiteral(".png"))));
    return saved ? 0 : 1;
}
