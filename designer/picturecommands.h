#pragma once
// The item list's picture commands beyond adding one picture: "Добавить картинки..." (in its
// context menu and in the menu Insert opens), picture files dropped on it, and the quarter turns
// of a picture item ("Повернуть влево", "Повернуть вправо" in its context menu). An addition
// loads its files on worker threads (picturebatch.h) and is one undo step.
#include "core/coreUnit.h"
#include "ui/interaction.h"

#include <QObject>
#include <QStringList>
#include <functional>
#include <optional>

class QAction;
class QMimeData;
class TfrmDesign;

namespace qorlith::designer {

class PictureCommands : public QObject {
    Q_OBJECT
public:
    // Made by the window once its menus exist; adds its entries to them.
    explicit PictureCommands(TfrmDesign& window);
    // The window's own.
    static PictureCommands* of(const TfrmDesign& window);

    // The open dialog for several picture files; the chosen ones, in file-name order, are added.
    void addPictures();
    // Appends one picture item per file holding a picture, in the order given, at the end of the
    // current section, captioned with the file's name, as one step. The files that hold none are
    // named in one box at the end. Cancel in the progress box stops after the file in hand and
    // keeps those added. An addition while another runs does nothing.
    void addFiles(const QStringList& files);
    // Turns the current picture item a quarter to the right (`clockwise`) or to the left by its
    // stored JPEG's orientation tag, as one step.
    void turn(bool clockwise);

    QAction* mnuListAddPictures = nullptr; // in the context menu
    QAction* mnuAddPictures = nullptr;     // in the menu Insert opens
    QAction* mnuListTurnLeft = nullptr;
    QAction* mnuListTurnRight = nullptr;

private:
    void createEntries();
    void enableEntries();
    TfrmDesign& window_;
    bool busy_ = false; // an addition is running
};

// The files a drop carries: its local files when there are some and each is named as a picture of
// a format taken (pictureFileFilters()), in any letter case, or begins as one; empty otherwise.
QStringList droppedPictureFiles(const QMimeData* data);
// Whether file `a` comes before file `b` in file-name order: by the names after the folder,
// letter case ignored, runs of digits compared as numbers ("2.png" before "10.png").
bool fileNameLess(const QString& a, const QString& b);

// Appends a slot in use holding `picture`; gives its index.
qint32 appendPictureSlot(const Picture& picture);
// Whether an item other than the one at (`section`, `row`) references picture slot `slot`.
bool slotSharedWithOthers(qint32 slot, int section, int row);

} // namespace qorlith::designer
