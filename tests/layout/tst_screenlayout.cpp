// The page layout's shared rules (order, what belongs together, nothing cut, kinds left out) for
// the PDF's pages and the presentation's screens alike, and what each chooses for itself: sizes
// that follow a screen's height, and pictures enlarged on a screen but not on paper.
#include "core/coreUnit.h"
#include "core/cp1251.h"
#include "layout/screenlayout.h"
#include "tests/layout/pagesdescription.h"

#include <QRegularExpression>
#include <QtTest>

using namespace qorlith;
using namespace qorlith::layout;
using qorlith::test::describe;

namespace {

constexpr double kEpsilon = 1e-6;

struct ItemSpec {
    ItemKind kind = ikText;
    QString text;
    QSize pixels; // a picture's size
};
using Items = QList<ItemSpec>;

ItemSpec text(const QString& t) {
    return {ikText, t, {}};
}
ItemSpec header(const QString& t) {
    return {ikHeader, t, {}};
}
ItemSpec picture(int w, int h, const QString& caption = QStringLiteral("Подпись")) {
    return {ikPicture, caption, QSize(w, h)};
}
QString lines(int count, const QString& word = QStringLiteral("Строка")) {
    QStringList all;
    for (int i = 0; i < count; ++i)
        all.append(word + QLatin1Char(' ') + QString::number(i));
    return all.join(QStringLiteral("\r\n"));
}

// A document of sections, each a list of items; pictures get sizes, not pixels.
class Doc {
public:
    explicit Doc(const QList<Items>& sections) {
        for (qsizetype s = 0; s < sections.size(); ++s) {
            doc.SectionTitles.append(toCp1251(QStringLiteral("Раздел %1").arg(s + 1)));
            QList<DocumentItem> items;
            for (const ItemSpec& spec : sections[s]) {
                items.append({spec.kind, toCp1251(spec.text), qint32(sizes.size())});
                sizes.append(spec.pixels);
            }
            doc.SectionItems.append(items);
        }
    }
    PictureFn pictures() const {
        return [this](const DocumentItem& item) -> PictureShape {
            const QSize size = sizes.value(item.pictureRef);
            return {item.pictureRef, size.width(), size.height()};
        };
    }
    DocumentModel doc;
    QList<QSize> sizes;
};

QString withoutSpaces(QString s) {
    return s.remove(QRegularExpression(QStringLiteral("\\s")));
}

// The rules both outputs share, for one section laid out.
void checkRules(const PageLayouter& layouter, const QList<Page>& pages, const Items& items) {
    const PageStyle& style = layouter.style();
    const QString all = describe(pages);
    QVERIFY2(!pages.isEmpty() && !pages[0].boxes.isEmpty(), qPrintable(all));
    QCOMPARE(pages[0].boxes[0].kind, BoxKind::SectionTitle);
    QHash<qsizetype, QString> shown; // each item's text as the boxes hold it
    qsizetype lastItem = -1;
    for (const Page& page : pages) {
        QVERIFY2(!page.boxes.isEmpty(), qPrintable(all));
        const QStringList texts = pageTexts(layouter, page);
        qsizetype t = 0;
        for (qsizetype b = 0; b < page.boxes.size(); ++b) {
            const PageBox& box = page.boxes[b];
            const Rect& r = box.rect;
            // Within the text area, in order down the page, none over another.
            QVERIFY2(r.x >= style.margin - kEpsilon &&
                         r.right() <= style.width - style.margin + kEpsilon &&
                         r.y >= style.top() - kEpsilon && r.bottom() <= style.bottom() + kEpsilon &&
                         r.height > 0,
                     qPrintable(all));
            if (b > 0)
                QVERIFY2(r.y >= page.boxes[b - 1].rect.bottom() - kEpsilon, qPrintable(all));
            if (box.kind == BoxKind::SectionTitle) {
                ++t;
                continue;
            }
            // The items in order; kinds without a place on a page have no box.
            QVERIFY2(box.index >= lastItem, qPrintable(all));
            lastItem = box.index;
            const ItemKind kind = items[box.index].kind;
            QVERIFY(kind == ikText || kind == ikHeader || kind == ikPicture);
            if (box.kind == BoxKind::Picture) {
                // The caption starts under it on the same page.
                QVERIFY2(b + 1 < page.boxes.size() && page.boxes[b + 1].kind == BoxKind::Caption &&
                             page.boxes[b + 1].firstLine == 0,
                         qPrintable(all));
                continue;
            }
            shown[box.index] += texts.value(t++);
            // A header is followed on its page by what comes after it, when anything does.
            if (box.kind == BoxKind::Header && b + 1 == page.boxes.size()) {
                const bool more = std::any_of(
                    items.cbegin() + box.index + 1, items.cend(), [](const ItemSpec& s) {
                        return s.kind == ikText || s.kind == ikHeader || s.kind == ikPicture;
                    });
                QVERIFY2(!more, qPrintable(all));
            }
        }
        QCOMPARE(t, texts.size());
    }
    // Nothing cut, nothing lost: every text and caption whole, over however many pages.
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (items[i].kind == ikText || items[i].kind == ikHeader || items[i].kind == ikPicture)
            QCOMPARE(withoutSpaces(shown.value(i)), withoutSpaces(items[i].text));
        else
            QVERIFY(!shown.contains(i));
    }
}

