#pragma once
// The full-screen presentation of a document: a window of its own covering one screen, stepped
// screen by screen with the keys of a keyboard or a presentation clicker, the mouse and its wheel
// (presentationinput.cpp: what each of them does).
#include "viewer/presentation/presentationinput.h"
#include "viewer/presentation/presentationscreens.h"

#include <QTimer>
#include <QWidget>
#include <memory>

class QPainter;
class QScreen;

namespace qorlith {

class Presentation : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHintMs = 3000;
    static constexpr int kPointerIdleMs = 2000;
    static constexpr int kNumberMs = 2000;

    // Shows `doc` full screen on `screen` from screen `first` (0: the contents) or, with `section`
    // >= 0, from that section's first screen.
    Presentation(const DocumentModel& doc, const QString& title, QScreen* screen,
                 qsizetype section);
    ~Presentation() override;

    // The screen shown, counted from 0; the end screen is count().
    int current() const { return current_; }
    int count() const { return screens_->plan().count(); }
    const layout::ScreenPlan& plan() const { return screens_->plan(); }
    enum class Blank { None, Black, White };
    Blank blank() const { return blank_; }
    bool hintShown() const { return hintShown_; }
    // "N из M", the screen's number among all, shown for a while after each step but not on a
    // blank screen nor on the end screen; where it is drawn, in the bottom right corner.
    bool numberShown() const;
    QString numberText() const;
    QRect numberArea() const;
    // How long the number stays; tests shorten it.
    int numberMs() const { return numberTimer_.interval(); }
    void setNumberMs(int ms) { numberTimer_.setInterval(ms); }
    bool pointerHidden() const;
    // The texts of the screen shown.
    QStringList texts() const;
    // The contents entries on the screen shown: where each can be clicked, and its section.
    QList<std::pair<QRect, qsizetype>> links() const;
    bool isPrepared(int number) const { return screens_->isPrepared(number); }
    // Whether the screen shown is drawn whole, its pictures too (the end screen always is).
    bool isComplete() const { return current_ >= count() || shown_.complete; }
    // For tests, benchmarks and tools: handles events until nothing is being prepared, or until
    // the screen shown is whole; false when that takes longer than `timeoutMs`.
    bool waitForWorker(int timeoutMs = 30000);
    bool waitForScreen(int timeoutMs = 30000);

    void goTo(int number);
    void step(int by);
    // Leaves the presentation; `finished` tells the section last presented.
    void leave();

signals:
    // The section last presented, -1 for the contents.
    void finished(qsizetype section);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void showScreen();
    void screenUpdated(int number);
    void prepareNeighbours();
    void describe();
    // What the window shows of the current screen: its pixels as far as made, or the screen shown
    // before until its texts are drawn.
    const QImage& painted() const;
    void showNumber();
    void setBlank(Blank blank);
    void paintHint(QPainter& painter);
    void paintNumber(QPainter& painter);
    void pointerMoved();

    std::unique_ptr<ScreenPrefetcher> screens_;
    PreparedScreen shown_;
    QImage before_; // the screen painted before, shown until the current one's texts are drawn
    int current_ = 0;
    qsizetype lastSection_ = -1;
    Blank blank_ = Blank::None;
    QString typed_; // a section number being typed
    int wheel_ = 0; // wheel turn not yet stepped on
    bool hintShown_ = true;
    bool numberShown_ = false;
    int margin_ = 0; // of the screen's page, in the window's pixels
    bool left_ = false;
    // The neighbours are prepared once the screen shown is whole and painted.
    enum class Neighbours { Asked, AfterPaint, Queued };
    Neighbours neighbours_ = Neighbours::Asked;
    QTimer hintTimer_;
    QTimer pointerTimer_;
    QTimer numberTimer_;
};

} // namespace qorlith
