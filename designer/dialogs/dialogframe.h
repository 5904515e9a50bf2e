#pragma once
// What the designer's two dialogs share: a fixed dialog border, controls placed by design sizes,
// and push buttons so placed.
class QDialog;
class QPushButton;
class QString;
class QWidget;

namespace qorlith {

// Fixed dialog border: a title bar with a close box only, no resizing; the client area is the
// design size `width` × `height` (at 120 dpi).
void makeFixedDialog(QDialog& dialog, int width, int height);
// Moves a dialog so that it is centred on its screen.
void centreOnScreen(QDialog& dialog);
// Places a control at a design position and size (at 120 dpi) within its parent.
void placeAt(QWidget& control, int left, int top, int width, int height);
// A push button of `dialog` with the caption `text` and the object name `name`, placed as placeAt
// places it.
QPushButton* placeButton(QDialog& dialog, const QString& text, const QString& name, int left,
                         int top, int width, int height);

} // namespace qorlith
