/*
 * Runs the dialog in which a picture is loaded, turned, previewed and exported, and given a
 * caption. Stored, loaded and turned pictures all go through showPicture, which keeps the preview,
 * the summary line and the turn buttons in step. The constructor creates the controls first,
 * because the tab order and the connections need them. The dialog ends with result 1 for OK and 2
 * for any way of cancelling.
 */
#include "designer/dialogs/frmPictureUnit.h"

#include "core/cp1251.h"
#include "designer/dialogs/dialogframe.h"
#include "designer/dialogs/turnicons.h"
#include "ui/doctext.h"
#include "ui/filenamepart.h"
#include "ui/fittedpicture.h"
#include "ui/interaction.h"
#include "ui/pictureexport.h"
#include "ui/startfolders.h"
#include "ui/textprompt.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <limits>

using namespace qorlith;

namespace {

// The open dialog's filters, in the form the file dialog takes several in.
QString pictureFilter() {
    return pictureFileFilters().join(QStringLiteral(";;"));
}

// What a picture already stored is, for Label2.
ImportedPicture storedPicture(const Picture& picture) {
    ImportedPicture what;
    // An empty picture gives an empty description, and showPicture then leaves the summary line
    // blank.
    if (picture.isEmpty())
        return what;
    what.jpeg = picture.jpegData().view().toByteArray();
    what.sourceFormat = QStringLiteral("JPEG");
    what.size = picture.uprightSize();
    return what;
}

} // namespace

TfrmPicture::TfrmPicture(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Рисунок"));
    makeFixedDialog(*this, 433, 500);
    createCaption();
    createButtons();
    createTurnButtons();
    createPreview();
    createPopupMenu();
    // Set by hand because OK and Cancel are created before the turn buttons and would otherwise
    // come ahead of them.
    setTabOrder(Edit1, cmdLoadPicture);
    setTabOrder(cmdLoadPicture, cmdTurnLeft);
    setTabOrder(cmdTurnLeft, cmdTurnRight);
    setTabOrder(cmdTurnRight, OKBtn);
    setTabOrder(OKBtn, CancelBtn);
    connectControls();
    FormCreate();
}

