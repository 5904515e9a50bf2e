#include "layout/pagelayout.h"

#include "core/cp1251.h"
#include "layout/pageplacer.h"
#include "layout/textsetter.h"

#include <QFileInfo>

#include <optional>
#include <vector>

namespace qorlith::layout {

QString documentName(const QString& documentPath) {
    return QFileInfo(documentPath).completeBaseName();
}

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

// The sizing of a section's entries: its texts measured, its pictures fitted to the page with
// their captions. The placing is the PagePlacer's.
struct PageLayouter::Private {
    const DocumentModel& doc;
    const PageStyle style;
    const PictureFn picture;
    TextSetter texts;

    Private(const DocumentModel& d, const PageStyle& s, PictureFn p)
        : doc(d), style(s), picture(std::move(p)), texts(style) {}

    int setText(BoxKind kind, const QByteArray& utf8) { return texts.set(kind, utf8); }

    // The picture's size for a height of at most `maxHeight`: fitted to the text width and that
    // height, but never larger than its natural size.
    void shrinkPictureToFit(MeasuredEntry& e, double maxHeight) const {
        const double scale = qMax(
            0.0, qMin(1.0, qMin(style.textWidth() / e.naturalWidth, maxHeight / e.naturalHeight)));
        e.width = e.naturalWidth * scale;
        e.height = e.naturalHeight * scale;
    }

    void wrapCaption(const MeasuredEntry& e) { texts.wrap(e.text, captionWidth(e, style)); }

    // Fits the picture to the height `limit` gives for its caption's height, the caption wrapped to
    // end at the picture's right edge. A narrower picture can wrap its caption onto more lines, so
    // this goes round until the caption keeps its height; should it not settle, the picture is
    // fitted to the caption as the narrowest picture would wrap it, which a wider one does not
    // exceed.
    void fitWithCaption(MeasuredEntry& e, const std::function<double(double)>& limit) {
        constexpr int kRounds = 4;
        for (int round = 0; round < kRounds; ++round) {
            const double caption = texts.height(e.text);
            shrinkPictureToFit(e, limit(caption));
            wrapCaption(e);
            if (texts.height(e.text) <= caption + kEpsilon)
                return;
        }
        texts.wrap(e.text, style.textWidth() / 2);
        shrinkPictureToFit(e, limit(texts.height(e.text)));
        wrapCaption(e);
    }

    MeasuredEntry pictureEntry(const DocumentItem& item, qsizetype index, double gap,
                               double available) {
        MeasuredEntry e{BoxKind::Picture, index, gap};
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
        fitWithCaption(e, [this, available](double caption) {
            const double withCaption = available - style.gap / 2 - caption;
            return withCaption >= available / 4 ? withCaption : available / 2;
        });
        return e;
    }

    // The height of the run of headings just before entry `p`, with the gaps between them and the
    // picture's own gap.
    double headingsBefore(const std::vector<MeasuredEntry>& entries, std::size_t p) const {
        double run = entries[p].gap;
        std::size_t q = p;
        while (q > 0 && isHeading(entries[q - 1].kind)) {
            --q;
            run += fullHeight(entries[q], texts, style) +
                   (q > 0 && isHeading(entries[q - 1].kind) ? entries[q].gap : 0);
        }
        return run;
    }

    // A picture after a run of headings that would not fit one page with them is made smaller
    // still, so that the headings stay with it; but not below a quarter of the page.
    void shrinkAfterHeadings(std::vector<MeasuredEntry>& entries, double available) {
        for (std::size_t p = 1; p < entries.size(); ++p) {
            MeasuredEntry& e = entries[p];
            if (e.kind != BoxKind::Picture || !isHeading(entries[p - 1].kind))
                continue;
            const double run = headingsBefore(entries, p);
            if (run + fullHeight(e, texts, style) - available <= kEpsilon)
                continue;
            const MeasuredEntry before = e;
            fitWithCaption(e, [&](double caption) {
                return qMin(before.height, available - run - style.gap / 2 - caption);
            });
            if (e.height < qMin(before.height, available / 4)) {
                e = before;
                wrapCaption(e);
            }
        }
    }

