#pragma once
// The picture dialog: loads a picture file of any common format into a preview (stored as JPEG),
// says what will be stored, turns it without loss, takes the picture's caption, refuses OK until
// it has both, and exports the shown picture to a JPEG file.
#include "core/coreUnit.h"
#include "import/pictureimport.h"

#include <QDialog>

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

    // The picture of a file as the dialog loads it: importPictureFile's, a JPEG whose decoding
    // work exceeds the budget (withinScanBudget) refused as too large; `picture` holds the stored
    // JPEG when it was taken. Safe to call from any thread.
    struct Loaded {
        qorlith::ImportedPicture imported;
        qorlith::Picture picture;
        bool ok() const { return imported.ok(); }
    };
    static Loaded readPictureFile(const QString& path);
    // The caption the dialog proposes for a picture loaded from `path`: the file's name.
    static DocText captionForFile(const QString& path);
    // The refusal of a file that could not be loaded: "Не удалось загрузить рисунок «NAME»:
    // REASON."
    static QString loadFailedText(const QString& path, qorlith::ImportFailure failure);

    // The caption in Edit1, as typed (not trimmed).
    void setCaption(const DocText& caption);
    DocText caption() const;
    // The picture shown in Image1; copies share the JPEG bytes. Label2 says what it is.
    void setPicture(const qorlith::Picture& picture);
    const qorlith::Picture& picture() const;
    // Whether Image1 holds a picture the dialog may return. A caller that puts an existing picture
    // in sets it; nothing in the dialog clears it.
    void setPictureLoaded(bool loaded) { PictureLoaded = loaded; }
    bool pictureLoaded() const { return PictureLoaded; }

    QLabel* Label1;
    QLineEdit* Edit1;
    QPushButton* cmdLoadPicture;
    // Turn the picture a quarter to the left or to the right, changing only its orientation tag.
    QPushButton* cmdTurnLeft;
    QPushButton* cmdTurnRight;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    QFrame* Panel1;
    qorlith::FittedPicture* Image1;
    // What will be stored: "PNG 2560 × 1440 → JPEG, 1,2 МБ", "JPEG 4000 × 3000, 3,4 МБ".
    QLabel* Label2;
    QMenu* PopupMenu1;
    QAction* mnuLoad;
    QAction* N1;
    QAction* mnuSave;

public slots:
    void reject() override; // Escape, Cancel and the close box give the result Cancel (2)

private slots:
    void FormCreate();
    void cmdLoadPictureClick();
    void cmdTurnClick(bool clockwise);
    void mnuLoadClick();
    void OKBtnClick();
    void mnuSaveClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The controls, part by part: the caption's label and field, the buttons, the framed
    // preview with the label below it, and the preview's context menu; then what their signals
    // run.
    void createCaption();
    void createButtons();
    void createTurnButtons();
    void createPreview();
    void createPopupMenu();
    void connectControls();
    // Shows `picture` with what it is (`what`: its format and whether it was converted).
    void showPicture(const qorlith::Picture& picture, const qorlith::ImportedPicture& what);

    bool PictureLoaded = false;
    QString lastChosen_;             // the file last chosen in the open dialog
    qorlith::ImportedPicture shown_; // what Label2 describes (its bytes: those shown)
};
