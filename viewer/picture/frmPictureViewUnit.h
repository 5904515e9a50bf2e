#pragma once
// A free-standing window showing one picture under a caption: fitted to the window as it opens,
// zoomed and moved at the user's wish, copied or saved from its context menu.
#include "core/picture.h"

#include <QWidget>

class QAction;
class QMenu;

namespace qorlith {
class PictureDecode;
class ZoomPicture;
} // namespace qorlith

class TfrmPictureView : public QWidget {
    Q_OBJECT
public:
    TfrmPictureView();

    qorlith::ZoomPicture* Image1;
    QMenu* PopupMenu1;
    QAction* mnuFit;        // По размеру окна, Ctrl+0 and 0
    QAction* mnuActualSize; // Исходный размер, Ctrl+1 and 1
    QAction* mnuZoomIn;     // Увеличить, Ctrl+plus, Ctrl+=, plus, = and the keypad's plus
    QAction* mnuZoomOut;    // Уменьшить, Ctrl+minus, minus and the keypad's minus
    QAction* mnuCopy;       // Копировать, Ctrl+C
    QAction* mnuSaveAs;     // Сохранить картинку как..., Ctrl+S

    void FormResize();
    // The caption given at opening (the picture's caption), which a save proposes as file name.
    void setCaption(const QString& caption);

    // Starts decoding the picture for the clipboard, which is filled once the pixels are made;
    // nothing when a copy is already on its way.
    void mnuCopyClick();
    void mnuSaveAsClick();

protected:
    void resizeEvent(QResizeEvent* event) override;
    // Escape closes the window, as its close button does.
    void keyPressEvent(QKeyEvent* event) override;
    // A copy still on its way when the window closes is dropped.
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void zoomChanged();
    void dragOut();
    void copyDecoded();

    QString caption_;
    qorlith::PictureDecode* copyDecode_;
    qorlith::Picture copied_; // the picture a copy on its way is for
};

// Creates a new picture window (owned by the main window), loads the template into it, then gives
// it a copy of `picture` and the caption, and shows it in front. A template that cannot be read
// raises CoreError and leaves the new window hidden.
TfrmPictureView* OpenPictureWindow(const qorlith::Picture& picture, const QString& caption);
