/*
 * Adds several pictures to the current section and turns picture items by a quarter, from entries
 * it inserts into the window's menus. Files chosen in the dialog are sorted by name; addFiles()
 * then takes the loaded pictures one by one from a PictureBatch and appends a slot, an item and a
 * row for each. Items refer to pictures by slot index, and several may share a slot, so a turn
 * replaces the slot's picture only when no other item shows it. Dropped files are accepted all
 * together or not at all.
 */
#include "designer/picturecommands.h"

#include "designer/dialogs/frmPictureUnit.h"
#include "designer/dialogs/turnicons.h"
#include "designer/frmDesignUnit.h"
#include "designer/picturebatch.h"
#include "import/pictureimport.h"
#include "import/picturesniff.h"
#include "ui/app.h"
#include "ui/filenamepart.h"
#include "ui/interaction.h"
#include "ui/startfolders.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QRegularExpression>
#include <QScopedValueRollback>
#include <QTreeWidget>
#include <QUrl>
#include <algorithm>

namespace qorlith::designer {

namespace {

// The extensions of pictureFileFilters(), lower-cased, with their dots (".jpg").
QStringList pictureExtensions() {
    // Takes the ending out of each mask: "(*.jpg *.jpeg)" gives ".jpg" and ".jpeg". A space, a
    // semicolon or a closing bracket ends it.
    static const QRegularExpression pattern(QStringLiteral("\\*(\\.[^\\s;)]+)"));
    QStringList out;
    for (const QString& filter : pictureFileFilters())
        for (const QRegularExpressionMatch& m : pattern.globalMatch(filter))
            out << m.captured(1).toLower();
    out.removeDuplicates();
    return out;
}

// The run of digits of `s` from `at`, leading zeros left out; `at` moves past it.
QStringView digitRun(QStringView s, qsizetype& at) {
    // Stops before the last digit, so that "000" still gives "0" and not an empty run; "007" gives
    // "7".
    while (at + 1 < s.size() && s[at] == u'0' && s[at + 1].isDigit())
        ++at;
    const qsizetype from = at;
    while (at < s.size() && s[at].isDigit())
        ++at;
    return s.mid(from, at - from);
}

// Letter by letter, case-blind, but runs of digits as the numbers they write.
int compareNames(QStringView a, QStringView b) {
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            const QStringView x = digitRun(a, i), y = digitRun(b, j);
            // Without leading zeros the longer run is the larger number: "10" comes after "9"
            // because 2 digits are more than 1. Nothing is converted to an integer, so a run of
            // any length is compared without overflow.
            if (x.size() != y.size())
                return x.size() < y.size() ? -1 : 1;
            if (const int c = x.compare(y); c != 0)
                return c;
            // digitRun() has already moved both indexes past their runs.
            continue;
        }
        const char16_t x = a[i].toCaseFolded().unicode(), y = b[j].toCaseFolded().unicode();
        if (x != y)
            return x < y ? -1 : 1;
        ++i;
        ++j;
    }
    // At least one name has ended here. The one with characters left comes later: "a" against "a1"
    // gives 0 - 1 = -1.
    return int(i < a.size()) - int(j < b.size());
}

} // namespace

PictureCommands::PictureCommands(TfrmDesign& window) : QObject(&window), window_(window) {
    setObjectName(QStringLiteral("PictureCommands"));
    createEntries();
}

PictureCommands* PictureCommands::of(const TfrmDesign& window) {
    return window.findChild<PictureCommands*>(QStringLiteral("PictureCommands"),
                                              Qt::FindDirectChildrenOnly);
}

