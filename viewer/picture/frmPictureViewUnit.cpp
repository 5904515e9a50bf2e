/*
 * Shows one picture in a top-level window whose menu actions and shortcuts drive the ZoomPicture
 * that fills it. Zooming and panning are left to that widget, while the window handles copying,
 * saving and dragging the picture out as a file. A copy runs in two steps: mnuCopyClick sets the
 * picture aside and asks for its pixels, and copyDecoded fills the clipboard when they are ready.
 * OpenPictureWindow creates the window, gives it its picture and caption, and brings it to the
 * front.
 */
#include "viewer/picture/frmPictureViewUnit.h"

#include "core/coreUnit.h"
#include "ui/app.h"
#include "ui/interaction.h"
#include "ui/picturedecode.h"
#include "ui/pictureexport.h"
#include "ui/picturetransfer.h"
#include "ui/plaintext.h"
#include "viewer/frmMainUnit.h"
#include "viewer/picture/zoompicture.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDrag>
#include <QIcon>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QUrl>

using namespace qorlith;

TfrmPictureView::TfrmPictureView() : QWidget(nullptr, Qt::Window) {
    // No parent: the window has its own taskbar entry and stays on screen when the main window is
    // minimized. It does not keep the program running once the main window is closed.
    setAttribute(Qt::WA_QuitOnClose, false);
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    setWindowIcon(QIcon(QStringLiteral(":/viewer/pictureview.png")));
    Image1 = new ZoomPicture(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    copyDecode_ = new PictureDecode(this);
    connect(copyDecode_, &PictureDecode::ready, this, &TfrmPictureView::copyDecoded);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    // Each action belongs both to the menu, which displays it, and to the window, which makes its
    // shortcuts work while the menu is closed.
    const auto add = [this](const char* name, const QString& text, QList<QKeySequence> keys) {
        QAction* action = PopupMenu1->addAction(text);
        action->setObjectName(QLatin1String(name));
        action->setShortcuts(keys);
        addAction(action); // its keys work anywhere in the window
        return action;
    };
    // The Ctrl forms come first (the menu shows them); the plain keys and the keypad work beside.
    mnuFit = add("mnuFit", QStringLiteral("По размеру окна"),
                 {QKeySequence(Qt::CTRL | Qt::Key_0), QKeySequence(Qt::Key_0)});
    mnuActualSize = add("mnuActualSize", QStringLiteral("Исходный размер"),
                        {QKeySequence(Qt::CTRL | Qt::Key_1), QKeySequence(Qt::Key_1)});
    mnuZoomIn = add("mnuZoomIn", QStringLiteral("Увеличить"),
                    {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal),
                     QKeySequence(Qt::Key_Plus), QKeySequence(Qt::Key_Equal),
                     QKeySequence(Qt::KeypadModifier | Qt::Key_Plus)});
    mnuZoomOut = add("mnuZoomOut", QStringLiteral("Уменьшить"),
                     {QKeySequence(Qt::CTRL | Qt::Key_Minus), QKeySequence(Qt::Key_Minus),
                      QKeySequence(Qt::KeypadModifier | Qt::Key_Minus)});
    PopupMenu1->addSeparator();
    mnuCopy = add("mnuCopy", QStringLiteral("Копировать"), {QKeySequence(Qt::CTRL | Qt::Key_C)});
    mnuSaveAs = add("mnuSaveAs", QStringLiteral("Сохранить картинку как..."),
                    {QKeySequence(Qt::CTRL | Qt::Key_S)});

    connect(mnuFit, &QAction::triggered, Image1, [this] { Image1->fit(); });
    connect(mnuActualSize, &QAction::triggered, Image1, [this] { Image1->actualSize(); });
    connect(mnuZoomIn, &QAction::triggered, Image1, [this] { Image1->zoomIn(); });
    connect(mnuZoomOut, &QAction::triggered, Image1, [this] { Image1->zoomOut(); });
    connect(mnuCopy, &QAction::triggered, this, &TfrmPictureView::mnuCopyClick);
    // Queued: the save dialog and its messages then run from the window's own event.
    connect(
        mnuSaveAs, &QAction::triggered, this, [this] { runReported([this] { mnuSaveAsClick(); }); },
        Qt::QueuedConnection);
    connect(Image1, &ZoomPicture::zoomChanged, this, &TfrmPictureView::zoomChanged);
    connect(Image1, &ZoomPicture::dragOutStarted, this, &TfrmPictureView::dragOut);
    resize(538, 408);
    // Gives the description its first text; later ones follow the widget's signal, which it also
    // sends on a resize, when a fitted zoom may change.
    zoomChanged();
}

