#include "pdf/pdfrender.h"

#include "core/cp1251.h"
#include "layout/pagedraw.h"
#include "layout/pagelayout.h"
#include "pdf/huffmanjpeg.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace qorlith::pdf {

namespace {

struct CairoDeleter {
    void operator()(cairo_t* cr) const { cairo_destroy(cr); }
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};

// Zero-filled memory that every picture's stand-in surface points at: pages of an anonymous
// mapping that is never written take no memory, however many pictures refer to it.
class BlankPixels {
public:
    explicit BlankPixels(std::size_t size) : size_(qMax<std::size_t>(size, 1)) {
#ifdef __linux__
        void* p = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        data_ = p == MAP_FAILED ? nullptr : static_cast<unsigned char*>(p);
#else
        data_ = static_cast<unsigned char*>(std::calloc(size_, 1));
#endif
    }
    ~BlankPixels() {
#ifdef __linux__
        if (data_)
            munmap(data_, size_);
#else
        std::free(data_);
#endif
    }
    BlankPixels(const BlankPixels&) = delete;
    BlankPixels& operator=(const BlankPixels&) = delete;
    unsigned char* data() const {
        return data_;
    }

private:
    std::size_t size_;
    unsigned char* data_ = nullptr;
};

// A frame header and a comment naming the slot: all cairo reads of JPEG data, and all that
// goes through it. The final pass puts the stored bytes in its place.
QByteArray placeholderJpeg(int slot, const JpegFacts& frame) {
    const QByteArray comment = kPlaceholderComment + QByteArray::number(slot);
    QByteArray jpeg("\xFF\xD8\xFF\xFE", 4);
    auto word = [&jpeg](int v) {
        jpeg.append(char(v >> 8));
        jpeg.append(char(v & 0xFF));
    };
    word(int(comment.size()) + 2);
    jpeg += comment;
    jpeg.append("\xFF\xC0", 2);
    word(8 + 3 * frame.components);
    jpeg.append(char(8));
    word(frame.height);
    word(frame.width);
    jpeg.append(char(frame.components));
    for (int c = 0; c < frame.components; ++c) {
        jpeg.append(char(c + 1));
        jpeg.append(char(0x11));
        jpeg.append(char(0));
    }
    jpeg.append("\xFF\xD9", 2);
    return jpeg;
}

// Bytes of the largest stand-in surface the document's pictures need.
std::size_t largestStandIn(const DocumentModel& doc) {
    std::size_t largest = 0;
    for (const Picture& p : doc.Pictures) {
        const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_A1, p.width());
        largest = qMax(largest, std::size_t(qMax(stride, 0)) * std::size_t(p.height()));
    }
    return largest;
}

class Renderer {
public:
    Renderer(const DocumentModel& doc, const PartPlan& plan, EmbeddablePictures& embeddable,
             const WriteFn& write)
        : doc_(doc), plan_(plan), embeddable_(embeddable), write_(write),
          blank_(largestStandIn(doc)),
          layouter_(doc, layout::PageStyle(),
                    [this](const DocumentItem& item) { return shape(item); }) {
        const layout::PageStyle& style = layouter_.style();
        surface_.reset(cairo_pdf_surface_create_for_stream(&Renderer::writeChunk, this, style.width,
                                                           style.height));
        // 1.4: a classic cross-reference table and no object streams, which the final pass reads,
        // on every cairo (later ones pack objects into streams from 1.5 on).
        cairo_pdf_surface_restrict_to_version(surface_.get(), CAIRO_PDF_VERSION_1_4);
        cr_.reset(cairo_create(surface_.get()));
    }

