#include "viewer/export/pdfExportRunner.h"

#include "core/coreUnit.h"
#include "layout/pagelayout.h"
#include "pdf/pdfexport.h"
#include "ui/interaction.h"
#include "ui/startfolders.h"

#include <QDir>
#include <QFileInfo>
#include <QScopedValueRollback>

namespace {

// The folder last used for a PDF; else the document's own folder when the user may write it and
// it is not the preview copy's (an installed suite's data folder is neither); else the documents'.
QString pdfStartFolder(const QString& documentPath) {
    using namespace qorlith;
    if (const QString remembered = rememberedFolder(FileFolder::Pdf); !remembered.isEmpty())
        return remembered;
    const QFileInfo folder(QFileInfo(documentPath).absolutePath());
    if (folder.isDir() && folder.isWritable() && !isPreviewFolder(folder.filePath()))
        return QDir::toNativeSeparators(folder.filePath());
    return standardFolder(FileFolder::Pdf);
}

} // namespace

void ExportDocumentToPdf(QWidget* parent) {
    using namespace qorlith;
    // The progress box lets events through while the export runs: no second export meanwhile.
    static bool running = false;
    if (running || CurrentDocumentPath.isEmpty())
        return;
    const QScopedValueRollback<bool> guard(running, true);
    const QString name = layout::documentName(CurrentDocumentPath);
    const std::optional<QString> chosen =
        interaction().saveFileDialog(parent, {.filter = QStringLiteral("Файлы PDF|*.pdf"),
                                              .proposedName = name + QStringLiteral(".pdf"),
                                              .folder = pdfStartFolder(CurrentDocumentPath)});
    if (!chosen)
        return;
    rememberFolderOf(FileFolder::Pdf, *chosen);
    QString path = *chosen;
    if (!path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        path += QStringLiteral(".pdf");
    if (QFileInfo::exists(path) && !confirmReplace(parent))
        return;
    // The export works on its own copy of the model (sharing the pictures' bytes), whatever
    // happens to the document meanwhile.
    const DocumentModel document = Document;
    std::unique_ptr<ProgressReport> progress = interaction().beginProgress(
        parent, {QStringLiteral("Экспорт в PDF"), QStringLiteral("Документ сохраняется в PDF..."),
                 QStringLiteral("Отмена")});
    const pdf::ExportResult result =
        pdf::exportPdf(document, name, path, [&progress](qint64 done, qint64 total) {
            return progress->update(done, total);
        });
    progress.reset();
    if (result.status == pdf::ExportStatus::Failed)
        showSaveFailed(parent);
}
