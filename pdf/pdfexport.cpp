#include "pdf/pdfexport.h"

#include "core/atomicfilewriter.h"
#include "core/docopen.h"
#include "core/runaside.h"
#include "pdf/pdffinish.h"
#include "pdf/pdfrender.h"

#include <atomic>
#include <chrono>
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

struct StopOnExit {
    std::atomic<bool>& stop;
    ~StopOnExit() { stop = true; }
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

// Draws part `index` (not the first) on a thread of its own; its bytes count into the meter from
// elsewhere. A failure stops the others.
std::future<RenderResult> drawAside(const PartDrawing& d, const PartPlan& part, std::size_t index) {
    return runAside([d, &part, index] {
        QByteArray* out = &d.bytes[index];
        const WriteFn write = [&d, out](QByteArrayView piece) {
            *out += piece;
            d.meter.elsewhere += piece.size();
            return !d.stop.load();
        };
        RenderResult result = renderPart(d.doc, d.title, part, d.embeddable, write);
        if (!result.ok)
            d.stop = true;
        return result;
    });
}

// Draws the first part on this thread, which reports progress; a cancel or a failure stops the
// others.
RenderResult drawHere(const PartDrawing& d, const PartPlan& part) {
    RenderResult result = renderPart(d.doc, d.title, part, d.embeddable, [&](QByteArrayView piece) {
        d.bytes[0] += piece;
        if (d.meter.add(piece.size()) && !d.stop.load())
            return true;
        d.stop = true;
        return false;
    });
    if (!result.ok)
        d.stop = true;
    return result;
}

// Waits for the parts drawn aside, in order, adding their results; progress and cancelling go on
// while they finish.
void waitForOthers(std::vector<std::future<RenderResult>>& others, const PartDrawing& d,
                   QList<RenderResult>& results) {
    for (std::future<RenderResult>& other : others) {
        while (other.wait_for(std::chrono::milliseconds(50)) == std::future_status::timeout) {
            if (!d.meter.add(0))
                d.stop = true;
        }
        results.append(other.get());
    }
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

// Draws the parts, the first on this thread (which also reports progress) and the others each on
// a thread of its own. A cancel or a failure stops all of them.
Drawn drawParts(const DocumentModel& doc, const QString& title, int parts, Meter& meter) {
    const QList<PartPlan> plan = planParts(doc, partCount(parts));
    // Declared before the threads, which are waited for (also on an exception) before these go.
    std::vector<QByteArray> bytes(std::size_t(plan.size()));
    EmbeddablePictures embeddable(doc);
    std::atomic<bool> stop{false};
    const PartDrawing drawing{doc, title, embeddable, bytes, meter, stop};
    std::vector<std::future<RenderResult>> others;
    // Whichever way this is left, the other parts stop before they are waited for.
    const StopOnExit stopOthers{stop};
    for (qsizetype i = 1; i < plan.size(); ++i)
        others.push_back(drawAside(drawing, plan[i], std::size_t(i)));
    QList<RenderResult> results{drawHere(drawing, plan[0])};
    waitForOthers(others, drawing, results);
    return joinParts(bytes, results);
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
    // The drawn pages hold no picture data; they stay in memory for the final pass, which lets
    // each part go once it is copied.
    Drawn drawn = drawParts(doc, title, parts, meter);
    if (meter.cancelled())
        return {ExportStatus::Cancelled, {}};
    if (!drawn.ok)
        return failed(QStringLiteral("the pages could not be drawn"));

    QString finishError;
    bool changed = false;
    const bool finished = finishPdf(
        drawn.parts, drawn.pages, doc, drawn.links, drawn.outline,
        [&](QByteArrayView bytes) {
            return inPieces(bytes, meter, [&](QByteArrayView piece) { return out.write(piece); });
        },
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
