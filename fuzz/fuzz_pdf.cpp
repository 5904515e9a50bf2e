// Feeds arbitrary bytes to the PDF export as a document: the reader (leaving out pictures whose
// header cannot be read, as qorlith2pdf does), then the export into a file in a temporary folder,
// drawn in one part on this thread: no thread per run, and leak checks that do not depend on when
// another thread lets go of what it holds (the join of parts is covered by the export's tests).
// Whatever the reader accepts must export, and the file must be a PDF that qpdf reads without a
// warning, with a page for the contents and one for each section, and every picture placeholder
// replaced.
#include "fuzz/templatefolder.h"
#include "pdf/pdfexport.h"
#include "pdf/pdfrender.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>

namespace {

// The output folder: in memory where the system offers it, as the export syncs the file it
// writes, which on a disk costs far more than the export itself.
QString outputFolderTemplate() {
    const QFileInfo shm(QStringLiteral("/dev/shm"));
    const QString base = shm.isDir() && shm.isWritable() ? shm.filePath() : QDir::tempPath();
    return QDir(base).filePath(QStringLiteral("qorlith-fuzz-pdf-XXXXXX"));
}

[[noreturn]] void fault(const char* what) {
    std::fprintf(stderr, "fuzz_pdf: %s\n", what);
    std::abort();
}

// Whether the data still is a placeholder (rather than the stored bytes of a picture that happen to
// start like one).
bool isPlaceholder(QByteArrayView data, const DocumentModel& doc) {
    const QByteArrayView prefix(qorlith::pdf::kPlaceholderComment);
    if (data.size() < 6 + prefix.size() || !data.startsWith("\xFF\xD8\xFF\xFE") ||
        data.sliced(6, prefix.size()) != prefix)
        return false;
    for (const qorlith::Picture& picture : doc.Pictures)
        if (picture.jpegData().view() == data)
            return false;
    return true;
}

void checkPdf(const QString& path, const DocumentModel& doc) {
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    pdf.setAttemptRecovery(false);
    try {
        pdf.processFile(path.toLocal8Bit().constData());
        std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(pdf).getAllPages();
        if (qsizetype(pages.size()) < 1 + doc.SectionTitles.size())
            fault("fewer pages than the contents and the sections");
        for (QPDFPageObjectHelper& page : pages) {
            for (auto& [name, image] : page.getImages()) {
                const std::shared_ptr<Buffer> raw = image.getRawStreamData();
                if (isPlaceholder(QByteArrayView(reinterpret_cast<const char*>(raw->getBuffer()),
                                                 qsizetype(raw->getSize())),
                                  doc))
                    fault("a picture placeholder was left in the PDF");
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "fuzz_pdf: qpdf: %s\n", e.what());
        fault("the exported file is no readable PDF");
    }
    if (pdf.anyWarnings())
        fault("qpdf warns about the exported file");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static qorlith::fuzz::TemplateFolder folder;
    static QTemporaryDir out(outputFolderTemplate());
    if (!out.isValid())
        fault("no temporary folder for the output");
    auto buffer = qorlith::ByteBuffer::allocate(size);
    if (size > 0)
        std::memcpy(buffer->data(), data, size);
    DocumentModel doc;
    try {
        if (qorlith::parseDocument(buffer, doc, qorlith::UnreadablePictures::LeaveOut) !=
            qorlith::ParseStatus::Ok)
            return 0;
    } catch (const qorlith::CoreError&) {
        return 0; // no template: not this target's concern
    }
    const QString pdfPath = out.filePath(QStringLiteral("out.pdf"));
    const qorlith::pdf::ExportResult result =
        qorlith::pdf::exportPdf(doc, QStringLiteral("fuzz"), pdfPath, {}, 1);
    if (result.status != qorlith::pdf::ExportStatus::Ok) {
        std::fprintf(stderr, "fuzz_pdf: %s\n", qPrintable(result.error));
        fault("a document that was read could not be exported");
    }
    checkPdf(pdfPath, doc);
    return 0;
}
