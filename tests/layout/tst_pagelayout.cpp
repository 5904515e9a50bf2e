// The page layout on a small page: what must stay together does, what is too tall is scaled or
// split between lines, and every box stays within the text area without overlapping another.
#include "core/coreUnit.h"
#include "core/cp1251.h"
#include "layout/pagelayout.h"
#include "tests/layout/pagesdescription.h"

#include <QtTest>

using namespace qorlith;
using namespace qorlith::layout;
using qorlith::test::describe;

namespace {

// A picture item has a size in pixels; an empty size stands for a picture that cannot be shown.
struct ItemSpec {
    ItemKind kind = ikText;
    QByteArray caption; // UTF-8
    QSize pixels;
};
using Items = QList<ItemSpec>;

// Slack for comparing coordinates that are sums of doubles.
constexpr double kEpsilon = 1e-6;

// 360 units of text area, 260 wide; a hundred pixels make a unit, so any height can be had.
PageStyle smallPage() {
    // The gap is left at the default of PageStyle; the tests read it from here rather than repeat
    // its value.
    PageStyle style;
    style.width = 300;
    style.height = 400;
    style.margin = 20;
    style.unitsPerPixel = 0.01;
    return style;
}

ItemSpec text(const char* utf8) {
    return {ikText, utf8, {}};
}
ItemSpec header(const char* utf8) {
    return {ikHeader, utf8, {}};
}
// A picture `w` × `h` units large.
ItemSpec picture(double w, double h, const char* caption = "Лес в июле") {
    // Sizes are rounded to whole pixels, so a height is exact to a hundredth of a unit: 93.456
    // becomes 9346 pixels, which are 93.46 units.
    return {ikPicture, caption, QSize(qRound(w * 100), qRound(h * 100))};
}
// The empty size makes the shape callback in Laid return an empty PictureShape, which is how the
// layouter learns that there is no picture to show.
ItemSpec box(const char* caption = "Рамка") {
    return {ikPicture, caption, QSize()};
}
// The break after the last line is chopped off, so lines(3) is three lines and not three and an
// empty one. The lines are short enough to need no wrapping on the small page, which the page
// counts of the long texts rely on.
QByteArray lines(int count) {
    QByteArray all;
    for (int i = 0; i < count; ++i)
        all += "Строка " + QByteArray::number(i) + "\r\n";
    all.chop(2);
    return all;
}

// One section of the given items, laid out on the small page.
class Laid {
public:
    // Builds a one-section document, lays it out at once and keeps the pages for the checks. Texts
    // and headers get an entry in sizes_ as well, so an item's position, its pictureRef and its
    // index in sizes_ are the same number: the third item has 2 for all three.
    explicit Laid(const Items& items) {
        doc_.SectionTitles = {toCp1251(QStringLiteral("Раздел"))};
        QList<DocumentItem> section;
        for (const ItemSpec& spec : items) {
            section.append(
                {spec.kind, toCp1251(QString::fromUtf8(spec.caption)), qint32(sizes_.size())});
            // Appended after the item was built, because the item takes the size of the list
            // before the append as its reference.
            sizes_.append(spec.pixels);
        }
        doc_.SectionItems = {section};
        // The callback holds `this`, so a Laid must stay where it was constructed; the tests keep
        // it as a local variable. doc_ is filled in completely before the layouter receives it.
        layouter_ = std::make_unique<PageLayouter>(
            doc_, smallPage(), [this](const DocumentItem& item) -> PictureShape {
                const QSize size = sizes_[item.pictureRef];
                if (size.isEmpty())
                    return {};
                return {item.pictureRef, size.width(), size.height()};
            });
        pages = layouter_->section(0);
    }
    // Points at the set line numbered box.firstLine, and the lines up to box.endLine follow it.
    // The layouter is kept as a member so that this can still be asked after the pages are made.
    const SetLine* lines(const PageBox& box) const { return layouter_->lines(box); }
    QList<Page> pages;

private:
    DocumentModel doc_;
    QList<QSize> sizes_;
    // Declared after doc_ and sizes_, so it is destroyed before the data it was built on.
    std::unique_ptr<PageLayouter> layouter_;
};

struct Found {
    // Both stay -1 when the item has no box on any page.
    int firstPage = -1, lastPage = -1;
};

// Where the boxes of item `index` (its picture, or its text) are.
Found find(const QList<Page>& pages, qsizetype index, BoxKind skip = BoxKind::Caption) {
    Found found;
    for (int p = 0; p < pages.size(); ++p) {
        for (const PageBox& b : pages[p].boxes) {
            // The section title is passed over whatever its index. By default captions are passed
            // over too, so a picture is found by its own box; passing BoxKind::Picture as `skip`
            // finds its caption instead.
            if (b.kind == BoxKind::SectionTitle || b.kind == skip || b.index != index)
                continue;
            // Pages are visited in order, so the first hit is kept and the last is overwritten: a
            // text on pages 0 to 2 gives 0 and 2.
            if (found.firstPage < 0)
                found.firstPage = p;
            found.lastPage = p;
        }
    }
    return found;
}

} // namespace

