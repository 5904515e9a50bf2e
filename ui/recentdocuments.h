#pragma once
// The documents the two programs opened or saved last: one list both share, kept in the user's
// configuration folder, and mirrored into the desktop's own list of recent files.
#include <QMenu>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QToolButton>
#include <functional>

namespace qorlith {

// The suite's settings file, which holds the list: organisation and application both "Qorlith".
QSettings suiteSettings();

// The longest the list gets.
inline constexpr int kRecentDocumentsMax = 9;

// The stored list, most recent first, as full paths.
QStringList recentDocuments();
// Puts a document just opened or saved at the head of the list (dropping the oldest past the cap)
// and adds it to the desktop's recent files. Does nothing while recording is off, and for the
// preview copy.
void addRecentDocument(const QString& path);
// Takes a document out of the list (one that could not be opened).
void removeRecentDocument(const QString& path);
void clearRecentDocuments();

// False when the environment variable QORLITH_NO_RECENT is set or the desktop is told not to
// remember recent files.
bool recentRecordingOn();

// The "Последние документы" menu: "&1 name" … "&9 name" with the full path as tooltip, then
// "Очистить список". Disabled while the list is empty. Choosing an entry calls `open` with its
// path; refresh() reads the list again (it may have been changed by the other program).
class RecentDocumentsMenu : public QMenu {
    Q_OBJECT
public:
    RecentDocumentsMenu(std::function<void(const QString&)> open, QWidget* parent = nullptr);
    void refresh();
    QAction* clearAction() const { return clear_; }
    // The entries' actions, in list order.
    QList<QAction*> entryActions() const;

signals:
    void refreshed();

private:
    std::function<void(const QString&)> open_;
    QAction* clear_ = nullptr;
};

// A tool button whose click runs as ever and whose drop-down arrow holds the recent documents.
// Pressing the arrow reads the list again; while it is empty the arrow is drawn disabled and does
// nothing.
class RecentDocumentsButton : public QToolButton {
    Q_OBJECT
public:
    RecentDocumentsButton(std::function<void(const QString&)> open, QWidget* parent = nullptr);
    RecentDocumentsMenu* recentMenu() const { return menu_; }
    // Where the arrow is, in the button.
    QRect arrowRect() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    RecentDocumentsMenu* menu_;
};

} // namespace qorlith
