#include "pdfExportRunner.h"

#include "coreUnit.h"
#include "interaction.h"
#include "pdfexport.h"

#include <QDir>
#include <QFileInfo>

void ExportDocumentToPdf(QWidget* parent) {
    using namespace qorlith;
    if (CurrentDocumentPath.isEmpty())
        return;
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
    std::unique_ptr<ProgressReport> progress = interaction().beginProgress(
        parent, {QStringLiteral("Экспорт в PDF"), QStringLiteral("Документ сохраняется в PDF..."),
                 QStringLiteral("Отмена")});
    const pdf::ExportResult result =
        pdf::exportPdf(Document, name, path, [&progress](qint64 done, qint64 total) {
            return progress->update(done, total);
        });
    progress.reset();
    if (result.status == pdf::ExportStatus::Failed)
        showSaveFailed(parent);
}
