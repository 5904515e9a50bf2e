#pragma once
// The find bar along the bottom of the viewer's main window: a text field, "Найти далее" and
// "Найти ранее", the match count and a note, and a close button.
//
// Typing shows the first match at or after the current place (the match shown last, or the start
// of the page in front); Enter, F3 and "Найти далее" step to the next match, Shift+Enter, Shift+F3
// and "Найти ранее" to the previous one, wrapping round at either end. A match brings its section
// to the front, in the tab already showing it or in one tab the bar keeps for itself; a match in
// a title shows on the contents page. The matched characters are marked in their label.
//
// The count and the notes also go into the field's accessible description, so a screen reader
// hears them.
#include "core/textsearch.h"

#include <QPointer>
#include <QWidget>
#include <optional>

class QLabel;
class QLineEdit;
class QMdiSubWindow;
class QPushButton;
class QToolButton;
class TfrmMain;
class TfrmPage;

namespace qorlith {

class TextLabel;

class FindBar : public QWidget {
    Q_OBJECT
public:
    FindBar(TfrmMain* main, QWidget* parent);

    QLineEdit* edtFind;
    QPushButton* cmdFindNext;     // "Найти далее"
    QPushButton* cmdFindPrevious; // "Найти ранее"
    QLabel* lblCount;             // "3 из 12", "Не найдено" or nothing
    QLabel* lblNote; // "Поиск продолжен с начала" (or "с конца", going back) after a wrap
    QToolButton* cmdClose;

    // Shows the bar with the field's text selected; a text already there is looked for again.
    void open();
    // Hides the bar and removes the mark.
    void closeBar();
    void findNext();
    void findPrevious();
    // Forgets the document searched so far: the next search folds the document anew.
    void documentChanged();
    // The page the bar keeps for matches in sections no other tab shows, or null.
    TfrmPage* ownPage() const { return ownPage_; }
    // The label marked last, or null.
    TextLabel* markedLabel() const { return marked_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Looks for the field's text from the current place.
    void find(bool forward, bool inclusive);
    qsizetype currentPlace() const;
    void showMatch(const TextHit& hit);
    void unmark();
    void setState(const QString& count, const QString& note, bool notFound);

    TfrmMain* main_;
    std::optional<TextSearch> search_;
    QByteArray query_; // folded; the one hits_ belong to
    std::vector<qsizetype> hits_;
    qsizetype current_ = -1; // the folded position of the match shown, or -1
    QPointer<QMdiSubWindow> shownOn_;
    QPointer<TfrmPage> ownPage_;
    QPointer<TextLabel> marked_;
    QPointer<QMdiSubWindow> markedOn_; // the page holding the mark, made or not
};

} // namespace qorlith
