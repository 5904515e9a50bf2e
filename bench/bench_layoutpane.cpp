// Measures the designer's "Макет" pane against the work the presentation does for the same
// screens, in one run (offscreen, the pane 800 pixels wide):
//   after an edit step, the pane's redraw of a section of ten 24-megapixel pictures with headers
//     and texts, its pictures already decoded  vs the presentation's layout and drawing of the
//                                                  same screens at 1920 x 1080 (pictures decoded);
//   the first showing of that section until every picture is drawn
//                                                vs the DCT-scaled decodes of its ten pictures to
//                                                   the size shown, spread over the cores.
// Usage: qorlith_bench_layoutpane
#include "bench/benchdoc.h"
#include "designer/layoutpane.h"
#include "ui/picturedecode.h"
#include "ui/screenrender.h"

#include <QApplication>
#include <QSemaphore>
#include <QThreadPool>
#include <QVBoxLayout>

#include <cstdio>
#include <memory>

using namespace bench;
using namespace qorlith;
using qorlith::designer::LayoutPane;

namespace {

constexpr int kRounds = 9;
constexpr int kPictures = 10;

// One section: a header, then per picture a text and the picture with its caption. Each picture
// holds bytes of its own, as pictures loaded from ten files do.
DocumentModel tenPictures(const QByteArray& jpeg) {
    DocumentModel doc;
    doc.SectionTitles = {"\xd4\xee\xf2\xee"}; // "Фото"
    QList<DocumentItem> items{{ikHeader, "\xc7\xe0\xe3\xee\xeb\xee\xe2\xee\xea", 0}};
    for (int k = 0; k < kPictures; ++k) {
        doc.Pictures.append(Picture::fromJpeg(QByteArray(jpeg.constData(), jpeg.size())));
        doc.PictureInUse.append(true);
        items.append({ikText, "\xd2\xe5\xea\xf1\xf2 " + QByteArray::number(k), 0}); // "Текст k"
        items.append({ikPicture, "\xcf\xee\xe4\xef\xe8\xf1\xfc", k}); // "Подпись"
    }
    doc.SectionItems = {items};
    return doc;
}

// The document after an edit step: the first text's words changed, one way or the other.
DocumentModel edited(DocumentModel doc, int round) {
    doc.SectionItems[0][1].caption = "\xd2\xe5\xea\xf1\xf2 " + QByteArray::number(round);
    return doc;
}

struct Presented {
    QList<QList<ScreenPicture>> places;
    QList<QList<QImage>> pixels; // decoded once, at their places' sizes
};

// The presentation's layout and drawing of the section's screens, its pictures given decoded.
bool presentSection(const DocumentModel& doc, Presented& presented, bool decode) {
    ScreenRenderer renderer(doc, QString(), designer::kLayoutScreen, 1);
    const int count = renderer.sectionScreenCount(0);
    if (decode)
        presented = {};
    for (int page = 0; page < count; ++page) {
        QList<ScreenPicture> places;
        PreparedScreen screen = renderer.sectionDraft(0, page, places);
        if (decode) {
            presented.places.append(places);
            QList<QImage> pixels;
            for (const ScreenPicture& place : places)
                pixels.append(decodeForPlace(place));
            presented.pixels.append(pixels);
        }
        const QList<QImage> pixels = presented.pixels.value(page);
        for (qsizetype k = 0; k < places.size(); ++k)
            drawScreenPicture(screen.image, places[k], pixels.value(k));
        if (screen.image.isNull())
            return false;
    }
    return count > 0;
}

// The pane in a window of its own, 800 pixels wide.
struct PaneWindow {
    QWidget window;
    LayoutPane* pane = new LayoutPane(&window);
    PaneWindow() {
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(pane);
        window.resize(800, 700);
        window.show();
        QApplication::processEvents();
    }
};

bool redrawFigures(const DocumentModel& doc) {
    PaneWindow shown;
    shown.pane->showSection(doc, 0);
    if (!handleEventsUntil([&] { return shown.pane->isComplete(); }, 120000))
        return false;
    Presented presented;
    if (!presentSection(doc, presented, true))
        return false;
    const int decodes = shown.pane->decodesStarted();
    int round = 0;
    const BestTimes times = bestOfAlternating(
        kRounds, [&] { return presentSection(edited(doc, round), presented, false); },
        [&] {
            shown.pane->showSection(edited(doc, ++round), 0);
            return shown.pane->isComplete() && shown.pane->decodesStarted() == decodes;
        });
    if (!times.ok)
        return false;
    std::printf("(%d screens in the pane, %d at 1920x1080)\n", shown.pane->screenCount(),
                int(presented.places.size()));
    ratio("pane's redraw after a step", times.measured, times.plain,
          "presentation's layout and drawing", 1.5);
    return true;
}

// The DCT-scaled decodes of the pane's pictures at the sizes it shows them, on every core.
bool decodeSpread(const QList<ScreenPicture>& places) {
    QSemaphore done;
    std::atomic<int> drawn{0};
    for (const ScreenPicture& place : places)
        QThreadPool::globalInstance()->start([&, place] {
            if (!decodeForPlace(place).isNull())
                ++drawn;
            done.release();
        });
    done.acquire(int(places.size()));
    return drawn == places.size();
}

bool firstShowingFigures(const DocumentModel& doc) {
    // The places the pane shows the pictures at.
    QList<ScreenPicture> places;
    {
        PaneWindow probe;
        const qreal ratio = (probe.pane->viewport()->width() - 12) *
                            probe.pane->devicePixelRatioF() / designer::kLayoutScreen.width();
        ScreenRenderer renderer(doc, QString(), designer::kLayoutScreen, ratio);
        for (int page = 0; page < renderer.sectionScreenCount(0); ++page) {
            QList<ScreenPicture> onPage;
            renderer.sectionDraft(0, page, onPage);
            places += onPage;
        }
    }
    if (places.size() != kPictures)
        return false;
    const BestTimes times = bestOfAlternating(
        kRounds / 3, [&] { return decodeSpread(places); },
        [&] {
            PaneWindow shown; // a new pane: nothing decoded yet
            shown.pane->showSection(doc, 0);
            return handleEventsUntil([&] { return shown.pane->isComplete(); }, 120000);
        });
    if (!times.ok)
        return false;
    std::printf("(%d pictures %dx%d, shown %dx%d, %d decode threads)\n", kPictures,
                doc.Pictures[0].width(), doc.Pictures[0].height(),
                layout::pixelRect(places[0].rect).width, layout::pixelRect(places[0].rect).height,
                QThreadPool::globalInstance()->maxThreadCount());
    ratio("first showing of the section", times.measured, times.plain,
          "DCT-scaled decodes on every core", 1.3);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const DocumentModel doc = tenPictures(makePhoto(6000, 4000, 7, 92));
    const bool ok = redrawFigures(doc) && firstShowingFigures(doc);
    if (!ok)
        std::fprintf(stderr, "the layout pane benchmark failed\n");
    return ok ? 0 : 1;
}
