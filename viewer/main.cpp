// qorlithShow: shows a document given on the command line or opened from the File menu.
#include "ui/app.h"
#include "viewer/frmMainUnit.h"
#include "viewer/viewer.h"

#include <QIcon>
#include <QTimer>

int main(int argc, char** argv) {
    qorlith::Application app(argc, argv, QStringLiteral("ЦРХ"));
    std::unique_ptr<TfrmMain> main;
    const int code = qorlith::runGuarded([&] {
        main = StartViewer(QApplication::arguments().mid(1));
        QApplication::setWindowIcon(main->windowIcon());
        // For the benchmarks: the program ends once its window, with the contents page, has been
        // drawn for the first time.
        if (qEnvironmentVariableIsSet("QORLITH_QUIT_WHEN_SHOWN"))
            QTimer::singleShot(0, main.get(), [&main] {
                main->repaint();
                QApplication::quit();
            });
    });
    return code;
}
