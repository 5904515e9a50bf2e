#pragma once
// The designer's live picture of the current section: its screens as the presentation draws them
// on a 1920 × 1080 screen (ui/screenrender.h), scaled to the pane's width, one under another in a
// scrolled column. Pictures are decoded at the size shown on the program's worker threads and
// kept while their section is shown, so that a redraw after an edit only lays out and paints.
#include "core/coreUnit.h"
#include "ui/screenrender.h"

#include <QFutureWatcher>
#include <QImage>
#include <QList>
#include <QScrollArea>
#include <map>
#include <memory>
#include <tuple>

namespace qorlith::designer {

// The screen the pane draws a section for, in the presentation's pixels.
inline constexpr QSize kLayoutScreen{1920, 1080};
// The most characters of the section's texts the pane's accessible description holds.
inline constexpr int kLayoutDescriptionMax = 2000;

// The section's texts in reading order (its title, then its headers, texts and pictures'
// captions), one a line, cut to `max` characters.
QString sectionReadingText(const DocumentModel& doc, int section, int max = kLayoutDescriptionMax);

class LayoutPane : public QScrollArea {
    Q_OBJECT
public:
    explicit LayoutPane(QWidget* parent = nullptr);
    ~LayoutPane() override;

    // Shows section `section` of `doc` (-1: none). Redraws at once unless the pane already shows
    // the same section with the same items, title and pictures at the same width. Pictures not
    // decoded at their size yet are decoded off this thread and drawn as they come.
    void showSection(const DocumentModel& doc, int section);
    // Draws the section again whatever it shows (for the benchmark).
    void redraw();
    int section() const { return section_; }
    int screenCount() const { return int(screens_.size()); }
    // Screen `k` as drawn so far, at the pane's pixels.
    QImage screenImage(int k) const;
    // Whether every picture shown is drawn.
    bool isComplete() const;
    // The item of the section at `pos` on the column of screens (the widget()), -1 for none.
    int itemAt(QPoint pos) const;
    // Where item `item` first stands on the column of screens (empty when it is not shown).
    QRect itemRect(int item) const;
    // Decodes started since the pane was made.
    int decodesStarted() const { return decodesStarted_; }

signals:
    // A click on an item of the section, and a double-click.
    void itemClicked(int item);
    void itemActivated(int item);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    friend class LayoutColumn;
    // A decode of one picture at one size: its bytes and size.
    using PictureKey = std::tuple<const char*, int, int>;
    struct Decoded {
        Picture picture; // holds the bytes the key names
        QImage pixels;
        bool done = false;
        std::unique_ptr<QFutureWatcher<QImage>> watcher;
    };
    struct Shown {
        PreparedScreen screen;
        QList<ScreenPicture> pictures; // still to be drawn onto it
    };
    static PictureKey keyOf(const ScreenPicture& place);
    // Draws the pictures that are decoded onto their screens and starts the decodes missing.
    void drawPictures();
    void pictureArrived();
    void paintColumn(QPainter& painter, const QRect& area) const;
    int screenTop(int k) const;
    int columnWidth() const;
    bool sameAsShown(const DocumentModel& doc, int section) const;
    void describe();

    DocumentModel doc_;
    int section_ = -1;
    int decodedFor_ = -1; // the section whose pictures decoded_ holds
    int drawnWidth_ = -1;
    qreal drawnRatio_ = 0;
    QList<Shown> screens_;
    std::map<PictureKey, Decoded> decoded_;
    int decodesStarted_ = 0;
};

} // namespace qorlith::designer
