#include "pdfexport.h"

#include "pdffinish.h"
#include "pdfrender.h"

#include <QFileInfo>
#include <set>

namespace qorlith::pdf {

namespace {

// Progress is reported at most once per this many bytes.
constexpr qint64 kReportEvery = qint64(256) << 10;
// The writer hands over a picture's data in one piece; it is passed on in pieces of this size so
// that progress and cancelling keep up with large pictures.
constexpr qsizetype kPiece = qsizetype(1) << 20;

// Bytes the drawn pages (text and structure) and the pictures are expected to take in the PDF.
struct Expected {
    qint64 pages = 64 << 10;
    qint64 pictures = 0;
};

Expected expectedSize(const DocumentModel& doc) {
    Expected e;
    std::set<qint32> shown; // a picture shown twice is stored once
    for (const QList<DocumentItem>& items : doc.SectionItems) {
        for (const DocumentItem& item : items) {
            e.pages += 256 + item.caption.size();
            if (item.kind == ikPicture && item.pictureRef >= 0 &&
                item.pictureRef < doc.Pictures.size() && shown.insert(item.pictureRef).second)
                e.pictures += qint64(doc.Pictures[item.pictureRef].jpegData().size());
        }
    }
    e.pages += 1024 * doc.SectionTitles.size();
    return e;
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
    const Expected expected = expectedSize(doc);
    const qint64 total = 2 * expected.pages + expected.pictures; // drawing, then the final file
    Meter meter(progress, total);

    // The target is opened first, so that an unwritable one fails before any drawing.
    AtomicFileWriter out(outputPath);
    if (!out.open())
        return failed(out.errorString());
    // The drawn pages hold no picture data; they stay in memory for the final pass.
    QByteArray drawn;
    const RenderResult rendered = renderDocument(doc, title, [&](QByteArrayView bytes) {
        drawn += bytes;
        return meter.add(bytes.size());
    });
    if (meter.cancelled())
        return {ExportStatus::Cancelled, {}};
    if (!rendered.ok)
        return failed(QStringLiteral("the pages could not be drawn"));

    QString finishError;
    const bool finished = finishPdf(
        drawn, doc, rendered.links,
        [&](QByteArrayView bytes) {
            return inPieces(bytes, meter, [&](QByteArrayView piece) { return out.write(piece); });
        },
        &finishError);
    if (meter.cancelled())
        return {ExportStatus::Cancelled, {}};
    if (!finished)
        return failed(finishError.isEmpty() ? out.errorString() : finishError);
    if (!out.commit())
        return failed(out.errorString());
    if (progress)
        progress(total, total);
    return {ExportStatus::Ok, {}};
}

} // namespace qorlith::pdf
