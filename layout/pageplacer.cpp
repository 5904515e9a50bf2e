#include "layout/pageplacer.h"

namespace qorlith::layout {

double fullHeight(const MeasuredEntry& e, const TextSetter& texts, const PageStyle& style) {
    if (e.kind == BoxKind::Picture)
        return e.height + style.gap / 2 + texts.height(e.text);
    return texts.height(e.text);
}

PagePlacer::PagePlacer(const PageStyle& style, const TextSetter& texts,
                       std::optional<RepeatedTitle> repeated)
    : style_(style), texts_(texts), repeated_(repeated) {
    // The first page's title, if any, is the caller's: it need not be the repeated one.
    pages_.append(Page());
    y_ = style_.top();
}

double PagePlacer::available() const {
    return style_.bottom() - style_.top() - (repeated_ ? repeated_->room : 0);
}

double PagePlacer::leadHeight(const MeasuredEntry& e) const {
    if (e.kind != BoxKind::Picture)
        return texts_.lines(e.text)[0].height;
    const double full = fullHeight(e, texts_, style_);
    return full <= available() + kEpsilon
               ? full
               : e.height + style_.gap / 2 + texts_.lines(e.text)[0].height;
}

void PagePlacer::newPage() {
    pages_.append(Page());
    y_ = style_.top();
    empty_ = true;
    if (repeated_)
        putTitle(repeated_->text);
}

void PagePlacer::putTitle(int text) {
    PageBox box;
    box.kind = BoxKind::SectionTitle;
    box.index = repeated_ ? repeated_->section : -1;
    box.rect = {style_.margin, y_, style_.textWidth(), texts_.height(text)};
    box.text = text;
    box.endLine = texts_.lineCount(text);
    pages_.last().boxes.append(box);
    y_ += repeated_ ? repeated_->room : 0;
}

// Whether something `h` high fits `gap` below the last thing on the page. On an empty page
// everything fits: what is taller than a page is placed from its top.
bool PagePlacer::fits(double gap, double h) const {
    return empty_ || y_ + gap + h <= style_.bottom() + kEpsilon;
}

// Goes on to a new page unless `h` fits after `gap`; then steps over the gap where one is due.
void PagePlacer::makeRoom(double gap, double h) {
    if (!fits(gap, h))
        newPage();
    else if (!empty_)
        y_ += gap;
}

// One box per page the text reaches.
void PagePlacer::placeText(BoxKind kind, qsizetype index, int text, double gap, double width) {
    const SetLine* lines = texts_.lines(text);
    const int count = texts_.lineCount(text);
    bool open = false; // a box of this text on the current page
    for (int k = 0; k < count; ++k) {
        const double h = lines[k].height;
        if (!fits(k == 0 ? gap : 0, h)) {
            newPage();
            open = false;
        } else if (k == 0 && !empty_) {
            y_ += gap;
        }
        if (!open) {
            PageBox box;
            box.kind = kind;
            box.index = index;
            box.rect = {style_.margin, y_, width < 0 ? style_.textWidth() : width, 0};
            box.text = text;
            box.firstLine = k;
            pages_.last().boxes.append(box);
            open = true;
        }
        PageBox& box = pages_.last().boxes.last();
        y_ += h;
        box.endLine = k + 1;
        box.rect.height = y_ - box.rect.y;
        empty_ = false;
    }
}

void PagePlacer::placeKeptWhole(BoxKind kind, qsizetype index, int text, double gap) {
    const double h = texts_.height(text);
    if (h <= available() + kEpsilon && !fits(gap, h))
        newPage();
    placeText(kind, index, text, gap);
}

void PagePlacer::placePicture(const MeasuredEntry& e) {
    makeRoom(e.gap, e.height);
    PageBox box;
    box.kind = BoxKind::Picture;
    box.index = e.index;
    box.slot = e.slot;
    // Centred; the framed box stands at the right. The caption under it ends where it ends.
    const double right = style_.margin + captionWidth(e, style_);
    box.rect = {right - e.width, y_, e.width, e.height};
    pages_.last().boxes.append(box);
    y_ += e.height;
    empty_ = false;
    placeText(BoxKind::Caption, e.index, e.text, style_.gap / 2, captionWidth(e, style_));
}

// A run of headings from entry `p` goes to the next page with the start of what follows it, when
// all of that fits one page.
void PagePlacer::keepHeadingsWithNext(const std::vector<MeasuredEntry>& entries, std::size_t p) {
    const MeasuredEntry& e = entries[p];
    double need = fullHeight(e, texts_, style_);
    std::size_t q = p + 1;
    for (; q < entries.size() && isHeading(entries[q].kind); ++q)
        need += entries[q].gap + fullHeight(entries[q], texts_, style_);
    if (q < entries.size())
        need += entries[q].gap + leadHeight(entries[q]);
    if (need <= available() + kEpsilon && !fits(e.gap, need))
        newPage();
}

void PagePlacer::placeEntries(const std::vector<MeasuredEntry>& entries) {
    for (std::size_t p = 0; p < entries.size(); ++p) {
        const MeasuredEntry& e = entries[p];
        if (isHeading(e.kind) && (p == 0 || !isHeading(entries[p - 1].kind))) {
            keepHeadingsWithNext(entries, p);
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

} // namespace qorlith::layout
