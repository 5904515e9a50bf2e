// Measures the full-screen presentation against the plain work it cannot avoid, in one run, for a
// 1920 x 1080 screen (the offscreen platform with a screen of that size):
//   a step to a prepared screen holding a 24-megapixel picture, from the key event to the end of
//     painting into the window's backing store   vs copying that screen's pixels once;
//   a step to such a screen not prepared (a typed section number): the window shows its texts at
//     once, without waiting for the picture     vs decoding its picture to the size shown;
//   and from that key until the screen is whole  vs decoding its picture to the size shown;
//   preparing that screen (layout, decoding its picture at the size shown, drawing)
//                                                 vs decoding that picture to the size shown;
//   laying out the whole 3,000-section benchmark document
//                                                 vs measuring each of its texts once with Pango
//                                                    in the same styles.
// Usage: qorlith_bench_present
#include "bench/benchdoc.h"
#include "core/coreUnit.h"
#include "core/cp1251.h"
#include "ui/fittedpicture.h"
#include "viewer/presentation/presentation.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QScreen>
#include <QTemporaryDir>
#include <pango/pangocairo.h>

#include <cstdio>
#include <cstring>
#include <vector>

using namespace bench;
using namespace qorlith;

namespace {

constexpr int kRounds = 15;
constexpr int kLayoutRounds = 3;
const QSize kScreen(1920, 1080);

DocumentModel pictureDocument(const QByteArray& jpeg, int sections = 2) {
    DocumentModel doc;
    doc.Pictures = {Picture::fromJpeg(jpeg)};
    doc.PictureInUse = {true};
    for (int s = 0; s < sections; ++s) {
        doc.SectionTitles.append("\xd4\xee\xf2\xee " + QByteArray::number(s + 1)); // "Фото N"
        doc.SectionItems.append({{ikPicture, "\xcf\xee\xe4\xef\xe8\xf1\xfc", 0}}); // "Подпись"
    }
    return doc;
}

// The size the picture of the first section is shown at.
QSize shownSize(const DocumentModel& doc) {
    layout::PageLayouter layouter(doc, layout::screenStyle(kScreen.width(), kScreen.height()),
                                  [&](const DocumentItem& item) -> layout::PictureShape {
                                      const Picture& p = doc.Pictures[item.pictureRef];
                                      return {item.pictureRef, p.width(), p.height()};
                                  });
    for (const layout::PageBox& box : layouter.section(0).value(0).boxes) {
        if (box.kind == layout::BoxKind::Picture) {
            const layout::PixelRect r = layout::pixelRect(box.rect);
            return {r.width, r.height};
        }
    }
    return {};
}

bool stepFigures(const DocumentModel& doc) {
    Presentation show(doc, QStringLiteral("Показ"), QGuiApplication::primaryScreen(), 0);
    show.showFullScreen();
    QApplication::processEvents();
    if (show.size() != kScreen) {
        std::fprintf(stderr, "the presentation is %dx%d, not 1920x1080\n", show.width(),
                     show.height());
        return false;
    }
    // Steps are timed once the start's hint has gone, as they are for most of a presentation.
    QElapsedTimer hint;
    hint.start();
    while (show.hintShown() && hint.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    const QImage screen = show.grab().toImage();
    std::vector<uchar> target(std::size_t(screen.sizeInBytes()));
    // Best of each, in turn; the next screen is prepared before a step is timed.
    BestTimes times;
    times.ok = true;
    for (int round = 0; round < kRounds && times.ok; ++round) {
        QElapsedTimer t;
        t.start();
        std::memcpy(target.data(), screen.constBits(), target.size());
        times.plain = std::min(times.plain, seconds(t));
        QApplication::processEvents(); // the neighbours' preparation starts after a paint
        show.waitForWorker();
        const int before = show.current();
        const int key = before == show.plan().firstScreen(0) ? Qt::Key_Right : Qt::Key_Left;
        t.restart();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(&show, &press);
        show.repaint();
        times.measured = std::min(times.measured, seconds(t));
        times.ok = show.current() != before &&
                   target[target.size() / 2] == screen.constBits()[target.size() / 2];
    }
    show.leave();
    if (!times.ok)
        return false;
    std::printf("(a step: %.3f ms, a copy of the screen's %lld bytes: %.3f ms)\n",
                times.measured * 1e3, qlonglong(screen.sizeInBytes()), times.plain * 1e3);
    ratio("step to a prepared screen", times.measured, times.plain, "copy of its pixels", 1.5);
    return true;
}

// Sends the keys that type section `section`'s number (from 1) and Enter.
void typeSection(QWidget& show, int section) {
    for (const QChar digit : QString::number(section)) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_0 + digit.digitValue(), Qt::NoModifier, digit);
        QApplication::sendEvent(&show, &press);
    }
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(&show, &enter);
}