void PictureCommands::createEntries() {
    const auto entry = [this](const char* name, const QString& text, auto handler) {
        auto* action = new QAction(text, &window_);
        action->setObjectName(QLatin1String(name));
        // The handler is copied into the connection, since the helper's own parameters are gone by
        // the time the entry is clicked.
        connect(action, &QAction::triggered, this, [handler] { runReported(handler); });
        return action;
    };
    const QString addText = QStringLiteral("Добавить картинки...");
    mnuListAddPictures = entry("mnuListAddPictures", addText, [this] { addPictures(); });
    mnuAddPictures = entry("mnuAddPictures", addText, [this] { addPictures(); });
    mnuListTurnLeft =
        entry("mnuListTurnLeft", QStringLiteral("Повернуть влево"), [this] { turn(false); });
    mnuListTurnRight =
        entry("mnuListTurnRight", QStringLiteral("Повернуть вправо"), [this] { turn(true); });
    mnuListTurnLeft->setIcon(turnIcon(false));
    mnuListTurnRight->setIcon(turnIcon(true));

    // After "Добавить картинку"; the turns in a group of their own before Undo and Redo.
    QMenu* menu = window_.PopupMenuItems;
    const QList<QAction*> entries = menu->actions();
    // The positions come from the list read before anything was inserted. When the entry found is
    // the last one, value() gives null, and inserting before null appends to the menu.
    menu->insertAction(entries.value(entries.indexOf(window_.mnuListAddPicture) + 1),
                       mnuListAddPictures);
    // The entry just above Undo. When that is a separator, the turns end up between the new
    // separator and this one.
    QAction* beforeUndo = entries.value(entries.indexOf(window_.mnuEditUndo) - 1);
    menu->insertSeparator(beforeUndo);
    menu->insertActions(beforeUndo, {mnuListTurnLeft, mnuListTurnRight});
    window_.PopupMenuAddItem->addAction(mnuAddPictures);
    connect(menu, &QMenu::aboutToShow, this, &PictureCommands::enableEntries);
}

// Runs each time the context menu is about to open, so the entries fit the row current at that
// moment. mnuAddPictures is in another menu and is not set here; addPictures() checks canAddItem()
// itself.
void PictureCommands::enableEntries() {
    mnuListAddPictures->setEnabled(window_.canAddItem());
    const int r = window_.currentRow();
    const bool picture = r >= 0 && window_.rowKind(r) == ikPicture;
    mnuListTurnLeft->setEnabled(picture);
    mnuListTurnRight->setEnabled(picture);
}

void PictureCommands::addPictures() {
    if (!window_.canAddItem() || busy_)
        return;
    const std::optional<QStringList> chosen = interaction().openFilesDialog(
        &window_, {.filter = pictureFileFilters().join(QStringLiteral(";;")),
                   .folder = startFolder(FileFolder::Pictures)});
    if (!chosen || chosen->isEmpty())
        return;
    rememberFolderOf(FileFolder::Pictures, chosen->constFirst());
    QStringList files = *chosen;
    std::stable_sort(files.begin(), files.end(), fileNameLess);
    addFiles(files);
}

void PictureCommands::addFiles(const QStringList& files) {
    if (busy_)
        return;
    // Events run while files are converted, so a second addition can be asked for before this one
    // ends. The flag turns it away, and the rollback clears it on every way out, an exception
    // included.
    const QScopedValueRollback<bool> running(busy_, true);
    const EditStep step(window_);
    if (!window_.canAddItem() || files.isEmpty())
        return;
    const int section = window_.currentSection();
    const int total = int(files.size());
    PictureBatch batch(files);
    std::unique_ptr<AddProgress> progress = makeAddProgress(&window_);
    bool stop = !progress->update(0, total);
    QStringList refused;
    int added = 0;
    for (int i = 0; i < total && !stop; ++i) {
        const TfrmPicture::Loaded loaded =
            batch.take(i, [&] { stop = !progress->waiting() || stop; });
        if (loaded.ok()) {
            // The slot is appended while the item is being built, so pictureRef is the index of
            // the picture just stored.
            const DocumentItem item{ikPicture, TfrmPicture::captionForFile(files[i]),
                                    appendPictureSlot(loaded.picture)};
            SectionItems[section].append(item);
            window_.selectRow(
                window_.appendRow(item.kind, item.caption, QString::number(item.pictureRef)));
            ++added;
        } else {
            refused << fileNamePart(files[i]);
        }
        // Counts refused files too: of 3 files, the first gives update(1, 3) whether it loaded or
        // not.
        stop = !progress->update(i + 1, total) || stop;
    }
    // The modal progress box must be gone before the message box below asks for the user's input.
    progress.reset();
    if (added > 0) {
        window_.ListView->scrollToItem(window_.ListView->topLevelItem(window_.currentRow()));
        window_.SetModifiedTitle();
    }
    if (!refused.isEmpty())
        showMessage(&window_,
                    QStringLiteral("Не удалось загрузить рисунки из файлов:\r\n") +
                        refused.join(QStringLiteral("\r\n")),
                    QStringLiteral("Ошибка"), MsgIcon::Information);
}

