/*
 * Gives dialogs a fixed size, centres them and places their controls, converting design sizes to
 * screen sizes through px120.
 */
#include "designer/dialogs/dialogframe.h"

#include "ui/designsize.h"

#include <QDialog>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>

namespace qorlith {

void makeFixedDialog(QDialog& dialog, int width, int height) {
    // CustomizeWindowHint switches off the default title bar buttons, so only the hints named here
    // apply.
    dialog.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    dialog.setFixedSize(px120(width), px120(height));
    dialog.setSizeGripEnabled(false);
}

void centreOnScreen(QDialog& dialog) {
    // Without a parent the primary screen is used; with no screen at all the dialog stays where it
    // is.
    QScreen* screen = dialog.parentWidget() ? dialog.parentWidget()->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The frame includes the title bar and move() places the frame, so the whole window is
    // centred.
    QRect frame = dialog.frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    dialog.move(frame.topLeft());
}

void placeAt(QWidget& control, int left, int top, int width, int height) {
    control.setGeometry(px120(left), px120(top), px120(width), px120(height));
}

QPushButton* placeButton(QDialog& dialog, const QString& text, const QString& name, int left,
                         int top, int width, int height) {
    auto* button = new QPushButton(text, &dialog);
    button->setObjectName(name);
    placeAt(*button, left, top, width, height);
    return button;
}

} // namespace qorlith
