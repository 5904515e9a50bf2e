#include "layout/pagelayout.h"

#include "core/cp1251.h"

#include <QFileInfo>
#include <pango/pangocairo.h>

#include <array>
#include <vector>

namespace qorlith::layout {

QString documentName(const QString& documentPath) {
    return QFileInfo(documentPath).completeBaseName();
}

namespace {

// Slack for sums of heights that are meant to fit exactly.
constexpr double kEpsilon = 1e-6;

struct GDeleter {
    void operator()(void* p) const { g_object_unref(p); }
};
using LayoutPtr = std::unique_ptr<PangoLayout, GDeleter>;

constexpr int kFontStyles = 6;

int styleIndex(BoxKind kind) {
    switch (kind) {
    case BoxKind::DocumentTitle:
        return 0;
    case BoxKind::ContentsEntry:
        return 1;
    case BoxKind::SectionTitle:
        return 2;
    case BoxKind::Header:
        return 3;
    case BoxKind::Caption:
        return 5;
    default:
        return 4;
    }
}

const FontStyle& fontStyle(const PageStyle& style, int index) {
    const FontStyle* const styles[kFontStyles] = {&style.documentTitle, &style.contentsEntry,
                                                  &style.sectionTitle,  &style.header,
                                                  &style.text,          &style.caption};
    return *styles[index];
}

PangoAlignment pangoAlign(Align align) {
    switch (align) {
    case Align::Center:
        return PANGO_ALIGN_CENTER;
    case Align::Right:
        return PANGO_ALIGN_RIGHT;
    default:
        return PANGO_ALIGN_LEFT;
    }
}

bool isHeading(BoxKind kind) {
    return kind == BoxKind::SectionTitle || kind == BoxKind::Header;
}

// A text's lines within the layouter's list of the current layout, and the Pango layout that set
// them.
struct TextRun {
    PangoLayout* layout = nullptr;
    int first = 0, count = 0;
    double height = 0;
};

// An item of a section as it goes on the pages: a text, or a picture with its caption.
struct Entry {
    BoxKind kind = BoxKind::Text;
    qsizetype index = 0;
    double gap = 0;   // before it, unless it starts a page
    int text = -1;    // a text, or a picture's caption
    int slot = -1;    // a picture
    double width = 0; // a picture as shown
    double height = 0;
    double naturalWidth = 0, naturalHeight = 0; // a picture at its largest
};

} // namespace

QByteArray utf8ForPango(const QString& text) {
    QString shown;
    shown.reserve(text.size());
    for (QChar c : text) {
        const ushort u = c.unicode();
        if ((u >= 0x20 && u != 0x7F) || u == '\t' || u == '\r' || u == '\n')
            shown.append(c);
    }
    return shown.toUtf8();
}

struct PageLayouter::Private {
    const DocumentModel& doc;
    const PageStyle style;
    const PictureFn picture;
    std::unique_ptr<PangoFontMap, GDeleter> fontMap;
    std::unique_ptr<PangoContext, GDeleter> context;
    // Pango layouts per font style, reused from one layout to the next; those of the current
    // layout hold its lines.
    std::array<std::vector<LayoutPtr>, kFontStyles> pool;
    std::array<std::size_t, kFontStyles> used{};
    std::vector<SetLine> lines;
    std::vector<TextRun> texts;
    // The pages being laid out, and where the next thing goes on the last one.
    QList<Page> pages;
    double y = 0;
    bool empty = true; // nothing on the last page yet
    // The section's title as each further page of it repeats it (-1: not repeated), the section,
    // and the room the title takes there.
    int repeatedTitle = -1;
    qsizetype repeatedSection = -1;
    double repeatedRoom = 0;