// The picture box of item `index`, and the page it is on.
std::pair<int, Rect> pictureOf(const QList<Page>& pages, qsizetype index) {
    for (int p = 0; p < pages.size(); ++p)
        for (const PageBox& b : pages[p].boxes)
            if (b.kind == BoxKind::Picture && b.index == index)
                return {p, b.rect};
    return {-1, {}};
}

} // namespace

Q_DECLARE_METATYPE(Items)
Q_DECLARE_METATYPE(qorlith::layout::PageStyle)

class TestScreenLayout : public QObject {
    Q_OBJECT

    static void addStyles() { QTest::addColumn<PageStyle>("style"); }
    static QList<std::pair<const char*, PageStyle>> styles() {
        return {{"PDF", PageStyle()},
                {"1920x1080", screenStyle(1920, 1080)},
                {"1280x720", screenStyle(1280, 720)},
                {"3840x2160", screenStyle(3840, 2160)},
                {"portrait 1080x1920", screenStyle(1080, 1920)}};
    }

private slots:
    // Each case in each style; cases with a filler of `fill` lines before them are tried with
    // every filler from none to a page and a half, so that the case meets a page's end.
    void sharedRules_data() {
        QTest::addColumn<PageStyle>("style");
        QTest::addColumn<Items>("items");
        QTest::addColumn<bool>("filled");
        const QList<std::pair<const char*, Items>> cases = {
            {"section longer than a screen", {text(lines(150))}},
            {"empty section", {}},
            {"one huge picture", {picture(6000, 4000)}},
            {"kinds left out",
             {{7, QStringLiteral("невидимый"), {}}, text(QStringLiteral("Текст"))}},
            {"headers, texts and pictures",
             {header(QStringLiteral("Заголовок")), text(lines(12)), picture(800, 600),
              header(QStringLiteral("Второй")), picture(300, 900), text(lines(5))}},
        };
        const QList<std::pair<const char*, Items>> filledCases = {
            {"picture with its caption at a screen's end", {picture(1600, 1200)}},
            {"header at a screen's end", {header(QStringLiteral("Заголовок")), text(lines(3))}},
            {"two headers at a screen's end",
             {header(QStringLiteral("Один")), header(QStringLiteral("Два")),
              text(QStringLiteral("Текст"))}},
        };
        for (const auto& [styleName, style] : styles()) {
            for (const auto& [name, items] : cases)
                QTest::addRow("%s, %s", styleName, name) << style << items << false;
            for (const auto& [name, items] : filledCases)
                QTest::addRow("%s, %s", styleName, name) << style << items << true;
        }
    }
    void sharedRules() {
        QFETCH(PageStyle, style);
        QFETCH(Items, items);
        QFETCH(bool, filled);
        // Lines of text on a page, from the text size.
        const int perPage = int((style.bottom() - style.top()) / style.text.size);
        for (int fill = 0; fill <= (filled ? perPage * 3 / 2 : 0); ++fill) {
            Items all = items;
            if (fill > 0)
                all.prepend(text(lines(fill, QStringLiteral("Заполнение"))));
            const Doc doc({all});
            PageLayouter layouter(doc.doc, style, doc.pictures());
            const QList<Page> pages = layouter.section(0);
            checkRules(layouter, pages, all);
            if (QTest::currentTestFailed()) {
                qWarning("with a filler of %d lines", fill);
                return;
            }
        }
    }