void TfrmPicture::createCaption() {
    Label1 = new QLabel(QStringLiteral("Заголовок:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    placeAt(*Label1, 8, 8, 74, 16);
    Label1->adjustSize(); // a label takes the size of its caption

    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    // Lifts QLineEdit's default limit of 32767 characters, which would cut longer captions.
    Edit1->setMaxLength(std::numeric_limits<int>::max());
    // The validator acts on what the user enters; setText bypasses it, so a caption made from a
    // file name goes through keepCp1251 first.
    Edit1->setValidator(new Cp1251Validator(Edit1));
    placeAt(*Edit1, 8, 32, 417, 24);
}

void TfrmPicture::createButtons() {
    cmdLoadPicture = placeButton(*this, QStringLiteral("Загрузить"),
                                 QStringLiteral("cmdLoadPicture"), 12, 462, 92, 30);
    OKBtn = placeButton(*this, QStringLiteral("OK"), QStringLiteral("OKBtn"), 217, 464, 93, 30);
    OKBtn->setDefault(true);
    CancelBtn =
        placeButton(*this, QStringLiteral("Cancel"), QStringLiteral("CancelBtn"), 332, 464, 92, 30);
}

void TfrmPicture::createTurnButtons() {
    // Pointers to members let one loop create both buttons and store each in its own field.
    const struct {
        QPushButton* TfrmPicture::*button;
        const char* name;
        const char* text;
        int left;
        bool clockwise;
    } turns[] = {{&TfrmPicture::cmdTurnLeft, "cmdTurnLeft", "Повернуть влево", 112, false},
                 {&TfrmPicture::cmdTurnRight, "cmdTurnRight", "Повернуть вправо", 146, true}};
    for (const auto& turn : turns) {
        QPushButton* button =
            this->*turn.button =
                placeButton(*this, QString(), QLatin1String(turn.name), turn.left, 462, 30, 30);
        // The captions are Cyrillic and need decoding as UTF-8, while the object names are plain
        // ASCII and can be read as Latin-1.
        const QString text = QString::fromUtf8(turn.text);
        button->setIcon(turnIcon(turn.clockwise));
        // Multiplied before dividing, to lose no precision: a 30 pixel button gets a 17 pixel
        // icon.
        button->setIconSize(button->size() * 5 / 9);
        button->setToolTip(text);
        // The button shows only an icon, so a screen reader needs the name given here.
        button->setAccessibleName(text);
        button->setEnabled(false); // until there is a picture to turn
        // The direction is captured by value, because the table and the loop variable are gone by
        // the time of a click.
        connect(button, &QPushButton::clicked, this,
                [this, clockwise = turn.clockwise] { cmdTurnClick(clockwise); });
    }
}

void TfrmPicture::createPreview() {
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::Box);
    Panel1->setFrameShadow(QFrame::Plain);
    Panel1->setLineWidth(1);
    Panel1->setBackgroundRole(QPalette::Base);
    // Without this the frame would not fill itself with the Base colour set above.
    Panel1->setAutoFillBackground(true);
    placeAt(*Panel1, 8, 64, 417, 361);

    Image1 = new FittedPicture(Panel1);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setContextMenuPolicy(Qt::CustomContextMenu);
    // Relative to Panel1, with a margin of 8 on each side: 417 - 16 = 401 and 361 - 16 = 345.
    placeAt(*Image1, 8, 8, 401, 345);

    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    placeAt(*Label2, 8, 430, 417, 20);
}

void TfrmPicture::createPopupMenu() {
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    mnuLoad = PopupMenu1->addAction(QStringLiteral("Загрузить"));
    mnuLoad->setObjectName(QStringLiteral("mnuLoad"));
    N1 = PopupMenu1->addSeparator();
    N1->setObjectName(QStringLiteral("N1"));
    mnuSave = PopupMenu1->addAction(QStringLiteral("Сохранить"));
    mnuSave->setObjectName(QStringLiteral("mnuSave"));
}

void TfrmPicture::connectControls() {
    connect(cmdLoadPicture, &QPushButton::clicked, this, &TfrmPicture::cmdLoadPictureClick);
    connect(OKBtn, &QPushButton::clicked, this, &TfrmPicture::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, [this] { done(2); });
    // The position arrives relative to Image1, while the menu opens at screen coordinates.
    connect(Image1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(Image1->mapToGlobal(at)); });
    connect(mnuLoad, &QAction::triggered, this, &TfrmPicture::mnuLoadClick);
    // Queued: an export error then leaves from the dialog's own event, not from inside the menu.
    connect(mnuSave, &QAction::triggered, this, &TfrmPicture::mnuSaveClick, Qt::QueuedConnection);
}

void TfrmPicture::setCaption(const DocText& caption) {
    Edit1->setText(docToUi(caption));
}
DocText TfrmPicture::caption() const {
    return uiToDoc(Edit1->text());
}
void TfrmPicture::setPicture(const Picture& picture) {
    showPicture(picture, storedPicture(picture));
}
void TfrmPicture::showPicture(const Picture& picture, const ImportedPicture& what) {
    Image1->setPicture(picture);
    // Kept for the next turn, which starts from this description and replaces only the bytes and
    // the size.
    shown_ = what;
    Label2->setText(picture.isEmpty() ? QString() : importSummary(shown_));
    cmdTurnLeft->setEnabled(!picture.isEmpty());
    cmdTurnRight->setEnabled(!picture.isEmpty());
}
const Picture& TfrmPicture::picture() const {
    return Image1->picture();
}

void TfrmPicture::reject() {
    // Escape and the close box arrive here; QDialog's own reject would end with 0 instead of the 2
    // that Cancel gives.
    done(2);
}

void TfrmPicture::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Done at each show, so a dialog that was moved and hidden comes back centred.
    centreOnScreen(*this);
}

void TfrmPicture::FormCreate() {
    PictureLoaded = false;
}

