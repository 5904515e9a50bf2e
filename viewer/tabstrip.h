#pragma once
// The strip of tabs along the top of the viewer's main window, one tab per page.
#include <QTabBar>

// The tab strip: one row of tabs that scrolls when they do not fit. A tab is 100 x 20 or as large
// as its text and its close button need, so its title is never cut further. A middle click asks
// to close the tab under the pointer. A tab's tooltip is shown as plain text.
class TabStrip : public QTabBar {
    Q_OBJECT
public:
    explicit TabStrip(QWidget* parent = nullptr);
    // Selects the tab `step` places on, wrapping round at either end, as a click on it would.
    void selectNeighbour(int step);
    // The close button of tab `index`, or null when it has none.
    QWidget* closeButton(int index) const;
    // Takes the close button off tab `index`.
    void removeCloseButton(int index);
    // The text tab `index` shows, cut as it is drawn when the tab is too narrow for it.
    QString elidedText(int index) const;
    // The tabs' height: 20, or what the font needs beyond it.
    int rowHeight() const;

protected:
    bool event(QEvent* event) override;
    QSize tabSizeHint(int index) const override;
    QSize minimumTabSizeHint(int index) const override { return tabSizeHint(index); }
    void tabInserted(int index) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    ButtonPosition closeSide() const;
};