void PictureCommands::turn(bool clockwise) {
    const EditStep step(window_);
    const int r = window_.currentRow();
    const int s = window_.currentSection();
    if (r < 0 || s < 0 || s >= SectionItems.size() || window_.rowKind(r) != ikPicture)
        return;
    qint32 slot = window_.rowReference(r).toInt();
    const Picture picture = Pictures.value(slot);
    if (picture.isEmpty())
        return;
    const QByteArray turned = turnedJpeg(picture, clockwise);
    if (turned.isEmpty())
        return;
    // Made before the document is touched, so that an error leaves both the item and its slot as
    // they were.
    const Picture shown = Picture::fromJpeg(turned); // an error here is reported
    // A slot another item shows too keeps its picture; this item's turned one gets its own.
    if (slotSharedWithOthers(slot, s, r)) {
        slot = appendPictureSlot(shown);
        // Item and row change together: the next turn reads the slot from the row's text. With 5
        // slots and two items on slot 3, the turned item moves to slot 5 and the other stays on 3.
        SectionItems[s][r].pictureRef = slot;
        window_.setRow(r, ikPicture, window_.rowCaption(r), QString::number(slot));
    } else {
        // The slot index stays the same, so neither the item nor its row needs a new reference.
        Pictures[slot] = shown;
    }
    window_.SetModifiedTitle();
}

namespace {

// Whether a file's first bytes are those of a picture format the import reads, for files whose
// name does not say so: the content, not the name, decides.
bool startsLikePicture(const QString& path) {
    QFile file(path);
    // A file that cannot be opened counts as no picture, which makes droppedPictureFiles() refuse
    // the whole drop.
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(64);
    return importing::sniffPicture(head).kind != importing::PictureKind::Unknown;
}

} // namespace

QStringList droppedPictureFiles(const QMimeData* data) {
    if (!data || !data->hasUrls())
        return {};
    static const QStringList extensions = pictureExtensions();
    QStringList files;
    for (const QUrl& url : data->urls()) {
        const QString file = url.isLocalFile() ? url.toLocalFile() : QString();
        // The dot is looked for in the whole path. For "C:/a.b/scan" the ending is ".b/scan",
        // which is no picture extension, so the content decides.
        const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
        const bool named = dot >= 0 && extensions.contains(file.mid(dot).toLower());
        // The name is tested first, so a file is opened only when its name does not tell. A URL
        // that is not local has an empty path and ends the drop as well.
        if (file.isEmpty() || (!named && !startsLikePicture(file)))
            return {};
        files << QDir::toNativeSeparators(file);
    }
    return files;
}

bool fileNameLess(const QString& a, const QString& b) {
    const int names = compareNames(fileNamePart(a), fileNamePart(b));
    if (names != 0)
        return names < 0;
    return a < b; // the same names but for case or leading zeros: an order all the same
}

qint32 appendPictureSlot(const Picture& picture) {
    // Both lists grow together, since one index serves for both. With 3 slots before the call, the
    // new one is number 3.
    Pictures.append(picture);
    PictureInUse.append(true);
    return qint32(Pictures.size() - 1);
}

bool slotSharedWithOthers(qint32 slot, int section, int row) {
    for (int s = 0; s < SectionItems.size(); ++s)
        for (int r = 0; r < SectionItems.at(s).size(); ++r)
            if ((s != section || r != row) && SectionItems.at(s).at(r).kind == ikPicture &&
                SectionItems.at(s).at(r).pictureRef == slot)
                return true;
    return false;
}

} // namespace qorlith::designer
