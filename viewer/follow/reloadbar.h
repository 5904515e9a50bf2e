#pragma once
// The bar along the top of the viewer's main window that says the document changed on disk and
// could not be read again, with a button that tries again. Its colours follow the palette, so that
// it stands out in light and dark themes alike; a screen reader hears it when it appears.
#include <QFrame>

class QLabel;
class QPushButton;

namespace qorlith {

class ReloadBar : public QFrame {
    Q_OBJECT
public:
    explicit ReloadBar(QWidget* parent = nullptr);

    QLabel* lblIcon;
    QLabel* lblText; // "Документ изменён на диске и не может быть прочитан."
    QPushButton* cmdRetry; // "Повторить"

    // Shows the bar and tells a screen reader.
    void showFailure();
    // The colour of the bar's frame and of its tint: the error colour of the desktop's message
    // bars.
    static QColor accent();

signals:
    void retryClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The label's text colour, readable on the tinted background.
    void followPalette();
    QColor background() const;
};

} // namespace qorlith
