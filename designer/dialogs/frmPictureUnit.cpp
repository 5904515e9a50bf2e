#include "designer/dialogs/frmPictureUnit.h"

#include "core/cp1251.h"
#include "designer/dialogs/dialogframe.h"
#include "ui/doctext.h"
#include "ui/filedrop.h"
#include "ui/filenamepart.h"
#include "ui/fittedpicture.h"
#include "ui/interaction.h"
#include "ui/pictureexport.h"
#include "ui/startfolders.h"
#include "ui/textprompt.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <limits>

using namespace qorlith;

namespace {

// The one entry of the open dialog.
QString jpegFilter() {
    return QStringLiteral("JPEG|*.jpg");
}

} // namespace

TfrmPicture::TfrmPicture(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Рисунок"));
    makeFixedDialog(*this, 433, 474);
    createCaption();
    createButtons();
    createPreview();
    createPopupMenu();
    setTabOrder(Edit1, cmdLoadPicture);
    setTabOrder(cmdLoadPicture, OKBtn);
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
    Edit1->setMaxLength(std::numeric_limits<int>::max());
    Edit1->setValidator(new Cp1251Validator(Edit1));
    placeAt(*Edit1, 8, 32, 417, 24);
}

void TfrmPicture::createButtons() {
    cmdLoadPicture = placeButton(*this, QStringLiteral("Загрузить"),
                                 QStringLiteral("cmdLoadPicture"), 12, 436, 92, 30);
    OKBtn = placeButton(*this, QStringLiteral("OK"), QStringLiteral("OKBtn"), 217, 438, 93, 30);
    OKBtn->setDefault(true);
    CancelBtn =
        placeButton(*this, QStringLiteral("Cancel"), QStringLiteral("CancelBtn"), 332, 438, 92, 30);
}

void TfrmPicture::createPreview() {
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::Box);
    Panel1->setFrameShadow(QFrame::Plain);
    Panel1->setLineWidth(1);
    Panel1->setBackgroundRole(QPalette::Base);
    Panel1->setAutoFillBackground(true);
    placeAt(*Panel1, 8, 64, 417, 361);

    Image1 = new FittedPicture(Panel1);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setContextMenuPolicy(Qt::CustomContextMenu);
    placeAt(*Image1, 8, 8, 401, 345);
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
    Image1->setPicture(picture);
}
const Picture& TfrmPicture::picture() const {
    return Image1->picture();
}

void TfrmPicture::reject() {
    done(2);
}

void TfrmPicture::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    centreOnScreen(*this);
}

void TfrmPicture::FormCreate() {
    PictureLoaded = false;
}

void TfrmPicture::cmdLoadPictureClick() {
    // The open dialog comes back on the file chosen last, for as long as this dialog lives.
    const std::optional<QString> path =
        interaction().openFileDialog(this, {.filter = jpegFilter(),
                                            .picturePreview = true,
                                            .initialPath = lastChosen_,
                                            .folder = startFolder(FileFolder::Pictures)});
    if (!path)
        return;
    lastChosen_ = *path;
    rememberFolderOf(FileFolder::Pictures, *path);
    // Any failure to load leaves the picture as it was, without a word.
    if (const std::optional<Picture> loaded = readPictureFile(*path)) {
        Image1->setPicture(*loaded);
        PictureLoaded = true;
    }
    if (Edit1->text().isEmpty())
        Edit1->setText(keepCp1251(fileNamePart(*path)));
}

std::optional<Picture> TfrmPicture::readPictureFile(const QString& path) {
    // Only files named as JPEG files are loaded; documents carry JPEG data only.
    if (!namedAsJpeg(path))
        return std::nullopt;
    // A picture whose decode would cost more than the budget is refused as an unreadable one.
    try {
        Picture loaded = Picture::fromFile(path);
        if (!loaded.isEmpty() && withinScanBudget(loaded.facts()))
            return loaded;
    } catch (const CoreError&) {
    }
    return std::nullopt;
}

DocText TfrmPicture::captionForFile(const QString& path) {
    return uiToDoc(keepCp1251(fileNamePart(path)));
}

void TfrmPicture::mnuLoadClick() {
    cmdLoadPictureClick();
}

void TfrmPicture::OKBtnClick() {
    if (Edit1->text().isEmpty()) {
        showMessage(this, QStringLiteral("Укажите название рисунка!"), QStringLiteral("Ошибка"),
                    MsgIcon::Information);
        Edit1->setFocus();
        return;
    }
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
