#pragma once
// The picture dialog: loads a JPEG file into a preview, takes the picture's caption, refuses OK
// until it has both, and exports the shown picture to a JPEG file.
#include "core/coreUnit.h"

#include <QDialog>
#include <optional>

class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;

namespace qorlith {
class FittedPicture;
}

class TfrmPicture : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPicture(QWidget* parent = nullptr);

    // The picture of a file as the dialog loads it: a file named as a JPEG file whose data is a
    // readable, non-empty JPEG whose decoding work stays within the budget (withinScanBudget);
    // nothing otherwise.
    static std::optional<qorlith::Picture> readPictureFile(const QString& path);
    // The caption the dialog proposes for a picture loaded from `path`: the file's name.
    static DocText captionForFile(const QString& path);

    // The caption in Edit1, as typed (not trimmed).
    void setCaption(const DocText& caption);
    DocText caption() const;
    // The picture shown in Image1; copies share the JPEG bytes.
    void setPicture(const qorlith::Picture& picture);
    const qorlith::Picture& picture() const;
    // Whether Image1 holds a picture the dialog may return. A caller that puts an existing picture
    // in sets it; nothing in the dialog clears it.
    void setPictureLoaded(bool loaded) { PictureLoaded = loaded; }
    bool pictureLoaded() const { return PictureLoaded; }

    QLabel* Label1;
    QLineEdit* Edit1;
    QPushButton* cmdLoadPicture;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    QFrame* Panel1;
    qorlith::FittedPicture* Image1;
    QMenu* PopupMenu1;
    QAction* mnuLoad;
    QAction* N1;
    QAction* mnuSave;

public slots:
    void reject() override; // Escape, Cancel and the close box give the result Cancel (2)

private slots:
    void FormCreate();
    void cmdLoadPictureClick();
    void mnuLoadClick();
    void OKBtnClick();
    void mnuSaveClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The controls, part by part: the caption's label and field, the three buttons, the framed
    // preview, and the preview's context menu; then what their signals run.
    void createCaption();
    void createButtons();
    void createPreview();
    void createPopupMenu();
    void connectControls();

    bool PictureLoaded = false;
    QString lastChosen_; // the file last chosen in the open dialog
};
