/*
 * Draws one section of a document as a scrolled column of screens and turns clicks on it into item
 * signals. showSection keeps a copy of the document and, when the pane is visible, redraw renders
 * every screen of the section as a draft without waiting for its pictures. Those are decoded on
 * the thread pool, cached in decoded_ by bytes and size, and painted into the drafts as they
 * arrive. The drafts hold device pixels while the column works in widget coordinates, so positions
 * pass through drawnRatio_ both ways.
 */
#include "designer/layoutpane.h"

#include "ui/doctext.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPromise>
#include <QScrollBar>
#include <QThreadPool>

namespace qorlith::designer {

namespace {

// The room between two screens, and round the column.
constexpr int kGap = 6;

} // namespace

// The column of screens inside the scrolled area: paints them and takes the clicks on them.
class LayoutColumn : public QWidget {
public:
    explicit LayoutColumn(LayoutPane* pane) : QWidget(pane), pane_(pane) {
        setObjectName(QStringLiteral("layoutColumn"));
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        pane_->paintColumn(painter, event->rect());
    }
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton)
            return;
        if (const int item = pane_->itemAt(event->position().toPoint()); item >= 0)
            emit pane_->itemClicked(item);
    }
    // Qt sends an ordinary press before the double click, so itemClicked has already gone out for
    // the first press when itemActivated follows.
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton)
            return;
        if (const int item = pane_->itemAt(event->position().toPoint()); item >= 0)
            emit pane_->itemActivated(item);
    }

private:
    LayoutPane* pane_;
};

// The title comes first, then each caption that is not empty, one per line. The cut at max counts
// characters of the joined text, so it may fall inside a caption.
QString sectionReadingText(const DocumentModel& doc, int section, int max) {
    if (section < 0 || section >= doc.SectionTitles.size())
        return {};
    QStringList texts{docToUi(doc.SectionTitles[section])};
    for (const DocumentItem& item : doc.SectionItems.value(section))
        if ((item.kind == ikHeader || item.kind == ikText || item.kind == ikPicture) &&
            !item.caption.isEmpty())
            texts << docToUi(item.caption);
    return texts.join(QLatin1Char('\n')).left(max);
}

LayoutPane::LayoutPane(QWidget* parent) : QScrollArea(parent) {
    setObjectName(QStringLiteral("LayoutPane"));
    setAccessibleName(QStringLiteral("Макет раздела"));
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(QFrame::Box);
    setFrameShadow(QFrame::Plain);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn); // the width stays as the column grows
    // redraw sets the column's size itself, from the screens' heights.
    setWidgetResizable(false);
    setBackgroundRole(QPalette::Mid);
    setWidget(new LayoutColumn(this));
    verticalScrollBar()->setSingleStep(24);
}

// A decode still running needs nothing of the pane: its task holds the promise and its own copy of
// the place.
LayoutPane::~LayoutPane() = default;

// A viewport 412 wide leaves 400 for the screens; one narrower than the two gaps gives 0, and
// redraw then makes no screens.
int LayoutPane::columnWidth() const {
    return qMax(0, viewport()->width() - 2 * kGap);
}

bool LayoutPane::sameAsShown(const DocumentModel& doc, int section) const {
    if (section != section_ || columnWidth() != drawnWidth_ || devicePixelRatioF() != drawnRatio_ ||
        doc.SectionTitles.value(section) != doc_.SectionTitles.value(section))
        return false;
    const QList<DocumentItem> items = doc.SectionItems.value(section);
    if (items != doc_.SectionItems.value(section))
        return false;
    // Equal items can still refer to a picture slot whose content was replaced. Comparing the
    // addresses of the bytes finds that without reading them.
    for (const DocumentItem& item : items)
        if (item.kind == ikPicture && doc.Pictures.value(item.pictureRef).jpegData().data() !=
                                          doc_.Pictures.value(item.pictureRef).jpegData().data())
            return false;
    return true;
}

void LayoutPane::showSection(const DocumentModel& doc, int section) {
    if (sameAsShown(doc, section))
        return;
    if (section >= 0 && section != decodedFor_) {
        decoded_.clear();      // pictures are kept while their section is shown (a list refilled
        decodedFor_ = section; // shows none for a moment)
    }
    // The copy lets a later resize or show redraw without asking the caller again.
    doc_ = doc;
    section_ = section;
    if (isVisible())
        redraw();
    else
        drawnWidth_ = -1; // drawn when shown
}

void LayoutPane::redraw() {
    screens_.clear();
    const int width = columnWidth();
    const bool resized = width != drawnWidth_;
    drawnWidth_ = width;
    drawnRatio_ = devicePixelRatioF();
    if (section_ >= 0 && section_ < doc_.SectionItems.size() && width > 0) {
        // The scale is in device pixels: a column 400 wide at ratio 1.5 gets screens 600 pixels
        // wide, shown 400 wide again through the image's own ratio.
        ScreenRenderer renderer(doc_, QString(), kLayoutScreen,
                                width * drawnRatio_ / kLayoutScreen.width());
        const int count = renderer.sectionScreenCount(section_);
        for (int page = 0; page < count; ++page) {
            Shown shown;
            shown.screen = renderer.sectionDraft(section_, page, shown.pictures);
            shown.screen.image.setDevicePixelRatio(drawnRatio_);
            screens_.append(std::move(shown));
        }
    }
    // This must come before drawPictures, which takes finished places off the lists read here.
    // Extracting moves the map node itself, so a decode under way keeps its watcher; an entry left
    // behind loses its watcher, and its result goes unseen.
    if (resized) { // pictures at the old width are not wanted any more
        std::map<PictureKey, Decoded> kept;
        for (const Shown& shown : screens_)
            for (const ScreenPicture& place : shown.pictures)
                if (auto found = decoded_.find(keyOf(place)); found != decoded_.end())
                    kept.insert(decoded_.extract(found));
        decoded_ = std::move(kept);
    }
    drawPictures();
    widget()->setFixedSize(viewport()->width(), screenTop(screenCount()));
    widget()->update();
    describe();
}