    RenderResult run(const QString& title) {
        if (plan_.contents) {
            const QByteArray utf8Title = layout::utf8ForPango(title);
            cairo_pdf_surface_set_metadata(surface_.get(), CAIRO_PDF_METADATA_TITLE,
                                           utf8Title.constData());
            drawContents(layouter_.contents(utf8Title));
        }
        for (qsizetype i = plan_.first; i < plan_.end && ok(); ++i) {
            result_.sectionPages.append(result_.pages);
            result_.titles.append(layout::utf8ForPango(fromCp1251(doc_.SectionTitles[i])));
            drawPages(layouter_.section(i));
        }
        if (result_.pages == 0) { // a PDF has at least one page
            cairo_show_page(cr_.get());
            result_.pages = 1;
        }
        const bool drawn = ok();
        cr_.reset();
        cairo_surface_finish(surface_.get());
        pictureSurfaces_.clear();
        result_.ok =
            drawn && writeOk_ && cairo_surface_status(surface_.get()) == CAIRO_STATUS_SUCCESS;
        return result_;
    }

private:
    static cairo_status_t writeChunk(void* closure, const unsigned char* data,
                                     unsigned int length) {
        auto* self = static_cast<Renderer*>(closure);
        if (!self->writeOk_ ||
            !self->write_(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(length))))
            self->writeOk_ = false;
        return self->writeOk_ ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
    }

    bool ok() const { return writeOk_ && cairo_status(cr_.get()) == CAIRO_STATUS_SUCCESS; }

    void drawContents(const QList<layout::Page>& pages) {
        // Where each section starts is known only once all parts are drawn; the entries name the
        // section, and the export fills in the target pages. An entry's link covers the whole text
        // width, so that an empty title can be clicked too.
        const layout::PageStyle& style = layouter_.style();
        for (qsizetype p = 0; p < pages.size(); ++p) {
            for (const layout::PageBox& box : pages[p].boxes) {
                if (box.kind != layout::BoxKind::ContentsEntry || box.firstLine != 0)
                    continue;
                result_.links.append({result_.pages + int(p), box.index, 0, box.rect.x,
                                      style.height - box.rect.bottom(), box.rect.right(),
                                      style.height - box.rect.y});
            }
        }
        drawPages(pages);
    }

    void drawPages(const QList<layout::Page>& pages) {
        for (const layout::Page& page : pages) {
            if (!ok())
                return;
            layout::drawPage(
                cr_.get(), layouter_, page,
                [this](cairo_t* cr, const layout::PageBox& box) { drawPicture(cr, box); });
            cairo_show_page(cr_.get());
            ++result_.pages;
        }
    }

    // What the layout is to show for a picture: its slot and size when it can go into the PDF
    // (embeddable), else the framed box.
    layout::PictureShape shape(const DocumentItem& item) {
        const int slot = item.pictureRef;
        if (!drawnAsPicture(doc_, embeddable_, slot) || !pictureSurface(slot))
            return {};
        const QSize upright = doc_.Pictures[slot].uprightSize();
        return {slot, upright.width(), upright.height()};
    }

    // The picture's stand-in surface: one bit per pixel, never filled, carrying a placeholder JPEG
    // that names the slot (see pdfrender.h). One per slot, so a picture shown twice is stored once.
    cairo_surface_t* pictureSurface(int slot) {
        auto found = pictureSurfaces_.find(slot);
        if (found != pictureSurfaces_.end())
            return found->second.get();
        const JpegFacts& frame = doc_.Pictures[slot].facts();
        const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_A1, frame.width);
        unsigned char* pixels = blank_.data();
        if (!pixels)
            return nullptr;
        std::unique_ptr<cairo_surface_t, CairoDeleter> surface(cairo_image_surface_create_for_data(
            pixels, CAIRO_FORMAT_A1, frame.width, frame.height, stride));
        if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
            return nullptr;
        auto* held = new QByteArray(placeholderJpeg(slot, frame)); // as long as cairo needs it
        cairo_surface_set_mime_data(
            surface.get(), CAIRO_MIME_TYPE_JPEG,
            reinterpret_cast<const unsigned char*>(held->constData()), std::size_t(held->size()),
            [](void* p) { delete static_cast<QByteArray*>(p); }, held);
        cairo_surface_t* raw = surface.get();
        pictureSurfaces_.emplace(slot, std::move(surface));
        return raw;
    }

    // The picture's stand-in surface (its placeholder) where it has one.
    void drawPicture(cairo_t* cr, const layout::PageBox& box) {
        const layout::Rect& r = box.rect;
        const auto found = pictureSurfaces_.find(box.slot);
        if (found == pictureSurfaces_.end())
            layout::drawFramedBox(cr, r); // a picture that cannot be embedded
        else // turned upright by its placement; the bytes stay as stored
            layout::drawSurfaceInto(cr, found->second.get(), r,
                                    doc_.Pictures[box.slot].orientation());
    }

    const DocumentModel& doc_;
    const PartPlan plan_;
    EmbeddablePictures& embeddable_;
    const WriteFn& write_;
    bool writeOk_ = true;
    BlankPixels blank_;
    std::map<int, std::unique_ptr<cairo_surface_t, CairoDeleter>> pictureSurfaces_;
    layout::PageLayouter layouter_;
    std::unique_ptr<cairo_surface_t, CairoDeleter> surface_;
    std::unique_ptr<cairo_t, CairoDeleter> cr_;
    RenderResult result_;
};

} // namespace

