#pragma once
// The second pass over the PDF that cairo drew, with qpdf: puts each picture's stored JPEG bytes
// in place of its placeholder, adds what cairo 1.16 cannot write soundly (the contents entries'
// links, the decode arrays of Adobe CMYK pictures) and writes the final file.
#include "pdfrender.h"

#include <QString>
#include <functional>

namespace qorlith::pdf {

// Receives the final file's bytes in order; returning false stops the pass.
using SinkFn = std::function<bool(QByteArrayView)>;

// False when the pass failed or was stopped; `error` then says why (empty when stopped).
bool finishPdf(const QByteArray& drawn, const DocumentModel& doc, const QList<LinkArea>& links,
               const SinkFn& sink, QString* error);

} // namespace qorlith::pdf