// The title takes a plain form of the caption, while caption_ keeps it as given for the names
// proposed by a save or a drag.
void TfrmPictureView::setCaption(const QString& caption) {
    caption_ = caption;
    setWindowTitle(plainTitle(caption));
    Image1->setAccessibleName(caption);
}

void TfrmPictureView::FormResize() {
    Image1->setGeometry(rect());
}

void TfrmPictureView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    FormResize();
}

void TfrmPictureView::keyPressEvent(QKeyEvent* event) {
    // Escape closes only without modifiers. Other keys go to the picture first, and those it does
    // not use for panning take the usual way through QWidget.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    if (!Image1->panKey(*event))
        QWidget::keyPressEvent(event);
}

void TfrmPictureView::closeEvent(QCloseEvent* event) {
    // Dropping the decode first means no late result fills the clipboard after the window is
    // closed; the picture set aside for it is then let go too.
    copyDecode_->reset();
    copied_ = Picture();
    QWidget::closeEvent(event);
}

void TfrmPictureView::contextMenuEvent(QContextMenuEvent* event) {
    PopupMenu1->popup(event->globalPos());
}

// The zoom label is visible for a moment only, so the same text is kept here for screen readers.
void TfrmPictureView::zoomChanged() {
    setAccessibleDescription(
        QStringLiteral("Масштаб %1").arg(ZoomPicture::zoomText(Image1->zoom())));
}

void TfrmPictureView::mnuCopyClick() {
    if (Image1->picture().isEmpty() || copyDecode_->isPending())
        return;
    // Kept apart from the widget's picture, so that the bytes and the pixels put on the clipboard
    // belong to the same picture even if the widget is given another one meanwhile.
    copied_ = Image1->picture();
    const QSize size = largestUprightSize(copied_);
    if (size.isEmpty()) { // nothing to decode: the stored bytes alone
        copyDecoded();
        return;
    }
    copyDecode_->pixels(copied_, size);
}

// Reached from the decoder's ready signal, or straight from mnuCopyClick when there is no size to
// decode. The held pixels must be taken before the reset below; the clipboard then owns the mime
// data.
void TfrmPictureView::copyDecoded() {
    QApplication::clipboard()->setMimeData(pictureMimeData(copied_, copyDecode_->held()));
    // The full-size pixels live on in the clipboard only; the next copy decodes afresh.
    copyDecode_->reset();
    copied_ = Picture();
}

void TfrmPictureView::mnuSaveAsClick() {
    try {
        exportPicture(this, Image1->picture(), caption_);
    } catch (const CoreError&) {
        showSaveFailed(this);
    }
}

// Runs inside the mouse move that began the drag. An empty file name means there is nothing to
// drag out.
void TfrmPictureView::dragOut() {
    const QString file = pictureDragFile(Image1->picture(), caption_);
    if (file.isEmpty())
        return;
    auto* data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(file)});
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    // Blocks in its own event loop until the drop or a cancel. Copying is the one action offered,
    // so the receiver is not invited to move the file away. The drag owns its mime data, and Qt
    // disposes of the drag itself.
    drag->exec(Qt::CopyAction);
}

TfrmPictureView* OpenPictureWindow(const qorlith::Picture& picture, const QString& caption) {
    auto* window = new TfrmPictureView;
    // Handed over before the template is loaded, since that can raise: the window left hidden then
    // already has its keeper.
    if (frmMain)
        frmMain->keepPictureWindow(window);
    window->Image1->setPicture(qorlith::Picture::fromFile(qorlith::templatePath()));
    // A copy of its own: the bytes read whole now, so the window keeps its picture whatever
    // becomes of the document's file.
    window->Image1->setPicture(picture.withBytes());
    window->setCaption(caption);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}