// Two places showing the same bytes at the same pixel size share one key, and so one decode.
LayoutPane::PictureKey LayoutPane::keyOf(const ScreenPicture& place) {
    const layout::PixelRect r = layout::pixelRect(place.rect);
    return {place.picture.jpegData().data(), r.width, r.height};
}

// Runs after each redraw and again for each arrival. A place whose pixels are ready is painted and
// leaves its screen's list; the others stay for the next call.
void LayoutPane::drawPictures() {
    for (Shown& shown : screens_) {
        QList<ScreenPicture> left;
        for (const ScreenPicture& place : shown.pictures) {
            Decoded& decoded = decoded_[keyOf(place)];
            if (decoded.done) {
                drawScreenPicture(shown.screen.image, place, decoded.pixels);
                continue;
            }
            left.append(place);
            if (decoded.watcher)
                continue;                    // on its way
            decoded.picture = place.picture; // its bytes stay while the key names them
            decoded.watcher = std::make_unique<QFutureWatcher<QImage>>();
            QFutureWatcher<QImage>* watcher = decoded.watcher.get();
            // Connected before setFuture, so that even a very quick decode is noticed. With the
            // pane as context the handler runs in the pane's thread, where the images may be
            // painted.
            connect(watcher, &QFutureWatcherBase::finished, this, [this, key = keyOf(place)] {
                if (auto found = decoded_.find(key); found != decoded_.end()) {
                    found->second.pixels = found->second.watcher->future().resultCount() > 0
                                               ? found->second.watcher->result()
                                               : QImage();
                    // Set even when no result came, so a failed decode is not started again and
                    // its place does not wait for ever.
                    found->second.done = true;
                    pictureArrived();
                }
            });
            // QPromise can only be moved; sharing it keeps the task copyable.
            auto promise = std::make_shared<QPromise<QImage>>();
            watcher->setFuture(promise->future());
            promise->start();
            ++decodesStarted_;
            QThreadPool::globalInstance()->start([promise, place] {
                promise->addResult(decodeForPlace(place));
                promise->finish();
            });
        }
        shown.pictures = left;
        shown.screen.complete = left.isEmpty();
    }
}

void LayoutPane::pictureArrived() {
    drawPictures();
    widget()->update();
}

bool LayoutPane::isComplete() const {
    for (const Shown& shown : screens_)
        if (!shown.pictures.isEmpty())
            return false;
    return true;
}

QImage LayoutPane::screenImage(int k) const {
    return k >= 0 && k < screens_.size() ? screens_[k].screen.image : QImage();
}

// Also gives the column's full height, for k equal to the number of screens. Two screens 300
// device pixels high at ratio 1.5 take 200 each: the tops are 6 and 212, and k = 2 gives 418.
int LayoutPane::screenTop(int k) const {
    int top = kGap;
    for (int i = 0; i < k && i < screens_.size(); ++i)
        top += qRound(screens_[i].screen.image.height() / drawnRatio_) + kGap;
    return top;
}

void LayoutPane::paintColumn(QPainter& painter, const QRect& area) const {
    painter.fillRect(area, palette().color(QPalette::Mid));
    for (int k = 0; k < screens_.size(); ++k) {
        const QImage& image = screens_[k].screen.image;
        const QPoint at(kGap, screenTop(k));
        painter.drawImage(at, image);
        painter.setPen(palette().color(QPalette::Dark));
        painter.drawRect(QRectF(at, image.deviceIndependentSize()).adjusted(-0.5, -0.5, 0, 0));
    }
}

// The first rectangle found for the item is the answer, rounded outwards to whole pixels; an item
// not drawn gives an empty one.
QRect LayoutPane::itemRect(int item) const {
    for (int k = 0; k < screens_.size(); ++k)
        for (const auto& [rect, index] : screens_[k].screen.items)
            if (index == item) {
                const QRectF r(rect.x() / drawnRatio_, rect.y() / drawnRatio_,
                               rect.width() / drawnRatio_, rect.height() / drawnRatio_);
                return r.translated(kGap, screenTop(k)).toAlignedRect();
            }
    return {};
}

// The reverse of itemRect: at ratio 1.5, x = 26 in the column is (26 - 6) * 1.5 = 30 in the
// screen. The gaps and bare parts of a screen give -1.
int LayoutPane::itemAt(QPoint pos) const {
    for (int k = 0; k < screens_.size(); ++k) {
        const QPointF at = QPointF(pos - QPoint(kGap, screenTop(k))) * drawnRatio_;
        for (const auto& [rect, index] : screens_[k].screen.items)
            if (QRectF(rect).contains(at))
                return int(index);
    }
    return -1;
}

void LayoutPane::describe() {
    setAccessibleDescription(sectionReadingText(doc_, section_));
}

void LayoutPane::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    // A change of height alone needs no new drawing, and a hidden pane leaves it to showEvent.
    if (isVisible() && columnWidth() != drawnWidth_)
        redraw();
}

void LayoutPane::showEvent(QShowEvent* event) {
    QScrollArea::showEvent(event);
    if (columnWidth() != drawnWidth_)
        redraw();
}

} // namespace qorlith::designer