    // The PDF shows a picture at most at 150 dpi; a screen enlarges it to what fits, the width of
    // the text area or the height of a page less its caption.
    void pictureScale_data() {
        QTest::addColumn<PageStyle>("style");
        QTest::addColumn<QSize>("pixels");
        QTest::addColumn<bool>("enlarged");
        for (const auto& [styleName, style] : styles()) {
            const bool screen = style.unitsPerPixel > 1;
            QTest::addRow("%s, small picture", styleName) << style << QSize(64, 48) << screen;
            QTest::addRow("%s, tall picture", styleName) << style << QSize(30, 200) << screen;
            QTest::addRow("%s, huge picture", styleName) << style << QSize(6000, 4000) << screen;
        }
    }
    void pictureScale() {
        QFETCH(PageStyle, style);
        QFETCH(QSize, pixels);
        QFETCH(bool, enlarged);
        const Doc doc({{picture(pixels.width(), pixels.height())}});
        PageLayouter layouter(doc.doc, style, doc.pictures());
        const QList<Page> pages = layouter.section(0);
        const auto [page, r] = pictureOf(pages, 0);
        QCOMPARE(page, 0);
        QCOMPARE(r.width / r.height, double(pixels.width()) / pixels.height());
        const double natural = pixels.width() * style.unitsPerPixel;
        if (!enlarged) {
            QVERIFY(r.width <= natural + kEpsilon);
            return;
        }
        // As large as fits: the full width, or the full height left under the title.
        const PageBox& caption = pages[0].boxes.last();
        const bool fullWidth = qAbs(r.width - style.textWidth()) < 0.01;
        const bool fullHeight = qAbs(caption.rect.bottom() - style.bottom()) < 0.01;
        QVERIFY2(fullWidth || fullHeight, qPrintable(describe(pages)));
    }

    // Sizes follow the screen's height: the same document makes the same screens, box for box at
    // the same places relative to the screen, on a small screen and on a 4K one.
    void sameOnEveryScreenSize() {
        const Doc doc(
            {{header(QStringLiteral("Заголовок")), text(lines(40)), picture(640, 480),
              text(QStringLiteral("Длинный текст, который переносится по словам ").repeated(8))}});
        PageLayouter small(doc.doc, screenStyle(1280, 720), doc.pictures());
        PageLayouter large(doc.doc, screenStyle(3840, 2160), doc.pictures());
        const QList<Page> a = small.section(0);
        const QList<Page> b = large.section(0);
        QCOMPARE(a.size(), b.size());
        for (qsizetype p = 0; p < a.size(); ++p) {
            QCOMPARE(a[p].boxes.size(), b[p].boxes.size());
            for (qsizetype i = 0; i < a[p].boxes.size(); ++i) {
                const PageBox& x = a[p].boxes[i];
                const PageBox& y = b[p].boxes[i];
                QCOMPARE(x.kind, y.kind);
                QCOMPARE(x.firstLine, y.firstLine);
                QCOMPARE(x.endLine, y.endLine);
                QVERIFY(qAbs(x.rect.y * 3 - y.rect.y) < 3);
            }
        }
    }

