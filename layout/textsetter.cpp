#include "layout/textsetter.h"

#include <pango/pangocairo.h>

#include <array>
#include <vector>

namespace qorlith::layout {

namespace {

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

// A text's lines within the setter's lists, and the Pango layout that set them.
struct TextRun {
    PangoLayout* layout = nullptr;
    int first = 0, count = 0;
    double height = 0;
};

} // namespace

struct TextSetter::Impl {
    const PageStyle& style;
    std::unique_ptr<PangoFontMap, GDeleter> fontMap;
    std::unique_ptr<PangoContext, GDeleter> context;
    // Pango layouts per font style, reused from one layout to the next; those of the current
    // layout hold its lines.
    std::array<std::vector<LayoutPtr>, kFontStyles> pool;
    std::array<std::size_t, kFontStyles> used{};
    std::vector<SetLine> lines;
    std::vector<PangoLayoutLine*> pangoLines; // beside `lines`, for drawing and for their text
    std::vector<TextRun> texts;

    explicit Impl(const PageStyle& s) : style(s) {
        // A font map of the setter's own, so that what it caches about fonts goes with it.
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

    LayoutPtr newLayout(const FontStyle& font) const {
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
        return l;
    }

    PangoLayout* layoutFor(int s) {
        std::vector<LayoutPtr>& layouts = pool[s];
        if (used[s] >= layouts.size())
            layouts.push_back(newLayout(fontStyle(style, s)));
        return layouts[used[s]++].get();
    }
};

TextSetter::TextSetter(const PageStyle& style) : d(std::make_unique<Impl>(style)) {}

TextSetter::~TextSetter() = default;

void TextSetter::start() {
    d->lines.clear();
    d->pangoLines.clear();
    d->texts.clear();
    d->used.fill(0);
}

void TextSetter::finish() {
    // Layouts the last one did not need go; those it used stay for the next.
    for (int s = 0; s < kFontStyles; ++s)
        d->pool[s].resize(d->used[s]);
}

int TextSetter::set(BoxKind kind, const QByteArray& utf8) {
    PangoLayout* l = d->layoutFor(styleIndex(kind));
    pango_layout_set_text(l, utf8.constData(), int(utf8.size()));
    d->texts.push_back({l});
    const int text = int(d->texts.size()) - 1;
    wrap(text, d->style.textWidth());
    return text;
}

// The text's lines go to the lists' ends; those it had before are no longer used.
void TextSetter::wrap(int text, double width) {
    TextRun& run = d->texts[std::size_t(text)];
    pango_layout_set_width(run.layout, int(width * PANGO_SCALE));
    run.first = int(d->lines.size());
    run.count = 0;
    run.height = 0;
    PangoLayoutIter* it = pango_layout_get_iter(run.layout);
    do {
        PangoRectangle extents;
        pango_layout_iter_get_line_extents(it, nullptr, &extents);
        SetLine line;
        line.x = double(extents.x) / PANGO_SCALE;
        line.width = double(extents.width) / PANGO_SCALE;
        line.height = double(extents.height) / PANGO_SCALE;
        line.ascent = double(pango_layout_iter_get_baseline(it) - extents.y) / PANGO_SCALE;
        d->lines.push_back(line);
        d->pangoLines.push_back(pango_layout_iter_get_line_readonly(it));
        run.height += line.height;
        ++run.count;
    } while (pango_layout_iter_next_line(it));
    pango_layout_iter_free(it);
}

int TextSetter::lineCount(int text) const {
    return d->texts[std::size_t(text)].count;
}

double TextSetter::height(int text) const {
    return d->texts[std::size_t(text)].height;
}

const SetLine* TextSetter::lines(int text) const {
    return d->lines.data() + d->texts[std::size_t(text)].first;
}

QString TextSetter::textOfLines(int text, int firstLine, int endLine) const {
    if (endLine <= firstLine)
        return QString();
    const TextRun& run = d->texts[std::size_t(text)];
    const PangoLayoutLine* first = d->pangoLines[std::size_t(run.first + firstLine)];
    const PangoLayoutLine* last = d->pangoLines[std::size_t(run.first + endLine - 1)];
    const char* all = pango_layout_get_text(run.layout);
    const int begin = first->start_index;
    const int end = last->start_index + last->length;
    return QString::fromUtf8(all + begin, qMax(0, end - begin));
}

void TextSetter::draw(cairo_t* cr, int text, int firstLine, int endLine, double left,
                      double top) const {
    const std::size_t first = std::size_t(d->texts[std::size_t(text)].first);
    for (int k = firstLine; k < endLine; ++k) {
        const SetLine& line = d->lines[first + std::size_t(k)];
        cairo_move_to(cr, left + line.x, top + line.ascent);
        pango_cairo_show_layout_line(cr, d->pangoLines[first + std::size_t(k)]);
        top += line.height;
    }
}

} // namespace qorlith::layout
