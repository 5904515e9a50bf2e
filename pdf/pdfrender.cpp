#include "pdfrender.h"

#include "cp1251.h"
#include "jpegframe.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace qorlith::pdf {

namespace {

// A4 portrait in points, with 2 cm margins.
constexpr double kPageWidth = 595.276;
constexpr double kPageHeight = 841.890;
constexpr double kMargin = 56.693;
constexpr double kTextWidth = kPageWidth - 2 * kMargin;
constexpr double kTop = kMargin;
constexpr double kBottom = kPageHeight - kMargin;
constexpr double kGap = 6;
// Pictures are never shown larger than at 150 dots per inch.
constexpr double kPointsPerPixel = 72.0 / 150.0;

const char* const kFamily = "Liberation Sans";

struct TextStyle {
    double size;
    bool bold;
    PangoAlignment align;
    double red, green, blue;
};

constexpr TextStyle kDocumentTitle{22, true, PANGO_ALIGN_CENTER, 0, 0, 0};
constexpr TextStyle kContentsEntry{12, false, PANGO_ALIGN_LEFT, 0, 0, 1};
constexpr TextStyle kSectionTitle{18, true, PANGO_ALIGN_LEFT, 0, 0, 0};
constexpr TextStyle kHeader{14, true, PANGO_ALIGN_CENTER, 0, 0, 0};
constexpr TextStyle kText{11, false, PANGO_ALIGN_LEFT, 0, 0, 0};
constexpr TextStyle kCaption{10, false, PANGO_ALIGN_RIGHT, 0, 0, 1}; // the viewer's blue

// Document text as UTF-8 for Pango, which draws it as plain text. Control characters other than
// line breaks and tabs have no visible form and are left out, as on the viewer's pages.
QByteArray layoutText(const QString& text) {
    QString shown;
    shown.reserve(text.size());
    for (QChar c : text) {
        const ushort u = c.unicode();
        if ((u >= 0x20 && u != 0x7F) || u == '\t' || u == '\r' || u == '\n')
            shown.append(c);
    }
    return shown.toUtf8();
}

struct CairoDeleter {
    void operator()(cairo_t* cr) const { cairo_destroy(cr); }
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct GDeleter {
    void operator()(void* p) const { g_object_unref(p); }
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
QByteArray placeholderJpeg(int slot, const JpegFrame& frame) {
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
    Renderer(const DocumentModel& doc, const PartPlan& plan, const WriteFn& write)
        : doc_(doc), plan_(plan), write_(write), blank_(largestStandIn(doc)) {
        surface_.reset(cairo_pdf_surface_create_for_stream(&Renderer::writeChunk, this, kPageWidth,
                                                           kPageHeight));
        cr_.reset(cairo_create(surface_.get()));
        // A font map of the export's own, so that what it caches about fonts goes with it.
        fontMap_.reset(pango_cairo_font_map_new());
        context_.reset(pango_font_map_create_context(fontMap_.get()));
        pango_cairo_update_context(cr_.get(), context_.get());
        // Glyphs at their exact advances, not rounded to whole points: the text is set as the font
        // means it, and the page content needs no per-glyph position corrections.
        pango_context_set_round_glyph_positions(context_.get(), FALSE);
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        pango_cairo_context_set_font_options(context_.get(), options);
        cairo_font_options_destroy(options);
    }

    RenderResult run(const QString& title) {
        if (plan_.contents) {
            const QByteArray utf8Title = layoutText(title);
            cairo_pdf_surface_set_metadata(surface_.get(), CAIRO_PDF_METADATA_TITLE,
                                           utf8Title.constData());
            drawContents(utf8Title);
        }
        for (qsizetype i = plan_.first; i < plan_.end && ok(); ++i)
            drawSection(i);
        cairo_show_page(cr_.get());
        result_.pages = page_ + 1;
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

    void newPage() {
        cairo_show_page(cr_.get());
        ++page_;
        y_ = kTop;
    }

    // A new page for a section, unless the part has drawn nothing yet.
    void sectionPage() {
        if (drawn_)
            newPage();
        drawn_ = true;
    }

    // The layout of a style, made once and reused with each text set in it: the font, width,
    // wrapping and alignment stay.
    PangoLayout* layout(const QByteArray& utf8, const TextStyle& style) {
        std::unique_ptr<PangoLayout, GDeleter>& l = layouts_[&style];
        if (!l) {
            l.reset(pango_layout_new(context_.get()));
            PangoFontDescription* font = pango_font_description_new();
            pango_font_description_set_family_static(font, kFamily);
            pango_font_description_set_absolute_size(font, style.size * PANGO_SCALE);
            pango_font_description_set_weight(font,
                                              style.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
            pango_layout_set_font_description(l.get(), font);
            pango_font_description_free(font);
            pango_layout_set_width(l.get(), int(kTextWidth * PANGO_SCALE));
            pango_layout_set_wrap(l.get(), PANGO_WRAP_WORD_CHAR);
            pango_layout_set_alignment(l.get(), style.align);
        }
        pango_layout_set_text(l.get(), utf8.constData(), int(utf8.size()));
        return l.get();
    }

    // Draws the text line by line from the current position, going on to a new page where a line
    // does not fit. Gives the area of the lines drawn on the first page.
    LinkArea drawText(const QByteArray& utf8, const TextStyle& style) {
        PangoLayout* l = layout(utf8, style);
        cairo_set_source_rgb(cr_.get(), style.red, style.green, style.blue);
        LinkArea area;
        bool first = true;
        PangoLayoutIter* it = pango_layout_get_iter(l);
        double shift = y_; // page position of the layout's top
        do {
            PangoRectangle line;
            pango_layout_iter_get_line_extents(it, nullptr, &line);
            const double top = shift + double(line.y) / PANGO_SCALE;
            const double height = double(line.height) / PANGO_SCALE;
            if (top + height > kBottom && top > kTop) {
                newPage();
                shift = kTop - double(line.y) / PANGO_SCALE;
            }
            const double x = kMargin + double(line.x) / PANGO_SCALE;
            const double lineTop = shift + double(line.y) / PANGO_SCALE;
            const double baseline =
                shift + double(pango_layout_iter_get_baseline(it)) / PANGO_SCALE;
            cairo_move_to(cr_.get(), x, baseline);
            pango_cairo_show_layout_line(cr_.get(), pango_layout_iter_get_line_readonly(it));
            y_ = lineTop + height;
            if (first) {
                area = {page_, 0, 0, x, kPageHeight - y_, x, kPageHeight - lineTop};
                first = false;
            }
            if (page_ == area.page) {
                area.left = qMin(area.left, x);
                area.right = qMax(area.right, x + double(line.width) / PANGO_SCALE);
                area.bottom = kPageHeight - y_;
            }
        } while (pango_layout_iter_next_line(it));
        pango_layout_iter_free(it);
        return area;
    }

    void drawContents(const QByteArray& title) {
        drawn_ = true;
        drawText(title, kDocumentTitle);
        y_ += 3 * kGap;
        // Where each section starts is known only once all parts are drawn; the entries name the
        // section, and the export fills in the target pages.
        for (qsizetype i = 0; i < doc_.SectionTitles.size(); ++i) {
            y_ += kGap / 2;
            LinkArea entry =
                drawText(layoutText(fromCp1251(doc_.SectionTitles[i])), kContentsEntry);
            entry.section = i;
            entry.left = kMargin; // the whole width, so that an empty title can be clicked too
            entry.right = kMargin + kTextWidth;
            result_.links.append(entry);
        }
    }

    void drawSection(qsizetype i) {
        sectionPage();
        const QByteArray title = layoutText(fromCp1251(doc_.SectionTitles[i]));
        result_.sectionPages.append(page_);
        result_.titles.append(title);
        drawText(title, kSectionTitle);
        y_ += 2 * kGap;
        const QList<DocumentItem> none;
        const QList<DocumentItem>& items =
            i < doc_.SectionItems.size() ? doc_.SectionItems[i] : none;
        for (const DocumentItem& item : items) {
            if (!ok())
                return;
            switch (item.kind) {
            case ikHeader:
                y_ += kGap;
                drawText(layoutText(fromCp1251(item.caption)), kHeader);
                break;
            case ikText:
                y_ += kGap;
                drawText(layoutText(fromCp1251(item.caption)), kText);
                break;
            case ikPicture:
                y_ += kGap;
                drawPicture(item);
                drawText(layoutText(fromCp1251(item.caption)), kCaption);
                break;
            default:
                break; // other kinds have no place on a page
            }
        }
    }

    // The picture's stand-in surface: one bit per pixel, never filled, carrying a placeholder JPEG
    // that names the slot (see pdfrender.h). One per slot, so a picture shown twice is stored once.
    cairo_surface_t* pictureSurface(int slot, const JpegFrame& frame) {
        auto found = pictureSurfaces_.find(slot);
        if (found != pictureSurfaces_.end())
            return found->second.get();
        const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_A1, frame.width);
        unsigned char* pixels = blank_.data();
        if (!pixels)
            return nullptr;
        std::unique_ptr<cairo_surface_t, CairoDeleter> surface(cairo_image_surface_create_for_data(
            pixels, CAIRO_FORMAT_A1, frame.width, frame.height, stride));
        auto* held = new QByteArray(placeholderJpeg(slot, frame)); // as long as cairo needs it
        cairo_surface_set_mime_data(
            surface.get(), CAIRO_MIME_TYPE_JPEG,
            reinterpret_cast<const unsigned char*>(held->constData()), std::size_t(held->size()),
            [](void* p) { delete static_cast<QByteArray*>(p); }, held);
        cairo_surface_t* raw = surface.get();
        pictureSurfaces_.emplace(slot, std::move(surface));
        return raw;
    }

    // The picture's slot and frame when its data can go into the PDF as it is; -1 otherwise.
    int embeddableSlot(const DocumentItem& item, JpegFrame& frame) const {
        const int slot = item.pictureRef;
        if (slot < 0 || slot >= doc_.Pictures.size() || slot >= doc_.PictureInUse.size() ||
            !doc_.PictureInUse[slot])
            return -1;
        const Picture& picture = doc_.Pictures[slot];
        if (picture.isEmpty() || !readJpegFrame(picture.jpegData().view(), frame) ||
            frame.width != picture.width() || frame.height != picture.height())
            return -1;
        return slot;
    }

    // Makes room for something h high at the current position: a new page when it does not fit.
    void reserve(double h) {
        if (y_ + h > kBottom && y_ > kTop)
            newPage();
    }

    void drawPicture(const DocumentItem& item) {
        JpegFrame frame;
        const int slot = embeddableSlot(item, frame);
        cairo_surface_t* surface = slot >= 0 ? pictureSurface(slot, frame) : nullptr;
        if (!surface) {
            // A framed box stands in for a picture that cannot be embedded.
            const double w = kTextWidth / 2, h = w * 3 / 4;
            reserve(h);
            cairo_set_source_rgb(cr_.get(), 0.5, 0.5, 0.5);
            cairo_set_line_width(cr_.get(), 1);
            cairo_rectangle(cr_.get(), kMargin + kTextWidth - w + 0.5, y_ + 0.5, w - 1, h - 1);
            cairo_stroke(cr_.get());
            y_ += h + kGap / 2;
            return;
        }
        const double naturalW = frame.width * kPointsPerPixel;
        const double naturalH = frame.height * kPointsPerPixel;
        const double scale = qMin(1.0, qMin(kTextWidth / naturalW, (kBottom - kTop) / naturalH));
        const double w = naturalW * scale, h = naturalH * scale;
        reserve(h);
        cairo_save(cr_.get());
        cairo_translate(cr_.get(), kMargin + (kTextWidth - w) / 2, y_);
        cairo_scale(cr_.get(), w / frame.width, h / frame.height);
        cairo_set_source_surface(cr_.get(), surface, 0, 0);
        cairo_paint(cr_.get());
        cairo_restore(cr_.get());
        y_ += h + kGap / 2;
    }

    const DocumentModel& doc_;
    const PartPlan plan_;
    const WriteFn& write_;
    bool writeOk_ = true;
    BlankPixels blank_;
    std::unique_ptr<cairo_surface_t, CairoDeleter> surface_;
    std::unique_ptr<cairo_t, CairoDeleter> cr_;
    std::unique_ptr<PangoFontMap, GDeleter> fontMap_;
    std::unique_ptr<PangoContext, GDeleter> context_;
    std::map<int, std::unique_ptr<cairo_surface_t, CairoDeleter>> pictureSurfaces_;
    std::map<const TextStyle*, std::unique_ptr<PangoLayout, GDeleter>> layouts_;
    RenderResult result_;
    int page_ = 0;
    double y_ = kTop;
    bool drawn_ = false; // whether the part has drawn anything yet
};

} // namespace

QList<PartPlan> planParts(const DocumentModel& doc, int parts) {
    // Rough drawing work: a page's worth per section, and the text each item sets.
    const qsizetype count = doc.SectionTitles.size();
    std::vector<qint64> work(std::size_t(count), 0);
    qint64 contents = 0; // the contents entries, drawn with the first part
    qint64 total = 0;
    for (qsizetype i = 0; i < count; ++i) {
        qint64 w = 400 + doc.SectionTitles[i].size();
        if (i < doc.SectionItems.size()) {
            for (const DocumentItem& item : doc.SectionItems[i]) {
                if (item.kind == ikHeader || item.kind == ikText || item.kind == ikPicture)
                    w += 100 + item.caption.size();
            }
        }
        work[std::size_t(i)] = w;
        contents += 60 + doc.SectionTitles[i].size();
        total += w;
    }
    total += contents;
    const int wanted = int(qBound<qsizetype>(1, qsizetype(parts), qMax<qsizetype>(count, 1)));
    QList<PartPlan> plan{{0, 0, true}};
    qint64 done = contents;
    for (qsizetype i = 0; i < count; ++i) {
        const qint64 share = total * plan.size() / wanted;
        if (plan.last().end > plan.last().first && done >= share && plan.size() < wanted)
            plan.append({i, i, false});
        done += work[std::size_t(i)];
        plan.last().end = i + 1;
    }
    return plan;
}

RenderResult renderPart(const DocumentModel& doc, const QString& title, const PartPlan& plan,
                        const WriteFn& write) {
    Renderer renderer(doc, plan, write);
    return renderer.run(title);
}

} // namespace qorlith::pdf
