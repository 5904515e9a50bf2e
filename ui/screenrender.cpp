/*
 * Turns a screen number, or a section and a page in it, into an image with its texts, click areas
 * and item places. Both ways meet in draftPage(), which takes the page from pagesOf(), draws the
 * texts and lists the pictures still to decode; make() then decodes and draws those. One layouter
 * and one cached set of pages serve both ways, so a reference from pagesOf() holds until the next
 * call that lays out other pages.
 */
#include "ui/screenrender.h"

#include "ui/fittedpicture.h"

namespace qorlith {

// The initialisers follow the members' declaration order, which matters here: size_ and doc_ must
// be ready before top_ and layouter_ use them. Scaling rounds each side, so 1366 by 768 at ratio
// 1.25 gives 1708 by 960 device pixels. The picture callback captures this, so the layouter
// belongs to this very object and must not be carried over to another.
ScreenRenderer::ScreenRenderer(const DocumentModel& doc, const QString& title, QSize size,
                               qreal ratio)
    : doc_(doc), title_(layout::utf8ForPango(title)), size_((QSizeF(size) * ratio).toSize()),
      ratio_(ratio), top_(layout::screenArea(size_.width(), size_.height()).y),
      layouter_(doc_, layout::screenStyle(size_.width(), size_.height()),
                [this](const DocumentItem& item) -> layout::PictureShape {
                    const int slot = item.pictureRef;
                    // A slot that is negative, past the list's end or holding an empty picture
                    // yields a default shape instead of an out-of-range read.
                    if (slot < 0 || slot >= doc_.Pictures.size() || doc_.Pictures[slot].isEmpty())
                        return {};
                    const Picture& picture = doc_.Pictures[slot];
                    // The layout needs the proportions after the Exif turn, since the picture is
                    // drawn upright.
                    const QSize upright = picture.uprightSize();
                    return {slot, upright.width(), upright.height()};
                }) {}

const layout::ScreenPlan& ScreenRenderer::plan() {
    // The plan never goes stale, because doc_, title_ and size_ are const.
    if (!plan_) {
        plan_ = layout::ScreenPlan(layouter_, title_);
        pagesOf_.reset(); // the plan's layouts replaced the pages kept
    }
    return *plan_;
}

const QList<layout::Page>& ScreenRenderer::pagesOf(qsizetype section) {
    // An empty optional differs from every section number, -1 included, so the first call always
    // lays out. Asking again for the same section reuses the pages.
    if (pagesOf_ != section) {
        pages_ = section < 0 ? layouter_.contents(title_) : layouter_.section(section);
        pagesOf_ = section;
    }
    return pages_;
}

QList<std::pair<QRect, qsizetype>> ScreenRenderer::links(const layout::Page& page) const {
    QList<std::pair<QRect, qsizetype>> links;
    for (const layout::PageBox& box : page.boxes) {
        // An entry's box counts when it holds the entry's first line, so a box that starts at a
        // later line gives no second link.
        if (box.kind == layout::BoxKind::ContentsEntry && box.firstLine == 0) {
            const layout::PixelRect r = layout::pixelRect(box.rect);
            // Boxes are measured from the page's top, so top_ moves them onto the screen: y 100
            // with top_ 20 becomes 120. The result is in device pixels, not divided by ratio_.
            links.append({QRect(r.x, r.y + top_, r.width, r.height), box.index});
        }
    }
    return links;
}

QList<std::pair<QRect, qsizetype>> ScreenRenderer::items(const layout::Page& page) const {
    QList<std::pair<QRect, qsizetype>> items;
    for (const layout::PageBox& box : page.boxes) {
        if (box.kind == layout::BoxKind::Header || box.kind == layout::BoxKind::Text ||
            box.kind == layout::BoxKind::Picture || box.kind == layout::BoxKind::Caption) {
            const layout::PixelRect r = layout::pixelRect(box.rect);
            items.append({QRect(r.x, r.y + top_, r.width, r.height), box.index});
        }
    }
    return items;
}

void ScreenRenderer::drawTexts(PreparedScreen& screen, const layout::Page& page,
                               QList<ScreenPicture>& pictures) const {
    // The texts are written straight into the image's memory. On success the call returns the
    // boxes of the pictures left to place.
    const std::optional<QList<layout::PageBox>> left =
        layout::drawScreen({screen.image.bits(), screen.image.width(), screen.image.height(),
                            screen.image.bytesPerLine()},
                           layouter_, page, top_);
    // Where cairo could not draw, the pictures are still decoded and drawn into their places.
    QList<layout::PageBox> places;
    if (left) {
        places = *left;
    } else {
        for (const layout::PageBox& box : page.boxes)
            if (box.kind == layout::BoxKind::Picture && box.slot >= 0)
                places.append(box);
    }
    for (const layout::PageBox& box : places) {
        // value() gives a default Picture for a slot outside the list, which then takes the empty
        // branch below.
        const ScreenPicture place{doc_.Pictures.value(box.slot),
                                  {box.rect.x, box.rect.y + top_, box.rect.width, box.rect.height}};
        if (place.picture.isEmpty())
            drawScreenPicture(screen.image, place, QImage());
        else
            pictures.append(place);
    }
}

PreparedScreen ScreenRenderer::draft(int number, QList<ScreenPicture>& pictures) {
    // plan() finishes before draftPage() starts, so its reset of the page cache cannot hit pages
    // already in use.
    return draftPage(plan().source(number), number, pictures);
}

int ScreenRenderer::sectionScreenCount(qsizetype section) {
    return int(pagesOf(section).size());
}

PreparedScreen ScreenRenderer::sectionDraft(qsizetype section, int page,
                                            QList<ScreenPicture>& pictures) {
    return draftPage({section, page}, -1, pictures);
}

PreparedScreen ScreenRenderer::draftPage(layout::ScreenSource source, int number,
                                         QList<ScreenPicture>& pictures) {
    // The caller may pass the same list for screen after screen; leftovers would be drawn onto the
    // wrong one.
    pictures.clear();
    PreparedScreen screen;
    screen.number = number;
    // Set early so that the returns below, which leave no pictures to draw, also report a finished
    // screen.
    screen.complete = true;
    screen.section = source.section;
    const QList<layout::Page>& pages = pagesOf(source.section);
    if (source.page < 0 || source.page >= pages.size())
        return screen;
    const layout::Page& page = pages[source.page];
    // Texts and links are gathered before the image is allocated, so they are still returned if
    // that allocation fails.
    screen.texts = layout::pageTexts(layouter_, page);
    screen.links = links(page);
    if (source.section >= 0)
        screen.items = items(page);
    screen.image = QImage(size_, QImage::Format_RGB32);
    if (screen.image.isNull())
        return screen;
    // This changes how the image is shown, not its pixels: width() and bits() still count device
    // pixels.
    screen.image.setDevicePixelRatio(ratio_);
    drawTexts(screen, page, pictures);
    screen.complete = pictures.isEmpty();
    return screen;
}

PreparedScreen ScreenRenderer::make(int number) {
    QList<ScreenPicture> pictures;
    PreparedScreen screen = draft(number, pictures);
    // When the draft has a null image the list is empty, so nothing is drawn into it.
    for (const ScreenPicture& place : pictures)
        drawScreenPicture(screen.image, place, decodeForPlace(place));
    screen.complete = true;
    return screen;
}

QImage decodeForPlace(const ScreenPicture& place) {
    // The place may have fractional edges, so the decoding size comes from its whole-pixel
    // rectangle.
    const layout::PixelRect r = layout::pixelRect(place.rect);
    return renderPicture(place.picture, QSize(r.width, r.height));
}

void drawScreenPicture(QImage& screen, const ScreenPicture& place, const QImage& pixels) {
    // The pixels are handed over as raw memory with no format attached, so any format but RGB32 is
    // treated like a failed decode.
    const bool drawable = !pixels.isNull() && pixels.format() == QImage::Format_RGB32;
    layout::drawScreenPicture(
        {screen.bits(), screen.width(), screen.height(), screen.bytesPerLine()}, place.rect,
        drawable ? layout::Pixels{const_cast<uchar*>(pixels.constBits()), pixels.width(),
                                  pixels.height(), pixels.bytesPerLine()}
                 : layout::Pixels());
}

} // namespace qorlith