    // A section's further screens start with its title followed by " (продолжение)", at the
    // same place as on its first screen; the PDF's further pages do not repeat it.
    void continuedTitle_data() {
        QTest::addColumn<PageStyle>("style");
        QTest::addColumn<Items>("items");
        const QList<std::pair<const char*, Items>> cases = {
            {"long text", {text(lines(150))}},
            {"pictures", {picture(800, 600), picture(600, 800), picture(640, 480)}},
            {"headers and texts",
             {header(QStringLiteral("Один")), text(lines(30)), header(QStringLiteral("Два")),
              text(lines(30))}},
        };
        for (const auto& [styleName, style] : styles())
            for (const auto& [name, items] : cases)
                QTest::addRow("%s, %s", styleName, name) << style << items;
    }
    void continuedTitle() {
        QFETCH(PageStyle, style);
        QFETCH(Items, items);
        const Doc doc({{text(QStringLiteral("Другой раздел"))}, items});
        PageLayouter layouter(doc.doc, style, doc.pictures());
        const QList<Page> pages = layouter.section(1);
        const QString all = describe(pages);
        QVERIFY2(pages.size() >= 2, qPrintable(all));
        const bool screen = style.unitsPerPixel > 1;
        for (qsizetype p = 0; p < pages.size(); ++p) {
            const PageBox& first = pages[p].boxes.value(0);
            const bool titled = first.kind == BoxKind::SectionTitle;
            QVERIFY2(titled == (p == 0 || screen), qPrintable(all));
            if (!titled)
                continue;
            QCOMPARE(first.index, 1);
            QCOMPARE(first.rect.y, style.top());
            QCOMPARE(pageTexts(layouter, pages[p]).value(0),
                     p == 0 ? QStringLiteral("Раздел 2")
                            : QStringLiteral("Раздел 2 (продолжение)"));
        }
        checkRules(layouter, pages, items);
    }

    // Sizes follow a screen's height, but a screen narrower than 4:3 is sized as a 4:3 screen of
    // its width: a portrait screen's text is not set for its whole height.
    void sizesFollowTheScreensShape_data() {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QSize>("sizedAs");
        QTest::newRow("portrait") << QSize(1080, 1920) << QSize(1080, 810);
        QTest::newRow("portrait, 4:3") << QSize(768, 1024) << QSize(1366, 576);
        QTest::newRow("5:4") << QSize(1280, 1024) << QSize(1280, 960);
        QTest::newRow("16:10") << QSize(1920, 1200) << QSize(2560, 1200);
        QTest::newRow("21:9") << QSize(2560, 1080) << QSize(1920, 1080);
    }
    void sizesFollowTheScreensShape() {
        QFETCH(QSize, screen);
        QFETCH(QSize, sizedAs);
        const PageStyle a = screenStyle(screen.width(), screen.height());
        const PageStyle b = screenStyle(sizedAs.width(), sizedAs.height());
        const QList<std::pair<double, double>> sizes = {
            {a.margin, b.margin},
            {a.gap, b.gap},
            {a.documentTitle.size, b.documentTitle.size},
            {a.contentsEntry.size, b.contentsEntry.size},
            {a.sectionTitle.size, b.sectionTitle.size},
            {a.header.size, b.header.size},
            {a.text.size, b.text.size},
            {a.caption.size, b.caption.size}};
        for (const auto& [x, y] : sizes)
            QVERIFY2(qAbs(x - y) < kEpsilon, qPrintable(QStringLiteral("%1 != %2").arg(x).arg(y)));
    }