    Private(const DocumentModel& d, const PageStyle& s, PictureFn p)
        : doc(d), style(s), picture(std::move(p)) {
        // A font map of the layouter's own, so that what it caches about fonts goes with it.
        fontMap.reset(pango_cairo_font_map_new());
        context.reset(pango_font_map_create_context(fontMap.get()));
        // Glyphs at their exact advances, not rounded to whole units, and metrics without hinting:
        // the text is set as the font means it, and a PDF's page content needs no per-glyph
        // position corrections.
        pango_context_set_round_glyph_positions(context.get(), FALSE);
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        pango_cairo_context_set_font_options(context.get(), options);
        cairo_font_options_destroy(options);
    }

    // The height anything may take on a page: what is under a repeated title.
    double available() const { return style.bottom() - style.top() - repeatedRoom; }

    void start() {
        lines.clear();
        texts.clear();
        used.fill(0);
        pages.clear();
        repeatedTitle = -1;
        repeatedSection = -1;
        repeatedRoom = 0;
        newPage();
    }

    QList<Page> finish() {
        // Layouts the last one did not need go; those it used stay for the next.
        for (int s = 0; s < kFontStyles; ++s)
            pool[s].resize(used[s]);
        return std::move(pages);
    }

    void newPage() {
        pages.append(Page());
        y = style.top();
        empty = true;
        if (repeatedTitle >= 0)
            putTitle(repeatedTitle);
    }

    // A section's title at the top of a page, above the room that every page of it keeps.
    void putTitle(int text) {
        const TextRun& run = texts[std::size_t(text)];
        PageBox box;
        box.kind = BoxKind::SectionTitle;
        box.index = repeatedSection;
        box.rect = {style.margin, y, style.textWidth(), run.height};
        box.text = text;
        box.endLine = run.count;
        pages.last().boxes.append(box);
        y += repeatedRoom;
    }

    // Whether something `h` high fits `gap` below the last thing on the page. On an empty page
    // everything fits: what is taller than a page is placed from its top.
    bool fits(double gap, double h) const {
        return empty || y + gap + h <= style.bottom() + kEpsilon;
    }

    // Goes on to a new page unless `h` fits after `gap`; then steps over the gap where one is due.
    void makeRoom(double gap, double h) {
        if (!fits(gap, h))
            newPage();
        else if (!empty)
            y += gap;
    }

