/*
 * Fills the main window from the first argument, if there is one, before showing it, and passes
 * its ownership to the caller.
 */
#include "viewer/viewer.h"

#include "core/coreUnit.h"
#include "ui/interaction.h"
#include "viewer/frmMainUnit.h"

std::unique_ptr<TfrmMain> StartViewer(const QStringList& args) {
    auto main = std::make_unique<TfrmMain>();
    if (!args.isEmpty() && !args.first().isEmpty()) {
        main->loadDocumentFile(args.first());
        main->setDocumentCaption(QStringLiteral("Qorlith - "));
        main->BuildContents();
    }
    main->show();
    return main;
}