// Steps between the first and the last of four picture sections, three screens apart, so that
// the screen stepped to is never prepared.
bool unpreparedFigures(const DocumentModel& doc, const QSize shown) {
    Presentation show(doc, QStringLiteral("Показ"), QGuiApplication::primaryScreen(), 0);
    show.showFullScreen();
    QApplication::processEvents();
    BestTimes step, whole;
    step.ok = whole.ok = true;
    for (int round = 0; round < kRounds / 3 && step.ok && whole.ok; ++round) {
        QElapsedTimer t;
        t.start();
        whole.ok = !renderPicture(doc.Pictures[0], shown).isNull();
        whole.plain = std::min(whole.plain, seconds(t));
        step.ok = show.waitForWorker();
        const int before = show.current();
        const int section = before == show.plan().firstScreen(0) ? 4 : 1;
        t.restart();
        typeSection(show, section);
        show.repaint();
        step.measured = std::min(step.measured, seconds(t));
        whole.ok = whole.ok && show.waitForScreen();
        whole.measured = std::min(whole.measured, seconds(t));
        step.ok = step.ok && show.current() == show.plan().firstScreen(section - 1);
    }
    show.leave();
    if (!step.ok || !whole.ok)
        return false;
    // A step that waited for the picture would take at least its decode.
    ratio("step to a screen not prepared", step.measured, whole.plain, "DCT-scaled decode to size",
          0.25);
    ratio("that screen made whole", whole.measured, whole.plain, "DCT-scaled decode to size", 1.5);
    return true;
}

bool prepareFigures(const DocumentModel& doc) {
    const QSize shown = shownSize(doc);
    ScreenRenderer renderer(doc, QStringLiteral("Показ"), kScreen, 1);
    const int first = renderer.plan().firstScreen(0);
    int next = first;
    const BestTimes times = bestOfAlternating(
        kRounds / 3, [&] { return !renderPicture(doc.Pictures[0], shown).isNull(); },
        [&] {
            // The two picture screens in turn, each laid out afresh.
            const PreparedScreen screen = renderer.make(next);
            next = next == first ? first + 1 : first;
            return !screen.image.isNull();
        });
    if (!times.ok)
        return false;
    std::printf("(the picture: %dx%d, shown %dx%d)\n", doc.Pictures[0].width(),
                doc.Pictures[0].height(), shown.width(), shown.height());
    ratio("preparing that screen", times.measured, times.plain, "DCT-scaled decode to size", 1.3);
    return true;
}

