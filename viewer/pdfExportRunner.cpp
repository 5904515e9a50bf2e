#include "pdfExportRunner.h"

#include "coreUnit.h"
#include "interaction.h"
#include "pdfexport.h"

#include <QDir>
#include <QFileInfo>
#include <QScopedValueRollback>

void ExportDocumentToPdf(QWidget* parent) {
    using namespace qorlith;
    // The progress box lets events through while the export runs: no second export meanwhile.
    static bool running = false;
    if (running || CurrentDocumentPath.isEmpty())
        return;
    const QScopedValueRollback<bool> guard(running, true);
    const QString name = pdf::documentName(CurrentDocumentPath);
    const QString proposed =
        QFileInfo(CurrentDocumentPath).absoluteDir().filePath(name + QStringLiteral(".pdf"));
    const std::optional<QString> chosen = interaction().saveFileDialog(
        parent, {QStringLiteral("PDF files|*.pdf"), proposed, false, {}});
    if (!chosen)
        return;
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