    // The screens of a document: the contents, then each section from a new screen.
    // A screen's texts are drawn at once and its pictures later: drawScreen leaves each picture's
    // place white and gives its box, the framed box of a picture without a slot is drawn with the
    // texts, and drawScreenPicture fills a place with its pixels.
    void picturesDrawnIntoTheirPlacesLater() {
        const Doc doc({{header(QStringLiteral("Заголовок")), picture(800, 600), picture(0, 0),
                        picture(300, 400)}});
        const PageStyle style = screenStyle(960, 540);
        PageLayouter layouter(doc.doc, style, doc.pictures());
        const QList<Page> pages = layouter.section(0);
        constexpr int kTop = 30;
        int drawnLater = 0, framedBoxes = 0;
        for (const Page& page : pages) {
            QList<PageBox> pictures, framed;
            for (const PageBox& box : page.boxes) {
                if (box.kind == BoxKind::Picture)
                    (box.slot >= 0 ? pictures : framed).append(box);
            }
            const int w = int(style.width), h = int(style.height) + kTop;
            std::vector<quint32> screen(std::size_t(w * h), 0);
            const Pixels target{reinterpret_cast<unsigned char*>(screen.data()), w, h, w * 4};
            const auto left = drawScreen(target, layouter, page, kTop);
            QVERIFY(left);
            QCOMPARE(left->size(), pictures.size());
            const auto at = [&](double x, double y) {
                return screen[std::size_t(int(y) * w + int(x))] & 0xFFFFFF;
            };
            for (int k = 0; k < pictures.size(); ++k) {
                const Rect& r = (*left)[k].rect;
                QCOMPARE(r.x, pictures[k].rect.x);
                QCOMPARE(r.y, pictures[k].rect.y);
                QCOMPARE(at(r.x + r.width / 2, r.y + kTop + r.height / 2), 0xFFFFFFu);
                const PixelRect size = pixelRect(r);
                std::vector<quint32> red(std::size_t(size.width * size.height), 0xFFFF0000);
                const Rect place{r.x, r.y + kTop, r.width, r.height};
                QVERIFY(drawScreenPicture(target, place,
                                          {reinterpret_cast<unsigned char*>(red.data()), size.width,
                                           size.height, size.width * 4}));
                QCOMPARE(at(r.x + r.width / 2, r.y + kTop + r.height / 2), 0xFF0000u);
                ++drawnLater;
            }
            for (const PageBox& box : framed) { // the frame's line, half a pixel in
                QVERIFY(at(box.rect.x + 0.5, box.rect.y + kTop + box.rect.height / 2) != 0xFFFFFFu);
                ++framedBoxes;
            }
        }
        QCOMPARE(drawnLater, 2);
        QCOMPARE(framedBoxes, 1);
    }

    void screenPlan() {
        QList<Items> sections;
        for (int s = 0; s < 40; ++s)
            sections.append(s == 5 ? Items{text(lines(100))}
                                   : Items{text(QStringLiteral("Текст"))});
        const Doc doc(sections);
        PageLayouter layouter(doc.doc, screenStyle(1280, 720), doc.pictures());
        const ScreenPlan plan(layouter, "Документ");
        const int contents = int(layouter.contents("Документ").size());
        QVERIFY(contents >= 2); // a long list goes on over several contents screens
        QCOMPARE(plan.firstScreen(0), contents);
        QCOMPARE(plan.source(0).section, -1);
        int expected = contents;
        for (qsizetype s = 0; s < sections.size(); ++s) {
            QCOMPARE(plan.firstScreen(s), expected);
            const int pages = int(layouter.section(s).size());
            QCOMPARE(pages > 1, s == 5);
            for (int p = 0; p < pages; ++p) {
                QCOMPARE(plan.source(expected + p).section, s);
                QCOMPARE(plan.source(expected + p).page, p);
            }
            expected += pages;
        }
        QCOMPARE(plan.count(), expected);
        QCOMPARE(plan.firstScreen(sections.size()), -1);
    }
};

QTEST_GUILESS_MAIN(TestScreenLayout)
#include "tst_screenlayout.moc"