bool embeddable(const Picture& picture) {
    const JpegFacts& f = picture.facts();
    const bool components = f.components == 1 || f.components == 3 || f.components == 4;
    // A picture beyond the decoding budget would cost a PDF reader as much as the viewer; it is
    // left out before any conversion would spend that work.
    return !picture.isEmpty() && !f.strayBytes && f.precision == 8 && components && f.width > 0 &&
           f.height > 0 && withinScanBudget(f) &&
           (!f.arithmetic || convertsToHuffman(picture.bytes().view()));
}

EmbeddablePictures::EmbeddablePictures(const DocumentModel& doc)
    : doc_(doc), decided_(std::size_t(doc.Pictures.size())),
      embeddable_(std::size_t(doc.Pictures.size()), false) {}

bool EmbeddablePictures::operator()(int slot) {
    if (slot < 0 || slot >= doc_.Pictures.size() || slot >= doc_.PictureInUse.size() ||
        !doc_.PictureInUse[slot])
        return false;
    std::call_once(decided_[std::size_t(slot)],
                   [&] { embeddable_[std::size_t(slot)] = embeddable(doc_.Pictures[slot]); });
    return embeddable_[std::size_t(slot)];
}

bool drawnAsPicture(const DocumentModel& doc, EmbeddablePictures& embeddable, int slot) {
    if (!embeddable(slot))
        return false;
    // Cairo's image surfaces end at 32767 pixels a side; a larger picture becomes the framed box
    // rather than putting the whole drawing into an error state.
    constexpr int kLargestSide = 32767;
    const JpegFacts& f = doc.Pictures[slot].facts();
    return f.width <= kLargestSide && f.height <= kLargestSide;
}

QList<int> picturesOnPages(const DocumentModel& doc) {
    QList<int> shown;
    std::vector<char> seen(std::size_t(doc.Pictures.size()), 0);
    // Only the sections that have a title are drawn, each with its items.
    const qsizetype sections = qMin(doc.SectionTitles.size(), doc.SectionItems.size());
    for (qsizetype i = 0; i < sections; ++i) {
        for (const DocumentItem& item : doc.SectionItems[i]) {
            const int slot = item.pictureRef;
            if (item.kind != ikPicture || slot < 0 || slot >= doc.Pictures.size() ||
                seen[std::size_t(slot)])
                continue;
            seen[std::size_t(slot)] = 1;
            shown.append(slot);
        }
    }
    return shown;
}

QList<PartPlan> planParts(const DocumentModel& doc, int parts) {
    // Rough drawing work, as measured: a section's page, each item, and each byte of text set
    // (a byte costs about a fiftieth of a page); a contents entry about a third of a page.
    constexpr qint64 kPage = 400, kItem = 230, kByte = 9, kEntry = 170;
    const qsizetype count = doc.SectionTitles.size();
    std::vector<qint64> work(std::size_t(count), 0);
    qint64 contents = 0; // the contents entries, drawn with the first part
    qint64 total = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const qint64 title = kByte * doc.SectionTitles[i].size();
        qint64 w = kPage + title;
        if (i < doc.SectionItems.size()) {
            for (const DocumentItem& item : doc.SectionItems[i]) {
                if (item.kind == ikHeader || item.kind == ikText || item.kind == ikPicture)
                    w += kItem + kByte * item.caption.size();
            }
        }
        work[std::size_t(i)] = w;
        contents += kEntry + title;
        total += w;
    }
    total += contents;
    const int wanted = int(qBound<qsizetype>(1, qsizetype(parts), qMax<qsizetype>(count, 1)));
    QList<PartPlan> plan{{0, 0, true}};
    qint64 done = contents;
    // Each part takes an equal share of the work left when it starts, so that the others still
    // share evenly when the contents alone take more than one part's share.
    qint64 start = 0, share = total / wanted;
    for (qsizetype i = 0; i < count; ++i) {
        if (plan.last().end > plan.last().first && done - start >= share && plan.size() < wanted) {
            plan.append({i, i, false});
            start = done;
            share = (total - done) / (wanted - plan.size() + 1);
        }
        done += work[std::size_t(i)];
        plan.last().end = i + 1;
    }
    return plan;
}

RenderResult renderPart(const DocumentModel& doc, const QString& title, const PartPlan& plan,
                        EmbeddablePictures& embeddable, const WriteFn& write) {
    Renderer renderer(doc, plan, embeddable, write);
    return renderer.run(title);
}

} // namespace qorlith::pdf