// Measures every text of the document once with Pango, in the presentation's styles: what any
// layout must do.
class TextMeasure {
public:
    explicit TextMeasure(const layout::PageStyle& style) {
        fontMap_ = pango_cairo_font_map_new();
        context_ = pango_font_map_create_context(fontMap_);
        pango_context_set_round_glyph_positions(context_, FALSE);
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        pango_cairo_context_set_font_options(context_, options);
        cairo_font_options_destroy(options);
        for (const layout::FontStyle* font :
             {&style.documentTitle, &style.contentsEntry, &style.sectionTitle, &style.header,
              &style.text, &style.caption}) {
            PangoLayout* l = pango_layout_new(context_);
            PangoFontDescription* d = pango_font_description_new();
            pango_font_description_set_family(d, style.family.constData());
            pango_font_description_set_absolute_size(d, font->size * PANGO_SCALE);
            pango_font_description_set_weight(d,
                                              font->bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
            pango_layout_set_font_description(l, d);
            pango_font_description_free(d);
            pango_layout_set_width(l, int(style.textWidth() * PANGO_SCALE));
            pango_layout_set_wrap(l, PANGO_WRAP_WORD_CHAR);
            layouts_.push_back(l);
        }
    }
    ~TextMeasure() {
        for (PangoLayout* l : layouts_)
            g_object_unref(l);
        g_object_unref(context_);
        g_object_unref(fontMap_);
    }
    // Style: 0 document title, 1 contents entry, 2 section title, 3 header, 4 text, 5 caption.
    double measure(int style, const QByteArray& utf8) {
        PangoLayout* l = layouts_[std::size_t(style)];
        pango_layout_set_text(l, utf8.constData(), int(utf8.size()));
        PangoRectangle logical;
        pango_layout_get_extents(l, nullptr, &logical);
        return logical.height;
    }

private:
    PangoFontMap* fontMap_ = nullptr;
    PangoContext* context_ = nullptr;
    std::vector<PangoLayout*> layouts_;
};

bool layoutFigures() {
    makeDocument(qint64(100) << 20);
    const DocumentModel doc = Document;
    Document = DocumentModel();
    const layout::PageStyle style = layout::screenStyle(kScreen.width(), kScreen.height());
    // The texts as UTF-8, with their styles.
    std::vector<std::pair<int, QByteArray>> texts{{0, QByteArray("big")}};
    for (qsizetype s = 0; s < doc.SectionTitles.size(); ++s) {
        const QByteArray title = layout::utf8ForPango(fromCp1251(doc.SectionTitles[s]));
        texts.push_back({1, title});
        texts.push_back({2, title});
        for (const DocumentItem& item : doc.SectionItems[s]) {
            const int kind = item.kind == ikHeader ? 3 : item.kind == ikText ? 4 : 5;
            texts.push_back({kind, layout::utf8ForPango(fromCp1251(item.caption))});
        }
    }
    TextMeasure measure(style);
    layout::PageLayouter layouter(doc, style,
                                  [&](const DocumentItem& item) -> layout::PictureShape {
                                      const Picture& p = doc.Pictures[item.pictureRef];
                                      return {item.pictureRef, p.width(), p.height()};
                                  });
    int screens = 0;
    const BestTimes times = bestOfAlternating(
        kLayoutRounds,
        [&] {
            double sum = 0;
            for (const auto& [kind, utf8] : texts)
                sum += measure.measure(kind, utf8);
            return sum > 0;
        },
        [&] {
            const layout::ScreenPlan plan(layouter, "big");
            screens = plan.count();
            return plan.sections() == doc.SectionTitles.size();
        });
    if (!times.ok)
        return false;
    std::printf("(%lld sections, %zu texts, %d screens)\n", qlonglong(doc.SectionTitles.size()),
                texts.size(), screens);
    ratio("layout of the whole document", times.measured, times.plain, "measuring its texts", 1.5);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    // A 1920 x 1080 offscreen screen.
    QTemporaryDir folder;
    const QString config = folder.filePath(QStringLiteral("screen.json"));
    QFile file(config);
    if (!folder.isValid() || !file.open(QIODevice::WriteOnly) ||
        file.write(R"({"screens": [{"name": "bench", "x": 0, "y": 0, "width": 1920,
                       "height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})") < 0)
        return 1;
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config));
    QApplication app(argc, argv);

    const QByteArray photo = makePhoto(6000, 4000, 7, 92);
    const DocumentModel doc = pictureDocument(photo);
    const bool ok = stepFigures(doc) &&
                    unpreparedFigures(pictureDocument(photo, 4), shownSize(doc)) &&
                    prepareFigures(doc) && layoutFigures();
    if (!ok)
        std::fprintf(stderr, "the presentation benchmark failed\n");
    return ok ? 0 : 1;
}
