#include "frmPictureViewUnit.h"

#include "coreUnit.h"
#include "fittedpicture.h"
#include "frmMainUnit.h"
#include "util.h"

#include <QIcon>
#include <QKeyEvent>

TfrmPictureView::TfrmPictureView() : QWidget(nullptr, Qt::Window) {
    // No parent: the window has its own taskbar entry and stays on screen when the main window is
    // minimized. It does not keep the program running once the main window is closed.
    setAttribute(Qt::WA_QuitOnClose, false);
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    setWindowIcon(QIcon(QStringLiteral(":/viewer/pictureview.png")));
    Image1 = new qorlith::FittedPicture(this);
    resize(538, 408);
}

void TfrmPictureView::FormResize() {
    // There is no layout, so this call from resizeEvent is what keeps the picture filling the
    // window.
    Image1->setGeometry(rect());
}

void TfrmPictureView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    FormResize();
}

void TfrmPictureView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

TfrmPictureView* OpenPictureWindow(const qorlith::Picture& picture, const QString& caption) {
    auto* window = new TfrmPictureView;
    if (frmMain)
        frmMain->keepPictureWindow(window);
    window->Image1->setPicture(qorlith::Picture::fromFile(qorlith::templatePath()));
    window->Image1->setPicture(picture);
    window->setWindowTitle(qorlith::plainTitle(caption));
    window->Image1->setAccessibleName(caption);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}