// Lets QtTest carry the item lists in a data column. The macro has to stand outside any namespace
// and before the first use of the type in a column.
Q_DECLARE_METATYPE(Items)

class TestPageLayout : public QObject {
    Q_OBJECT
private slots:
    // Heights as this machine's fonts set them, for fillers that leave an exact room.
    void initTestCase() {
        // One line of each kind gives five boxes in order: title, text, header, picture, caption.
        // Their heights are stored for the data functions, which QtTest calls after
        // initTestCase().
        const Laid probe({text("x"), header("x"), picture(10, 10, "x")});
        QCOMPARE(probe.pages.size(), 1);
        const QList<PageBox>& boxes = probe.pages[0].boxes;
        QCOMPARE(boxes.size(), 5);
        title_ = boxes[0].rect.height;
        text_ = boxes[1].rect.height;
        header_ = boxes[2].rect.height;
        caption_ = boxes[4].rect.height;
        QVERIFY(title_ > 0 && text_ > 0 && header_ > 0 && caption_ > 0);
        // The filler pictures rely on this: a small picture must be laid out at exactly its own
        // size.
        QCOMPARE(boxes[3].rect.height, 10.0);
    }

    // `room`: what a filler picture leaves free at the bottom of the first page before the items
    // (none when negative). `firstPages`, `lastPages`: where each item goes, from the section's
    // first page (-1: not checked).
    void keepsTogether_data() {
        QTest::addColumn<double>("room");
        QTest::addColumn<Items>("items");
        QTest::addColumn<QList<int>>("firstPages");
        QTest::addColumn<QList<int>>("lastPages");
        QTest::addColumn<int>("pageCount");
        QTest::addColumn<bool>("scaledDown"); // every picture shown smaller than its own size
        const double g = smallPage().gap;
        const double area = smallPage().bottom() - smallPage().top();

        // Room for the gap, the picture and half its caption. The picture alone would fit, so it
        // moves only if the caption is kept with it.
        QTest::newRow("picture and caption at the bottom move together")
            << g + 40 + caption_ / 2 << Items{picture(100, 40)} << QList<int>{1} << QList<int>{1}
            << 2 << false;
        // The exact need is the gap, the picture, half a gap and the caption. The extra 0.5 covers
        // the filler's rounding to a hundredth of a unit.
        QTest::newRow("picture and caption that fit stay")
            << g + 40 + g / 2 + caption_ + 0.5 << Items{picture(100, 40)} << QList<int>{0}
            << QList<int>{0} << 1 << false;
        // 130 * 3 / 4 is integer arithmetic and gives 97, the height allowed for the frame, with
        // half a caption on top of it.
        QTest::newRow("framed box at the bottom moves with its caption")
            << g + 130 * 3 / 4 + caption_ / 2 << Items{box()} << QList<int>{1} << QList<int>{1} << 2
            << false;
        QTest::newRow("header at the bottom moves with its text")
            << g + header_ + g + text_ / 2 << Items{header("Заголовок"), text("Текст")}
            << QList<int>{1, 1} << QList<int>{1, 1} << 2 << false;
        // One and a half lines of room: the first line goes under the header, the other two start
        // the next page, so the text begins on page 0 and ends on page 1.
        QTest::newRow("header with a text that splits stays with its first line")
            << g + header_ + g + text_ * 1.5
            << Items{header("Заголовок"), text(lines(3).constData())} << QList<int>{0, 0}
            << QList<int>{0, 1} << 2 << false;
        // The rule must carry through a run of headers: the first may not stay behind when the
        // second leaves with the text.
        QTest::newRow("two headers move with the text")
            << g + header_ + g + header_ + g + text_ / 2
            << Items{header("Первый"), header("Второй"), text("Текст")} << QList<int>{1, 1, 1}
            << QList<int>{1, 1, 1} << 2 << false;
        QTest::newRow("header followed by a picture")
            << g + header_ + g + 20 << Items{header("Заголовок"), picture(100, 40)}
            << QList<int>{1, 1} << QList<int>{1, 1} << 2 << false;
        QTest::newRow("too tall picture is scaled to fit one page with the title")
            << -1.0 << Items{picture(100, 2000)} << QList<int>{0} << QList<int>{0} << 1 << true;
        QTest::newRow("too tall and too wide picture")
            << -1.0 << Items{picture(5000, 3000)} << QList<int>{0} << QList<int>{0} << 1 << true;
        // Scaling alone would let the picture squeeze in under the text. It is expected to take a
        // new page first and to be scaled for that one.
        QTest::newRow("too tall picture after a text goes to a page of its own")
            << -1.0 << Items{text("Текст"), picture(100, 2000)} << QList<int>{0, 1}
            << QList<int>{0, 1} << 2 << true;
        QTest::newRow("too tall picture keeps its header")
            << -1.0 << Items{text("Текст"), header("Заголовок"), picture(100, 2000)}
            << QList<int>{0, 1, 1} << QList<int>{0, 1, 1} << 2 << true;
        // The first page loses the title and three gaps; later pages are filled from top to
        // bottom. If 20 lines fit the first and 25 each of the others, 180 remain and the last
        // page is 1 + 179 / 25 = 8. The -1 keeps an exact fit from adding a page: 175 remaining
        // lines give 1 + 174 / 25 = 7.
        const int firstPageLines = int((area - title_ - 3 * g) / text_);
        const int perPage = int(area / text_);
        const int lastPage = 1 + (200 - firstPageLines - 1) / perPage;
        QTest::newRow("long text splits between lines")
            << -1.0 << Items{text(lines(200).constData())} << QList<int>{0} << QList<int>{lastPage}
            << lastPage + 1 << false;
        QTest::newRow("header as the last item stays at the bottom")
            << g + header_ + 0.5 << Items{header("Заголовок")} << QList<int>{0} << QList<int>{0}
            << 1 << false;
        // Kind 7 gets no box, so its pages are not checked. The header must behave as if it were
        // last, and not move to keep company with something that is not shown.
        QTest::newRow("header before an item left out stays at the bottom")
            << g + header_ + 0.5 << Items{header("Заголовок"), {7, "невидимый", {}}}
            << QList<int>{0, -1} << QList<int>{0, -1} << 1 << false;
        // Even without items the section takes one page, for its title.
        QTest::newRow("empty section")
            << -1.0 << Items{} << QList<int>{} << QList<int>{} << 1 << false;
        // Taller than a page even without what goes with them: split between lines, the picture
        // at most half a page high above its caption.
        QTest::newRow("caption taller than a page")
            << -1.0 << Items{picture(100, 300, lines(80).constData())} << QList<int>{0}
            << QList<int>{0} << -1 << true;
        // Moving such a header to a fresh page would not make it fit, so it must start where it
        // stands, in the room for one line. The page count depends on the fonts and is not
        // checked.
        QTest::newRow("header taller than a page")
            << g + header_ + 0.5 << Items{header(lines(60).constData()), text("Текст")}
            << QList<int>{0, -1} << QList<int>{-1, -1} << -1 << false;
    }
    // Places the row's items after a filler if one is asked for, checks the pages they landed on,
    // then checks rules that hold for any layout: title first, boxes inside the text area and in
    // order, lines running on without a gap.
    void keepsTogether() {
        QFETCH(double, room);
        QFETCH(Items, items);
        QFETCH(QList<int>, firstPages);
        QFETCH(QList<int>, lastPages);
        QFETCH(int, pageCount);
        QFETCH(bool, scaledDown);
        const PageStyle style = smallPage();
        // The filler takes index 0, so the row's own items move up by one.
        const int offset = room >= 0 ? 1 : 0;
        if (room >= 0) {
            // A picture (and its caption) ending `room` above the text area's bottom, to a
            // hundredth of a unit.
            const double area = style.bottom() - style.top();
            // Subtracts what stands above and below the filler: title, three gaps, half a gap,
            // caption and the wanted room. If the title were 20, the gap 8, the caption 10 and the
            // room 63, the filler would be 360 - 20 - 24 - 4 - 10 - 63 = 239 high.
            const double h = area - title_ - 3 * style.gap - style.gap / 2 - caption_ - room;
            items.prepend(picture(10, h, "x"));
        }
        const Laid laid(items);
        const QList<Page>& pages = laid.pages;
        const QString all = describe(pages);
        if (pageCount >= 0)
            QVERIFY2(pages.size() == pageCount, qPrintable(all));
        // Checks the set-up before the result: if the filler or its caption had left page 0, the
        // room would not be what the row states. The second call finds the caption by skipping the
        // picture.
        if (room >= 0)
            QVERIFY2(find(pages, 0).firstPage == 0 &&
                         find(pages, 0, BoxKind::Picture).lastPage == 0,
                     qPrintable(all));
        for (int i = 0; i < firstPages.size(); ++i) {
            const Found found = find(pages, i + offset);
            QVERIFY2(firstPages[i] < 0 || found.firstPage == firstPages[i],
                     qPrintable(QStringLiteral("item %1\n").arg(i) + all));
            QVERIFY2(lastPages[i] < 0 || found.lastPage == lastPages[i],
                     qPrintable(QStringLiteral("item %1\n").arg(i) + all));
        }

        // The section's title heads its first page.
        QVERIFY(!pages.isEmpty() && !pages[0].boxes.isEmpty());
        QCOMPARE(pages[0].boxes[0].kind, BoxKind::SectionTitle);
        QCOMPARE(pages[0].boxes[0].rect.y, style.top());
        QHash<int, int> nextLine; // of each text
        for (const Page& page : pages) {
            QVERIFY2(!page.boxes.isEmpty(), qPrintable(all));
            for (qsizetype b = 0; b < page.boxes.size(); ++b) {
                const PageBox& box = page.boxes[b];
                const Rect& r = box.rect;
                QVERIFY2(r.x >= style.margin - kEpsilon &&
                             r.right() <= style.width - style.margin + kEpsilon &&
                             r.y >= style.top() - kEpsilon &&
                             r.bottom() <= style.bottom() + kEpsilon && r.height > 0,
                         qPrintable(all));
                // In order down the page, none over another.
                if (b > 0)
                    QVERIFY2(r.y >= page.boxes[b - 1].rect.bottom() - kEpsilon, qPrintable(all));
                if (box.kind == BoxKind::Picture) {
                    // `items` already includes the filler, so the box's index fits it without the
                    // offset.
                    const QSize own = items[box.index].pixels;
                    // The filler is left out because it keeps its size in every row, and a framed
                    // box has no size of its own to compare with. The 0.01 allows for rounding: a
                    // picture of 40 units counts as scaled down below 39.99.
                    if (box.index >= offset && !own.isEmpty())
                        QVERIFY2((r.height < own.height() * style.unitsPerPixel - 0.01) ==
                                     scaledDown,
                                 qPrintable(all));
                    // Its caption starts right under it.
                    QVERIFY2(b + 1 < page.boxes.size() &&
                                 page.boxes[b + 1].kind == BoxKind::Caption &&
                                 page.boxes[b + 1].index == box.index &&
                                 page.boxes[b + 1].firstLine == 0,
                             qPrintable(all));
                } else {
                    // Every line once, in order, none cut.
                    QVERIFY(box.text >= 0);
                    QCOMPARE(box.firstLine, nextLine.value(box.text, 0));
                    QVERIFY(box.endLine > box.firstLine);
                    nextLine[box.text] = box.endLine;
                }
            }
        }
    }