    PangoLayout* layoutFor(int s) {
        std::vector<LayoutPtr>& layouts = pool[s];
        if (used[s] < layouts.size())
            return layouts[used[s]++].get();
        const FontStyle& font = fontStyle(style, s);
        LayoutPtr l(pango_layout_new(context.get()));
        PangoFontDescription* description = pango_font_description_new();
        pango_font_description_set_family(description, style.family.constData());
        pango_font_description_set_absolute_size(description, font.size * PANGO_SCALE);
        pango_font_description_set_weight(description,
                                          font.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
        pango_layout_set_font_description(l.get(), description);
        pango_font_description_free(description);
        pango_layout_set_wrap(l.get(), PANGO_WRAP_WORD_CHAR);
        pango_layout_set_alignment(l.get(), pangoAlign(font.align));
        layouts.push_back(std::move(l));
        ++used[s];
        return layouts.back().get();
    }

    // Sets a text in the font of `kind` across the text area and keeps its lines; gives the text's
    // number.
    int setText(BoxKind kind, const QByteArray& utf8) {
        PangoLayout* l = layoutFor(styleIndex(kind));
        pango_layout_set_text(l, utf8.constData(), int(utf8.size()));
        texts.push_back({l});
        wrap(int(texts.size()) - 1, style.textWidth());
        return int(texts.size()) - 1;
    }

    // Sets a text's lines again, `width` wide. Its lines go to the list's end; those it had before
    // are no longer used.
    void wrap(int text, double width) {
        TextRun& run = texts[std::size_t(text)];
        pango_layout_set_width(run.layout, int(width * PANGO_SCALE));
        run.first = int(lines.size());
        run.count = 0;
        run.height = 0;
        PangoLayoutIter* it = pango_layout_get_iter(run.layout);
        do {
            PangoRectangle extents;
            pango_layout_iter_get_line_extents(it, nullptr, &extents);
            SetLine line;
            line.line = pango_layout_iter_get_line_readonly(it);
            line.x = double(extents.x) / PANGO_SCALE;
            line.width = double(extents.width) / PANGO_SCALE;
            line.height = double(extents.height) / PANGO_SCALE;
            line.ascent = double(pango_layout_iter_get_baseline(it) - extents.y) / PANGO_SCALE;
            lines.push_back(line);
            run.height += line.height;
            ++run.count;
        } while (pango_layout_iter_next_line(it));
        pango_layout_iter_free(it);
    }

    double firstLineHeight(int text) const {
        return lines[std::size_t(texts[std::size_t(text)].first)].height;
    }

    // Places a text's lines from `gap` below the last thing, going on to a new page where a line
    // does not fit: one box per page it reaches.
    void placeText(BoxKind kind, qsizetype index, int text, double gap, double width = -1) {
        const TextRun& run = texts[std::size_t(text)];
        bool open = false; // a box of this text on the current page
        for (int k = 0; k < run.count; ++k) {
            const double h = lines[std::size_t(run.first + k)].height;
            if (!fits(k == 0 ? gap : 0, h)) {
                newPage();
                open = false;
            } else if (k == 0 && !empty) {
                y += gap;
            }
            if (!open) {
                PageBox box;
                box.kind = kind;
                box.index = index;
                box.rect = {style.margin, y, width < 0 ? style.textWidth() : width, 0};
                box.text = text;
                box.firstLine = k;
                pages.last().boxes.append(box);
                open = true;
            }
            PageBox& box = pages.last().boxes.last();
            y += h;
            box.endLine = k + 1;
            box.rect.height = y - box.rect.y;
            empty = false;
        }
    }

    // The picture's size for a height of at most `maxHeight`: its own at most, fitted to the width.
    void fitPicture(Entry& e, double maxHeight) const {
        const double scale = qMax(
            0.0, qMin(1.0, qMin(style.textWidth() / e.naturalWidth, maxHeight / e.naturalHeight)));
        e.width = e.naturalWidth * scale;
        e.height = e.naturalHeight * scale;
    }

    double captionHeight(const Entry& e) const { return texts[std::size_t(e.text)].height; }

    // The width from the text area's left to the picture's right edge, where its caption ends: a
    // picture is centred, the framed box stands at the right.
    double captionWidth(const Entry& e) const {
        return e.slot >= 0 ? (style.textWidth() + e.width) / 2 : style.textWidth();
    }

    // Fits the picture to the height `limit` gives for its caption's height, the caption wrapped to
    // end at the picture's right edge. A narrower picture can wrap its caption onto more lines, so
    // this goes round until the caption keeps its height; should it not settle, the picture is
    // fitted to the caption as the narrowest picture would wrap it, which a wider one does not
    // exceed.
    void fitWithCaption(Entry& e, const std::function<double(double)>& limit) {
        constexpr int kRounds = 4;
        for (int round = 0; round < kRounds; ++round) {
            const double caption = captionHeight(e);
            fitPicture(e, limit(caption));
            wrap(e.text, captionWidth(e));
            if (captionHeight(e) <= caption + kEpsilon)
                return;
        }
        wrap(e.text, style.textWidth() / 2);
        fitPicture(e, limit(captionHeight(e)));
        wrap(e.text, captionWidth(e));
    }

    // A picture with its caption, or a text in full.
    double fullHeight(const Entry& e) const {
        if (e.kind == BoxKind::Picture)
            return e.height + style.gap / 2 + captionHeight(e);
        return texts[std::size_t(e.text)].height;
    }

    // What of an entry must stay on the page with what comes before it: a picture with its
    // caption (its first line when the caption is too tall to go with it), a text's first line.
    double leadHeight(const Entry& e) const {
        if (e.kind != BoxKind::Picture)
            return firstLineHeight(e.text);
        const double full = fullHeight(e);
        return full <= available() + kEpsilon ? full
                                              : e.height + style.gap / 2 + firstLineHeight(e.text);
    }

    Entry pictureEntry(const DocumentItem& item, qsizetype index, double gap) {
        Entry e{BoxKind::Picture, index, gap};
        const PictureShape shape = picture ? picture(item) : PictureShape();
        if (shape.slot >= 0 && shape.width > 0 && shape.height > 0) {
            e.slot = shape.slot;
            e.naturalWidth = shape.width * style.unitsPerPixel;
            e.naturalHeight = shape.height * style.unitsPerPixel;
        } else {
            // The framed box: half the text width, in the shape of a photograph.
            e.naturalWidth = style.textWidth() / 2;
            e.naturalHeight = e.naturalWidth * 3 / 4;
        }
        e.naturalWidth = qMax(e.naturalWidth, kEpsilon);
        e.naturalHeight = qMax(e.naturalHeight, kEpsilon);
        e.text = setText(BoxKind::Caption, utf8ForPango(fromCp1251(item.caption)));
        // Picture and caption fit one page, unless the caption alone takes most of it: then the
        // picture takes at most half a page and the caption goes on after it.
        fitWithCaption(e, [this](double caption) {
            const double withCaption = available() - style.gap / 2 - caption;
            return withCaption >= available() / 4 ? withCaption : available() / 2;
        });
        return e;
    }

    // A picture after a run of headings that would not fit one page with them is made smaller
    // still, so that the headings stay with it; but not below a quarter of the page.
    void shrinkAfterHeadings(std::vector<Entry>& entries) {
        for (std::size_t p = 1; p < entries.size(); ++p) {
            Entry& e = entries[p];
            if (e.kind != BoxKind::Picture || !isHeading(entries[p - 1].kind))
                continue;
            double run = e.gap;
            std::size_t q = p;
            while (q > 0 && isHeading(entries[q - 1].kind)) {
                --q;
                run += fullHeight(entries[q]) +
                       (q > 0 && isHeading(entries[q - 1].kind) ? entries[q].gap : 0);
            }
            if (run + fullHeight(e) - available() <= kEpsilon)
                continue;
            const Entry before = e;
            fitWithCaption(e, [&](double caption) {
                return qMin(before.height, available() - run - style.gap / 2 - caption);
            });
            if (e.height < qMin(before.height, available() / 4)) {
                e = before;
                wrap(e.text, captionWidth(e));
            }
        }
    }

    void placePicture(const Entry& e) {
        makeRoom(e.gap, e.height);
        PageBox box;
        box.kind = BoxKind::Picture;
        box.index = e.index;
        box.slot = e.slot;
        // Centred; the framed box stands at the right. The caption under it ends where it ends.
        const double right = style.margin + captionWidth(e);
        box.rect = {right - e.width, y, e.width, e.height};
        pages.last().boxes.append(box);
        y += e.height;
        empty = false;
        placeText(BoxKind::Caption, e.index, e.text, style.gap / 2, captionWidth(e));
    }

    // Has each further page of section `index` start with its title and the style's mark of a
    // continuation, unless that would take more than a quarter of a page. Every page of the
    // section then keeps the same room under its title, the first (whose title is `titleText`)
    // too, so that what fits under one title fits under any.
    bool repeatTitle(qsizetype index, int titleText, const QByteArray& title) {
        if (style.continued.isEmpty())
            return false;
        const int text = setText(BoxKind::SectionTitle, title + style.continued);
        const double room =
            qMax(texts[std::size_t(text)].height, texts[std::size_t(titleText)].height) +
            3 * style.gap;
        if (room > available() / 4)
            return false;
        repeatedTitle = text;
        repeatedSection = index;
        repeatedRoom = room;
        return true;
    }

    void placeEntries(const std::vector<Entry>& entries) {
        for (std::size_t p = 0; p < entries.size(); ++p) {
            const Entry& e = entries[p];
            if (isHeading(e.kind) && (p == 0 || !isHeading(entries[p - 1].kind))) {
                // A run of headings goes to the next page with the start of what follows it,
                // when all of that fits one page.
                double need = fullHeight(e);
                std::size_t q = p + 1;
                for (; q < entries.size() && isHeading(entries[q].kind); ++q)
                    need += entries[q].gap + fullHeight(entries[q]);
                if (q < entries.size())
                    need += entries[q].gap + leadHeight(entries[q]);
                if (need <= available() + kEpsilon && !fits(e.gap, need))
                    newPage();
            } else if (e.kind == BoxKind::Picture) {
                if (!fits(e.gap, leadHeight(e)))
                    newPage();
            }
            if (e.kind == BoxKind::Picture)
                placePicture(e);
            else
                placeText(e.kind, e.index, e.text, e.gap);
        }
    }
};

PageLayouter::PageLayouter(const DocumentModel& doc, const PageStyle& style, PictureFn picture)
    : d(std::make_unique<Private>(doc, style, std::move(picture))) {}

PageLayouter::~PageLayouter() = default;

const PageStyle& PageLayouter::style() const {
    return d->style;
}

qsizetype PageLayouter::sectionCount() const {
    return d->doc.SectionTitles.size();
}

const SetLine* PageLayouter::lines(const PageBox& box) const {
    const TextRun& run = d->texts[std::size_t(box.text)];
    return d->lines.data() + run.first + box.firstLine;
}

QList<Page> PageLayouter::contents(const QByteArray& title) {
    d->start();
    const double gap = d->style.gap;
    d->placeText(BoxKind::DocumentTitle, -1, d->setText(BoxKind::DocumentTitle, title), 0);
    const QList<DocText>& titles = d->doc.SectionTitles;
    for (qsizetype i = 0; i < titles.size(); ++i) {
        const int text = d->setText(BoxKind::ContentsEntry, utf8ForPango(fromCp1251(titles[i])));
        const double entryGap = (i == 0 ? 3 * gap : 0) + gap / 2;
        const double h = d->texts[std::size_t(text)].height;
        if (h <= d->available() + kEpsilon && !d->fits(entryGap, h))
            d->newPage();
        d->placeText(BoxKind::ContentsEntry, i, text, entryGap);
    }
    return d->finish();
}

QList<Page> PageLayouter::section(qsizetype index) {
    d->start();
    const double gap = d->style.gap;
    std::vector<Entry> entries;
    const DocText title = index < d->doc.SectionTitles.size() ? d->doc.SectionTitles[index] : "";
    const QByteArray shownTitle = utf8ForPango(fromCp1251(title));
    const int titleText = d->setText(BoxKind::SectionTitle, shownTitle);
    if (d->repeatTitle(index, titleText, shownTitle))
        d->putTitle(titleText);
    else
        entries.push_back({BoxKind::SectionTitle, index, 0, titleText});
    static const QList<DocumentItem> none;
    const QList<DocumentItem>& items =
        index < d->doc.SectionItems.size() ? d->doc.SectionItems[index] : none;
    for (qsizetype j = 0; j < items.size(); ++j) {
        const DocumentItem& item = items[j];
        // The first item stands further off the section's title.
        const bool first = entries.empty() || entries.back().kind == BoxKind::SectionTitle;
        const double before = first ? 3 * gap : gap;
        switch (item.kind) {
        case ikHeader:
        case ikText: {
            const BoxKind kind = item.kind == ikHeader ? BoxKind::Header : BoxKind::Text;
            entries.push_back(
                {kind, j, before, d->setText(kind, utf8ForPango(fromCp1251(item.caption)))});
            break;
        }
        case ikPicture:
            entries.push_back(d->pictureEntry(item, j, before));
            break;
        default:
            break; // other kinds have no place on a page
        }
    }
    d->shrinkAfterHeadings(entries);
    d->placeEntries(entries);
    return d->finish();
}

} // namespace qorlith::layout
