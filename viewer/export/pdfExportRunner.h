#pragma once
// File > Export to PDF: where to, whether to replace, the export under a progress box, and the
// report of a failure.
class QWidget;

// Exports the current document; does nothing while none is loaded.
void ExportDocumentToPdf(QWidget* parent);