    // A caption stands under its picture and ends at the picture's right edge, on every page its
    // lines reach, however the picture is shaped or scaled; its lines are wrapped to that room.
    void captionEndsAtItsPicture_data() {
        // The shapes vary where the picture's right edge falls, and with it the width left for the
        // caption.
        QTest::addColumn<Items>("items");
        const char* const longCaption =
            "Подпись к узкой картинке длиннее места слева от её правого края, в несколько строк";
        QTest::newRow("landscape picture") << Items{picture(130, 60)};
        QTest::newRow("portrait picture") << Items{picture(40, 120)};
        QTest::newRow("picture wider than the text area") << Items{picture(400, 100)};
        QTest::newRow("framed box") << Items{box()};
        QTest::newRow("caption wider than the room left of the picture's edge")
            << Items{picture(40, 120, longCaption)};
        // At most 360 units of height are left of 2000, so a picture 40 wide shrinks to about 7,
        // while its caption still needs several lines.
        QTest::newRow("picture scaled down to stay with its header")
            << Items{text("Текст"), header("Заголовок"), picture(40, 2000, longCaption)};
        QTest::newRow("caption going on over pages")
            << Items{picture(40, 300, lines(80).constData())};
    }
    void captionEndsAtItsPicture() {
        QFETCH(Items, items);
        const Laid laid(items);
        const QString all = describe(laid.pages);
        const PageStyle style = smallPage();
        // Kept across pages, because a caption that goes on is measured against a picture on an
        // earlier page.
        QHash<qsizetype, Rect> pictures;
        int captions = 0;
        for (const Page& page : laid.pages) {
            for (const PageBox& box : page.boxes) {
                if (box.kind == BoxKind::Picture)
                    pictures[box.index] = box.rect;
                if (box.kind != BoxKind::Caption)
                    continue;
                ++captions;
                QVERIFY2(pictures.contains(box.index), qPrintable(all));
                const Rect& under = pictures[box.index];
                // The box itself runs from the left margin to the picture's right edge; the lines
                // inside it are checked separately below.
                QVERIFY2(qAbs(box.rect.x - style.margin) < kEpsilon &&
                             qAbs(box.rect.right() - under.right()) < kEpsilon,
                         qPrintable(all));
                const SetLine* line = laid.lines(box);
                // `line` and `k` advance together: the pointer starts at the box's first line, not
                // at the text's.
                for (int k = box.firstLine; k < box.endLine; ++k, ++line) {
                    const QString at = QStringLiteral("line %1 from %2 to %3, picture to %4\n")
                                           .arg(k)
                                           .arg(box.rect.x + line->x)
                                           .arg(box.rect.x + line->x + line->width)
                                           .arg(under.right());
                    // Each line has to end at the box's right edge, so short lines are pushed
                    // right by a larger x. A negative x would mean a line wrapped too wide,
                    // sticking out on the left.
                    QVERIFY2(line->x >= -kEpsilon &&
                                 qAbs(line->x + line->width - box.rect.width) < 0.01,
                             qPrintable(at + all));
                }
            }
        }
        // Without this the test would pass on a layout with no captions at all, as the loops would
        // check nothing.
        QVERIFY2(captions > 0 && pictures.size() == 1, qPrintable(all));
    }

