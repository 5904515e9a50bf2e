#include "pdf/pdfexport.h"

#include "core/atomicfilewriter.h"
#include "core/docopen.h"
#include "core/runaside.h"
#include "pdf/pdffinish.h"
#include "pdf/pdfpictures.h"
#include "pdf/pdfrender.h"

#include <atomic>
#include <chrono>
#include <exception>
#include <future>
#include <set>
#include <thread>
#include <vector>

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
                e.pictures += qint64(doc.Pictures[item.pictureRef].byteCount());
        }
    }
    e.pages += 1024 * doc.SectionTitles.size();
    return e;
}

// Counts bytes across both passes, tells the caller now and then and remembers a cancel. Only
// the calling thread adds; the parts drawn on other threads count into `elsewhere`, taken in here.
class Meter {
public:
    Meter(const ProgressFn& progress, qint64 total) : progress_(progress), total_(total) {}
    bool add(qint64 bytes) {
        done_ += bytes + elsewhere.exchange(0);
        if (progress_ && !cancelled_ && done_ - reported_ >= kReportEvery) {
            reported_ = done_;
            cancelled_ = !progress_(qMin(done_, total_), total_);
        }
        return !cancelled_;
    }
    bool cancelled() const { return cancelled_; }
    std::atomic<qint64> elsewhere{0};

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

// How many parts to draw at the same time, unless the caller says: one a core, four at most. At
// least two, so that joining is the path always taken; four keeps the glyphs in use well within
// cairo's process-wide glyph cache, which cairo 1.16 cannot safely shrink while another thread
// draws text.
int partCount(int asked) {
    return asked > 0 ? asked : int(qBound(2u, std::thread::hardware_concurrency(), 4u));
}

// Sets `stop` when left by an exception, so that whatever runs beside stops before it is waited
// for.
struct StopOnThrow {
    std::atomic<bool>& stop;
    const int exceptions = std::uncaught_exceptions();
    ~StopOnThrow() {
        if (std::uncaught_exceptions() > exceptions)
            stop = true;
    }
};

struct Drawn {
    QList<QByteArray> parts;
    QList<LinkArea> links;
    QList<OutlineItem> outline;
    int pages = 0;
    bool ok = true;
};

// What the parts drawn at the same time share: the document, where each part's bytes go, the meter
// and the flag that stops them all.
struct PartDrawing {
    const DocumentModel& doc;
    const QString& title;
    EmbeddablePictures& embeddable;
    std::vector<QByteArray>& bytes;
    Meter& meter;
    std::atomic<bool>& stop;
};

// Draws part `index` on a thread of its own; its bytes count into the meter from elsewhere. A
// failure stops the others.
std::future<RenderResult> drawAside(const PartDrawing& d, const PartPlan& part, std::size_t index) {
    return runAside([d, &part, index] {
        QByteArray* out = &d.bytes[index];
        const WriteFn write = [&d, out](QByteArrayView piece) {
            *out += piece;
            d.meter.elsewhere += piece.size();
            return !d.stop.load();
        };
        // A failure, thrown or not, stops the others at once.
        const StopOnThrow stopOthers{d.stop};
        RenderResult result = renderPart(d.doc, d.title, part, d.embeddable, write);
        if (!result.ok)
            d.stop = true;
        return result;
    });
}

// The parts' bytes in order, with pages counted across the parts: each section's first page is
// known now, for the outline and for the contents page's links (all in the first part).
Drawn joinParts(std::vector<QByteArray>& bytes, const QList<RenderResult>& results) {
    Drawn drawn;
    for (QByteArray& part : bytes)
        drawn.parts.append(std::move(part));
    QList<int> sectionPage;
    int offset = 0;
    for (const RenderResult& result : results) {
        drawn.ok = drawn.ok && result.ok;
        for (qsizetype k = 0; k < result.sectionPages.size(); ++k) {
            sectionPage.append(offset + result.sectionPages[k]);
            drawn.outline.append({result.titles[k], offset + result.sectionPages[k]});
        }
        offset += result.pages;
    }
    drawn.pages = offset;
    for (LinkArea link : results[0].links) {
        if (link.section < 0 || link.section >= sectionPage.size())
            continue;
        link.targetPage = sectionPage[link.section];
        drawn.links.append(link);
    }
    return drawn;
}

// The parts being drawn, each on a thread of its own, while this thread writes the pictures and
// reports progress. A cancel or a failure sets `stop`, which stops all of them.
class DrawnAside {
public:
    DrawnAside(const DocumentModel& doc, const QString& title, int parts, Meter& meter,
               EmbeddablePictures& embeddable, std::atomic<bool>& stop)
        : plan_(planParts(doc, partCount(parts))),
          bytes_(std::size_t(plan_.size())), drawing_{doc, title, embeddable, bytes_, meter, stop} {
        const StopOnThrow stopOthers{stop};
        for (qsizetype i = 0; i < plan_.size(); ++i)
            parts_.push_back(drawAside(drawing_, plan_[i], std::size_t(i)));
    }
    // Waits for the parts, in order; progress and cancelling go on while they finish.
    Drawn wait() {
        const StopOnThrow stopOthers{drawing_.stop};
        QList<RenderResult> results;
        for (std::future<RenderResult>& part : parts_) {
            while (part.wait_for(std::chrono::milliseconds(50)) == std::future_status::timeout) {
                if (!drawing_.meter.add(0))
                    drawing_.stop = true;
            }
            results.append(part.get());
        }
        return joinParts(bytes_, results);
    }

private:
    const QList<PartPlan> plan_;
    std::vector<QByteArray> bytes_;
    const PartDrawing drawing_;
    // Last, so that the threads are waited for (also on an exception) before what they use goes.
    std::vector<std::future<RenderResult>> parts_;
};

// What writing the file's start and the pictures ahead came to: not ok when stopped, or with
// the error that ended it.
struct Ahead {
    bool ok = false;
    QString error;
};

// Writes the file's header and the pictures the pages will show, while they are drawn; a failure
// or a cancel stops the drawing. Each picture is decided in its turn (an arithmetic-coded one is
// converted on trial), with progress and cancelling between them.
Ahead writeAhead(const DocumentModel& doc, EmbeddablePictures& embeddable, PdfOutput& pdf,
                 Pictures& pictures, Meter& meter, std::atomic<bool>& stop) {
    Ahead ahead;
    try {
        startPdf(pdf);
        for (const int slot : picturesOnPages(doc)) {
            if (!meter.add(0) || stop.load())
                throw Stopped();
            if (drawnAsPicture(doc, embeddable, slot))
                pictures.writeAhead(slot);
        }
        ahead.ok = true;
    } catch (const Stopped&) {
    } catch (const std::exception& e) {
        ahead.error = QString::fromLocal8Bit(e.what());
    }
    if (!ahead.ok)
        stop = true;
    return ahead;
}

// Why drawing and writing ahead did not both succeed, as the export's result.
ExportResult notDrawn(const DocumentModel& doc, const Meter& meter, const AtomicFileWriter& out,
                      const Ahead& ahead) {
    if (meter.cancelled())
        return {ExportStatus::Cancelled, {}};
    if (!out.errorString().isEmpty())
        return failed(out.errorString());
    if (!ahead.ok && !ahead.error.isEmpty()) {
        if (!picturesIntact(doc))
            return {ExportStatus::Failed, QStringLiteral("Файл изменился во время чтения"), true};
        return failed(ahead.error);
    }
    return failed(QStringLiteral("the pages could not be drawn"));
}

} // namespace

