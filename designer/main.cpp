// qorlithStudio: the slide document designer.
#include "designer/designIcons.h"
#include "designer/dialogs/spellsearch.h"
#include "designer/frmDesignUnit.h"
#include "spell/spelling.h"
#include "ui/app.h"

#include <QStringList>

int main(int argc, char** argv) {
    qorlith::Application app(argc, argv, QStringLiteral("Qorlith Studio"));
    qorlith::spell::preloadDictionaries();
    QCoreApplication::setApplicationVersion(QStringLiteral(QORLITH_STUDIO_VERSION));
    QApplication::setWindowIcon(qorlith::designer::applicationIcon());
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();                    // the program itself
    qorlith::designer::prepareSpellingThread(); // its dictionaries load while the window opens
    const int code = qorlith::runGuarded([&] { StartDesigner(arguments); });
    // The window goes while app still lives: widgets must be destroyed before the QApplication,
    // and app itself is destroyed only when main returns. The exit code is therefore kept in a
    // variable across this delete instead of being returned at once.
    delete frmDesign;
    return code;
}