void TfrmPicture::cmdLoadPictureClick() {
    // The open dialog comes back on the file chosen last, for as long as this dialog lives.
    const std::optional<QString> path =
        interaction().openFileDialog(this, {.filter = pictureFilter(),
                                            .picturePreview = true,
                                            .initialPath = lastChosen_,
                                            .folder = startFolder(FileFolder::Pictures)});
    if (!path)
        return;
    // Stored before the file is read, so the next open dialog starts from it even if loading
    // fails.
    lastChosen_ = *path;
    rememberFolderOf(FileFolder::Pictures, *path);
    // A file that cannot be loaded is refused in a box and leaves the picture as it was. A
    // conversion can take a moment: the wait cursor shows meanwhile.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    Loaded loaded;
    {
        // The guard puts the cursor back when this block ends, before an error box can appear, and
        // also if reading throws.
        const auto restore = qScopeGuard([] { QGuiApplication::restoreOverrideCursor(); });
        loaded = readPictureFile(*path);
    }
    if (loaded.ok()) {
        showPicture(loaded.picture, loaded.imported);
        PictureLoaded = true;
    } else {
        showMessage(this, loadFailedText(*path, loaded.imported.failure), QStringLiteral("Ошибка"),
                    MsgIcon::Information);
    }
    // A caption already entered is kept. An empty one takes the file name, whether or not the
    // picture could be loaded.
    if (Edit1->text().isEmpty())
        Edit1->setText(keepCp1251(fileNamePart(*path)));
}

TfrmPicture::Loaded TfrmPicture::readPictureFile(const QString& path) {
    // Works in two stages: the file is first turned into JPEG data, then that data is read as a
    // picture. A failure in either stage ends up in loaded.imported, so the caller has one result
    // to check.
    Loaded loaded{importPictureFile(path), {}};
    if (!loaded.ok())
        return loaded;
    try {
        // Raises CoreError for data that cannot be read as a picture, which is reported as
        // NotPicture. The budget check below needs the facts of the picture made here, so it can
        // only follow.
        loaded.picture = Picture::fromJpeg(loaded.imported.jpeg);
        // A picture whose decode would cost more than the budget is refused as too large.
        if (!withinScanBudget(loaded.picture.facts()))
            loaded.imported = {
                ImportFailure::TooLarge, {}, loaded.imported.sourceFormat, {}, false};
    } catch (const CoreError&) {
        loaded.imported = {ImportFailure::NotPicture, {}, {}, {}, false};
    }
    // Checked again because the block above may have turned a success into a failure; a refused
    // file must not hand back a picture.
    if (!loaded.ok())
        loaded.picture = Picture();
    return loaded;
}

DocText TfrmPicture::captionForFile(const QString& path) {
    // The same caption cmdLoadPictureClick fills in from a file name, as document text.
    return uiToDoc(keepCp1251(fileNamePart(path)));
}

QString TfrmPicture::loadFailedText(const QString& path, ImportFailure failure) {
    // Both values go into one arg call, so a "%2" inside a file name is not taken for the second
    // placeholder.
    return QStringLiteral("Не удалось загрузить рисунок «%1»: %2.")
        .arg(fileNamePart(path), importFailureText(failure));
}

void TfrmPicture::cmdTurnClick(bool clockwise) {
    const Picture& picture = Image1->picture();
    if (picture.isEmpty())
        return;
    const QByteArray turned = turnedJpeg(picture, clockwise);
    // An empty result means the picture could not be turned; the one shown stays.
    if (turned.isEmpty())
        return;
    try {
        // Read back before anything on screen changes, so data that raises an error leaves the
        // dialog untouched.
        const Picture shown = Picture::fromJpeg(turned);
        // Starts from the present description, so the summary goes on naming the format of the
        // original file after a turn.
        ImportedPicture what = shown_;
        what.jpeg = turned;
        what.size = shown.uprightSize();
        showPicture(shown, what);
    } catch (const CoreError&) {
        // A tag that could not be written leaves the picture as it was.
    }
}

void TfrmPicture::mnuLoadClick() {
    cmdLoadPictureClick();
}

void TfrmPicture::OKBtnClick() {
    // The caption is checked before the picture, and the first one missing gets the message and
    // the focus, so a user who left out both is told about one at a time.
    if (Edit1->text().isEmpty()) {
        showMessage(this, QStringLiteral("Укажите название рисунка!"), QStringLiteral("Ошибка"),
                    MsgIcon::Information);
        Edit1->setFocus();
        return;
    }
    // The flag decides, not the preview: a successful load sets it, while setPicture leaves it as
    // it is.
    if (!PictureLoaded) {
        showMessage(this, QStringLiteral("Загрузите рисунок!"), QStringLiteral("Ошибка"),
                    MsgIcon::Information);
        cmdLoadPicture->setFocus();
        return;
    }
    done(1);
}

void TfrmPicture::mnuSaveClick() {
    // A failure raises, for the application's error report.
    exportPicture(this, Image1->picture(), Edit1->text());
}
