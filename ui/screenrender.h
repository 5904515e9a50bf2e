#pragma once
// The screens of a presentation drawn into images: a document laid out for a screen's size
// (screenlayout.h), its texts drawn, and its pictures decoded at the size shown and drawn into
// their places. The presentation prepares its screens with it; the designer draws a section's
// screens with it, scaled down.
#include "core/coreUnit.h"
#include "layout/screenlayout.h"

#include <QImage>
#include <QList>
#include <QRect>
#include <QStringList>
#include <optional>
#include <utility>

namespace qorlith {

struct PreparedScreen {
    int number = -1;
    QImage image;
    qsizetype section = -1; // -1 for a contents screen
    QStringList texts;      // what it shows, in order, for screen readers
    // The contents entries: where each can be clicked, and the section it leads to.
    QList<std::pair<QRect, qsizetype>> links;
    // On a section's screen, where each of its items stands (a picture and its caption apart),
    // and the item within the section.
    QList<std::pair<QRect, qsizetype>> items;
    // Whether its pictures are drawn; until then their places are left the page's white.
    bool complete = false;
};

// A picture still to be drawn onto its screen: what to decode, and its place on the screen's
// image in device pixels.
struct ScreenPicture {
    Picture picture;
    layout::Rect rect;
};

// The picture decoded at its place's size, on the calling thread.
QImage decodeForPlace(const ScreenPicture& place);
// Draws `pixels`, the picture decoded at its place's size, into its place on `screen`; the
// framed box when there are none.
void drawScreenPicture(QImage& screen, const ScreenPicture& place, const QImage& pixels);

// Lays out and draws one screen at a time of its own copy of a document (sharing the pictures'
// bytes), on the thread that asks. Used by one thread at a time.
class ScreenRenderer {
public:
    // `size` in device-independent pixels; screens are made at `ratio` device pixels to one.
    ScreenRenderer(const DocumentModel& doc, const QString& title, QSize size, qreal ratio);
    // Lays the whole document out once, on first need.
    const layout::ScreenPlan& plan();
    // Screen `number` drawn without decoding anything: its texts, its pictures' places left
    // white. `pictures` gets the pictures still to be drawn; with none the screen is complete.
    PreparedScreen draft(int number, QList<ScreenPicture>& pictures);
    // The whole screen, its pictures decoded on the calling thread.
    PreparedScreen make(int number);
    // A section's screens alone, without the whole document laid out: how many there are, and
    // screen `page` of them drawn as draft draws it (numbered -1).
    int sectionScreenCount(qsizetype section);
    PreparedScreen sectionDraft(qsizetype section, int page, QList<ScreenPicture>& pictures);

private:
    const QList<layout::Page>& pagesOf(qsizetype section);
    // The page's contents entries: where each can be clicked on the screen, and its section.
    QList<std::pair<QRect, qsizetype>> links(const layout::Page& page) const;
    QList<std::pair<QRect, qsizetype>> items(const layout::Page& page) const;
    // Page `page` of `source`'s pages drawn as a draft.
    PreparedScreen draftPage(layout::ScreenSource source, int number,
                             QList<ScreenPicture>& pictures);
    // Draws the page's texts onto the screen's image and gives its pictures still to be drawn;
    // a picture with nothing to decode gets its framed box at once.
    void drawTexts(PreparedScreen& screen, const layout::Page& page,
                   QList<ScreenPicture>& pictures) const;

    const DocumentModel doc_;
    const QByteArray title_;
    const QSize size_; // in device pixels
    const qreal ratio_;
    const int top_; // where the page starts on the screen, in device pixels
    layout::PageLayouter layouter_;
    std::optional<layout::ScreenPlan> plan_; // once the whole document is laid out
    std::optional<qsizetype> pagesOf_; // whose pages `pages_` holds: a section, -1 for the contents
    QList<layout::Page> pages_;
};

} // namespace qorlith