    // Each entry whole on one contents page, in order, the pages following on.
    void contentsListsEverySection() {
        DocumentModel doc;
        for (int i = 0; i < 80; ++i)
            doc.SectionTitles.append(toCp1251(QStringLiteral("Раздел номер %1").arg(i)));
        // The picture callback is left empty, since the document has titles and no items.
        PageLayouter layouter(doc, smallPage(), {});
        const QList<Page> pages = layouter.contents("Документ");
        // Three pages or more mean that the list crosses at least two page breaks, where an entry
        // could be lost, doubled or split.
        QVERIFY(pages.size() >= 3);
        QCOMPARE(pages[0].boxes[0].kind, BoxKind::DocumentTitle);
        qsizetype next = 0;
        for (const Page& page : pages) {
            for (const PageBox& box : page.boxes) {
                if (box.kind != BoxKind::ContentsEntry)
                    continue;
                // The counter runs on over the pages, so a missing, repeated or misplaced entry
                // fails here, and one lost at the end fails the count of 80 below.
                QCOMPARE(box.index, next++);
                QCOMPARE(box.firstLine, 0);
                QVERIFY(box.rect.bottom() <= smallPage().bottom() + kEpsilon);
            }
        }
        QCOMPARE(next, 80);
    }

private:
    // Heights of a single line of each kind, zero until initTestCase() has measured them.
    double title_ = 0, text_ = 0, header_ = 0, caption_ = 0;
};

QTEST_GUILESS_MAIN(TestPageLayout)
#include "tst_pagelayout.moc"