    // Has each further page of section `index` start with its title and the style's mark of a
    // continuation, unless that would take more than a quarter of a page. Every page of the
    // section then keeps the same room under its title, the first (whose title is `titleText`)
    // too, so that what fits under one title fits under any.
    std::optional<RepeatedTitle> repeatTitle(qsizetype index, int titleText,
                                             const QByteArray& title) {
        if (style.continued.isEmpty())
            return std::nullopt;
        const int text = setText(BoxKind::SectionTitle, title + style.continued);
        const double room = qMax(texts.height(text), texts.height(titleText)) + 3 * style.gap;
        if (room > (style.bottom() - style.top()) / 4)
            return std::nullopt;
        return RepeatedTitle{text, index, room};
    }

    // The section's items as entries after its title, measured and sized; other kinds of item
    // have no place on a page.
    void addItems(std::vector<MeasuredEntry>& entries, qsizetype index, double available) {
        static const QList<DocumentItem> none;
        const QList<DocumentItem>& items =
            index < doc.SectionItems.size() ? doc.SectionItems[index] : none;
        for (qsizetype j = 0; j < items.size(); ++j) {
            const DocumentItem& item = items[j];
            // The first item stands further off the section's title.
            const bool first = entries.empty() || entries.back().kind == BoxKind::SectionTitle;
            const double before = first ? 3 * style.gap : style.gap;
            if (item.kind == ikHeader || item.kind == ikText) {
                const BoxKind kind = item.kind == ikHeader ? BoxKind::Header : BoxKind::Text;
                entries.push_back(
                    {kind, j, before, setText(kind, utf8ForPango(fromCp1251(item.caption)))});
            } else if (item.kind == ikPicture) {
                entries.push_back(pictureEntry(item, j, before, available));
            }
        }
        shrinkAfterHeadings(entries, available);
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

const TextSetter& PageLayouter::texts() const {
    return d->texts;
}

const SetLine* PageLayouter::lines(const PageBox& box) const {
    return d->texts.lines(box.text) + box.firstLine;
}

QString PageLayouter::textOf(const PageBox& box) const {
    return d->texts.textOfLines(box.text, box.firstLine, box.endLine);
}

QList<Page> PageLayouter::contents(const QByteArray& title) {
    d->texts.start();
    const double gap = d->style.gap;
    PagePlacer placer(d->style, d->texts);
    placer.placeText(BoxKind::DocumentTitle, -1, d->setText(BoxKind::DocumentTitle, title), 0);
    const QList<DocText>& titles = d->doc.SectionTitles;
    for (qsizetype i = 0; i < titles.size(); ++i) {
        const int text = d->setText(BoxKind::ContentsEntry, utf8ForPango(fromCp1251(titles[i])));
        const double entryGap = (i == 0 ? 3 * gap : 0) + gap / 2;
        placer.placeKeptWhole(BoxKind::ContentsEntry, i, text, entryGap);
    }
    d->texts.finish();
    return placer.takePages();
}

QList<Page> PageLayouter::section(qsizetype index) {
    d->texts.start();
    std::vector<MeasuredEntry> entries;
    const DocText title = index < d->doc.SectionTitles.size() ? d->doc.SectionTitles[index] : "";
    const QByteArray titleUtf8 = utf8ForPango(fromCp1251(title));
    const int titleText = d->setText(BoxKind::SectionTitle, titleUtf8);
    const std::optional<RepeatedTitle> repeated = d->repeatTitle(index, titleText, titleUtf8);
    PagePlacer placer(d->style, d->texts, repeated);
    if (repeated)
        placer.putTitle(titleText);
    else
        entries.push_back({BoxKind::SectionTitle, index, 0, titleText});
    d->addItems(entries, index, placer.available());
    placer.placeEntries(entries);
    d->texts.finish();
    return placer.takePages();
}

} // namespace qorlith::layout
