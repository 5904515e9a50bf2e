#pragma once
// A free-standing window showing one picture fitted to it, under a caption.
#include "picture.h"

#include <QWidget>

namespace qorlith {
class FittedPicture;
}

class TfrmPictureView : public QWidget {
    Q_OBJECT
public:
    TfrmPictureView();

    qorlith::FittedPicture* Image1;

    void FormResize();

protected:
    void resizeEvent(QResizeEvent* event) override;
    // Escape closes the window, as its close button does.
    void keyPressEvent(QKeyEvent* event) override;
};

// Creates a new picture window (owned by the main window), loads the template into it, then gives
// it a copy of `picture` and the caption, and shows it in front. A template that cannot be read
// raises CoreError and leaves the new window hidden.
TfrmPictureView* OpenPictureWindow(const qorlith::Picture& picture, const QString& caption);