ExportResult exportPdf(const DocumentModel& doc, const QString& title, const QString& outputPath,
                       const ProgressFn& progress, int parts) {
    const Expected expected = expectedSize(doc);
    const qint64 total = 2 * expected.pages + expected.pictures; // drawing, then the final file
    Meter meter(progress, total);

    // The target is opened first, so that an unwritable one fails before any drawing.
    AtomicFileWriter out(outputPath);
    if (!out.open())
        return failed(out.errorString());
    std::atomic<bool> stop{false};
    const SinkFn sink = [&](QByteArrayView bytes) {
        return !stop.load() &&
               inPieces(bytes, meter, [&](QByteArrayView piece) { return out.write(piece); });
    };
    PdfOutput pdf(sink);
    Pictures pictures(doc, pdf);
    EmbeddablePictures embeddable(doc);
    // The drawn pages hold no picture data; they stay in memory for the final pass, which lets
    // each part go once it is copied. The pictures go out meanwhile.
    DrawnAside drawing(doc, title, parts, meter, embeddable, stop);
    const Ahead written = writeAhead(doc, embeddable, pdf, pictures, meter, stop);
    Drawn drawn = drawing.wait();
    if (meter.cancelled() || !drawn.ok || !written.ok)
        return notDrawn(doc, meter, out, written);

    QString finishError;
    bool changed = false;
    const bool finished = finishPdf(
        drawn.parts, drawn.pages, drawn.links, drawn.outline, pdf, pictures,
        [&] {
            changed = !picturesIntact(doc);
            return !changed && out.commit();
        },
        &finishError);
    if (meter.cancelled())
        return {ExportStatus::Cancelled, {}};
    if (changed || !picturesIntact(doc))
        return {ExportStatus::Failed, QStringLiteral("Файл изменился во время чтения"), true};
    if (!finished)
        return failed(finishError.isEmpty() ? out.errorString() : finishError);
    if (progress)
        progress(total, total);
    return {ExportStatus::Ok, {}};
}

} // namespace qorlith::pdf
