/*
 * Loads, captions and fills the window before it is first shown; an empty first argument counts as
 * no document.
 */
#include "viewer.h"

#include "coreUnit.h"
#include "frmMainUnit.h"
#include "interaction.h"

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
