#include "pdfexport.h"

#include "pdffinish.h"
#include "pdfrender.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>
#include <set>

namespace qorlith::pdf {

namespace {

// Progress is reported at most once per this many bytes.
constexpr qint64 kReportEvery = qint64(1) << 20;
// Cairo hands over a picture's data in one piece; it is passed on in pieces of this size so that
// progress and cancelling keep up with large pictures.
constexpr qsizetype kPiece = qsizetype(4) << 20;

// Bytes the PDF is expected to take: every picture shown once, plus some for text and structure.
qint64 expectedSize(const DocumentModel& doc) {
    std::set<qint32> shown;
    qint64 bytes = 64 << 10;
    for (const QList<DocumentItem>& items : doc.SectionItems) {
        for (const DocumentItem& item : items) {
            bytes += 256 + item.caption.size();
            if (item.kind == ikPicture && item.pictureRef >= 0 &&
                item.pictureRef < doc.Pictures.size() && shown.insert(item.pictureRef).second)
                bytes += qint64(doc.Pictures[item.pictureRef].jpegData().size());
        }
    }
    return bytes + 1024 * doc.SectionTitles.size();
}

// Counts bytes across both passes, tells the caller now and then and remembers a cancel.
class Meter {
public:
    Meter(const ProgressFn& progress, qint64 total) : progress_(progress), total_(total) {}
    bool add(qint64 bytes) {
        done_ += bytes;
        if (progress_ && !cancelled_ && done_ - reported_ >= kReportEvery) {
            reported_ = done_;
            cancelled_ = !progress_(qMin(done_, total_), total_);
        }
        return !cancelled_;
    }
    bool cancelled() const { return cancelled_; }

private:
    const ProgressFn& progress_;
    qint64 total_;
    qint64 done_ = 0;
    qint64 reported_ = 0;
    bool cancelled_ = false;
};

// Passes bytes on in pieces, metering each.
template <typename Write> bool inPieces(QByteArrayView bytes, Meter& meter, Write write) {
    for (qsizetype done = 0; done < bytes.size();) {
        const qsizetype piece = qMin(kPiece, bytes.size() - done);
        if (!write(bytes.sliced(done, piece)) || !meter.add(piece))
            return false;
        done += piece;
    }
    return true;
}

ExportResult failed(const QString& why) {
    return {ExportStatus::Failed, why};
}

} // namespace

QString documentName(const QString& documentPath) {
    return QFileInfo(documentPath).completeBaseName();
}

ExportResult exportPdf(const DocumentModel& doc, const QString& title, const QString& outputPath,
                       const ProgressFn& progress) {
    const qint64 expected = expectedSize(doc);
    Meter meter(progress, 2 * expected); // drawing, then the final pass

    // The target is opened first, so that an unwritable one fails before any drawing.
    AtomicFileWriter out(outputPath);
    if (!out.open())
        return failed(out.errorString());
    // Cairo's drawing goes to a temporary file beside the target; the final pass reads it.
    const QFileInfo target(outputPath);
    QTemporaryFile drawn(
        target.absoluteDir().filePath(QStringLiteral(".%1.XXXXXX.part").arg(target.fileName())));
    if (!drawn.open())
        return failed(drawn.errorString());
    QString drawError;
    const RenderResult rendered = renderDocument(doc, title, [&](QByteArrayView bytes) {
        return inPieces(bytes, meter, [&](QByteArrayView piece) {
            if (drawn.write(piece.data(), piece.size()) == piece.size())
                return true;
            drawError = drawn.errorString();
            return false;
        });
    });
    if (meter.cancelled())
        return {ExportStatus::Cancelled, {}};
    if (!rendered.ok || !drawn.flush())
        return failed(drawError.isEmpty() ? drawn.errorString() : drawError);

    QString finishError;
    const bool finished = finishPdf(
        drawn.fileName(), rendered.links,
        [&](QByteArrayView bytes) {
            return inPieces(bytes, meter, [&](QByteArrayView piece) { return out.write(piece); });
        },
        &finishError);
    if (meter.cancelled())
        return {ExportStatus::Cancelled, {}};
    if (!finished)
        return failed(finishError.isEmpty() ? out.errorString() : finishError);
    drawn.close();
    drawn.remove();
    if (!out.commit())
        return failed(out.errorString());
    if (progress)
        progress(2 * expected, 2 * expected);
    return {ExportStatus::Ok, {}};
}

} // namespace qorlith::pdf
