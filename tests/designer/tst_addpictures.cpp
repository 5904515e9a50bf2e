// Adding several pictures at once ("Добавить картинки..."), picture files of every format dropped
// on the item list, and the turns of a picture item, through the real main window. The open
// dialog for several files and every message box are answered by a ScriptedInteraction, the
// progress box through its seam (picturebatch.h).
#include "core/recoveryjournal.h"
#include "designer/picturebatch.h"
#include "designer/picturecommands.h"
#include "import/pictureimport.h"
#include "tests/designer/designertest.h"
#include "tests/support/journalfile.h"
#include "ui/startfolders.h"

#include <QAction>
#include <QBuffer>
#include <QMenu>
#include <QMimeData>
#include <QProgressDialog>
#include <QPushButton>
#include <QUrl>
#include <functional>
#include <memory>
#include <sys/stat.h>

using namespace qorlith;
using namespace qorlith::designer;
using namespace qorlith::test;

namespace {

const QString kTitle = QStringLiteral("Qorlith Studio - doc.qorlix");
const QString kModified = kTitle + QStringLiteral(" *");

QByteArray pngOf(int w, int h, QColor colour) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return out;
}

// Whether the picture import converts pictures of other formats, and the turns write tags.
bool converts() {
    return importPicture(pngOf(4, 4, Qt::red)).ok();
}
bool turns() {
    return !jpegWithOrientation(makeJpeg(8, 8), 6).isEmpty();
}

// The progress an addition showed, as "N из M" per update, cancelled once `cancelAt` are done.
struct ProgressLog {
    QStringList shown;
    int cancelAt = -1; // never
    // While the next file is still loading: run this, then ask to stop when it says so.
    std::function<bool()> whileWaiting;
    int made = 0;  // progress boxes made
    int alive = 0; // of them, not yet gone
};

class ScriptedProgress final : public AddProgress {
public:
    explicit ScriptedProgress(ProgressLog& log) : log_(log) {
        ++log_.made;
        ++log_.alive;
    }
    ~ScriptedProgress() override { --log_.alive; }
    bool update(int done, int total) override {
        log_.shown << QStringLiteral("%1 из %2").arg(done).arg(total);
        stopped_ = stopped_ || done == log_.cancelAt;
        return !stopped_;
    }
    bool waiting() override {
        stopped_ = stopped_ || (log_.whileWaiting && log_.whileWaiting());
        return !stopped_;
    }

private:
    ProgressLog& log_;
    bool stopped_ = false;
};

// Drops `data` on the item list's empty part and lets what the drop queued run; whether the
// drag was taken there.
bool dropOnItems(const QMimeData* data) {
    QAbstractItemView* list = frmDesign->ListView;
    const QPoint pos =
        list->viewport()->mapTo(frmDesign, list->viewport()->rect().bottomLeft() + QPoint(5, -5));
    return dragEnters(data, pos) && drop(data, pos);
}

QAction* entry(const char* name) {
    return frmDesign->findChild<QAction*>(QLatin1String(name));
}

} // namespace

class TestAddPictures : public QObject {
    Q_OBJECT
    DesignerSandbox box;
    QString docPath;
    std::unique_ptr<ScriptedInteraction> ui;
    ProgressLog progress;
    // The open dialogs for several files asked so far.
    QList<FileDialogRequest> asked() const {
        QList<FileDialogRequest> out;
        for (const Recorded& call : ui->callsOf(Recorded::OpenFiles))
            out << call.file;
        return out;
    }

    // The document: section A with a header and a picture (slot 0), section B empty.
    void start(int section = 0) {
        QVERIFY(writeDocument(docPath,
                              {{"A", {{ikHeader, "h", 0}, {ikPicture, "p", 0}}}, {"B", {}}}, 1));
        StartDesigner({docPath});
        frmDesign->selectSection(section);
        frmDesign->ShowSectionItems();
    }
    QByteArray savedBytes() { return test::savedBytes(box.path(QStringLiteral("probe.qorlix"))); }
    QString file(const QString& name, const QByteArray& bytes) {
        const QString path = box.path(QStringLiteral("pictures/") + name);
        writeAll(path, bytes);
        return path;
    }
    // "Добавить картинки..." from the item list's context menu, the dialog choosing `files`.
    // `refusal`: the files that fail are named in a box, answered OK.
    void addVia(const QStringList& files, bool refusal = false) {
        ui->answerOpenFiles(files);
        if (refusal)
            ui->answerMessage(MsgAnswer::Ok);
        entry("mnuListAddPictures")->trigger();
    }

private slots:
    void initTestCase() {
        docPath = box.path(QStringLiteral("doc.qorlix"));
        setAddProgressMaker(
            [this](QWidget*) { return std::make_unique<ScriptedProgress>(progress); });
    }
    void cleanupTestCase() { setAddProgressMaker({}); }
    void init() {
        QVERIFY(box.reset());
        QVERIFY(QDir().mkpath(box.path(QStringLiteral("pictures"))));
        ui = std::make_unique<ScriptedInteraction>();
        progress = ProgressLog();
    }
    void cleanup() {
        const QStringList errors = ui->errors;
        const int pending = ui->pendingAnswers();
        ui.reset();
        closeDesigner();
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QStringLiteral("; "))));
        QCOMPARE(pending, 0);
        QCOMPARE(progress.alive, 0);
    }

    // The chosen files, in file-name order (runs of digits as numbers), become picture items at
    // the end of the section, each in a new slot holding the file's JPEG bytes and captioned with
    // the file's name; those that hold no picture are named in one box; all of it is one step.
    void addPictures_data() {
        QTest::addColumn<QStringList>("names"); // as the dialog gives them
        QTest::addColumn<QStringList>("added"); // the rows, in order
        QTest::addColumn<QString>("refused");   // the box's names; empty: no box
        QTest::newRow("numbers as numbers") << QStringList{"10.jpg", "2.jpg", "1.jpg"}
                                            << QStringList{"1.jpg", "2.jpg", "10.jpg"} << "";
        QTest::newRow("letters, case aside, then numbers")
            << QStringList{"b.jpg", "a10.jpg", "A.jpg", "a2.jpg", "a02b.jpg"}
            << QStringList{"A.jpg", "a2.jpg", "a02b.jpg", "a10.jpg", "b.jpg"} << "";
        QTest::newRow("one failing among them") << QStringList{"10.jpg", "bad.jpg", "2.jpg"}
                                                << QStringList{"2.jpg", "10.jpg"} << "bad.jpg";
        QTest::newRow("all failing")
            << QStringList{"bad.jpg", "empty.jpg"} << QStringList{} << "bad.jpg\r\nempty.jpg";
        QTest::newRow("a name beyond code page 1251")
            << QStringList{"Снимок 中.jpg"} << QStringList{"Снимок .jpg"} << "";
        QTest::newRow("nothing chosen") << QStringList{} << QStringList{} << "";
    }
    void addPictures() {
        QFETCH(QStringList, names);
        QFETCH(QStringList, added);
        QFETCH(QString, refused);
        start(0);
        QStringList paths;
        QHash<QString, QByteArray> bytes;
        for (int k = 0; k < names.size(); ++k) {
            const QString& n = names[k];
            bytes[n] = n.startsWith(QLatin1String("bad"))     ? QByteArray("no picture")
                       : n.startsWith(QLatin1String("empty")) ? QByteArray()
                                                              : makeJpeg(8 + k, 6, Qt::blue);
            paths << file(n, bytes[n]);
        }
        const QByteArray before = savedBytes();
        addVia(paths, !refused.isEmpty());

        QCOMPARE(asked().size(), 1);
        QCOMPARE(asked()[0].filter, pictureFileFilters().join(QStringLiteral(";;")));
        QCOMPARE(asked()[0].folder, startFolder(FileFolder::Pictures));
        QCOMPARE(boxes(*ui),
                 refused.isEmpty()
                     ? QStringList()
                     : QStringList{boxLine(
                           QStringLiteral("Не удалось загрузить рисунки из файлов:\r\n") + refused,
                           QStringLiteral("Ошибка"), MsgIcon::Information)});
        QCOMPARE(listedRows().mid(2), added);
        QCOMPARE(SectionItems.at(0).size(), 2 + added.size());
        for (int k = 0; k < added.size(); ++k) {
            const DocumentItem& item = SectionItems.at(0).at(2 + k);
            QCOMPARE(item.kind, ikPicture);
            QCOMPARE(docToUi(item.caption), added[k]);
            QCOMPARE(item.pictureRef, 1 + k);
            QCOMPARE(frmDesign->rowReference(2 + k), QString::number(1 + k));
            const QString name = names.contains(added[k]) ? added[k] : names.value(0);
            QCOMPARE(bytesOf(Pictures.at(1 + k)), bytes.value(name)); // JPEG byte for byte
        }
        QCOMPARE(Pictures.size(), 1 + added.size());
        QCOMPARE(frmDesign->currentRow(), added.isEmpty() ? -1 : 1 + int(added.size()));
        QCOMPARE(frmDesign->windowTitle(), added.isEmpty() ? kTitle : kModified);
        // One step, which undo takes back whole and redo brings back whole.
        QCOMPARE(frmDesign->History.count(), added.isEmpty() ? 0 : 1);
        const QByteArray after = savedBytes();
        frmDesign->mnuEditUndo->trigger();
        QCOMPARE(savedBytes(), before);
        frmDesign->mnuEditRedo->trigger();
        QCOMPARE(savedBytes(), after);
    }

    // The command needs a section; in the menu Insert opens it is the last entry, and the same.
    void addPicturesEntries() {
        start(-1);
        frmDesign->ListViewAddPopup();
        QAction* inAddMenu = frmDesign->PopupMenuAddItem->actions().constLast();
        QCOMPARE(inAddMenu->text(), QStringLiteral("Добавить картинки..."));
        QVERIFY(!inAddMenu->isEnabled());
        frmDesign->PopupMenuAddItem->hide();
        entry("mnuListAddPictures")->trigger();
        QVERIFY(asked().isEmpty()); // no section: nothing is asked
        frmDesign->selectSection(1);
        frmDesign->ShowSectionItems();
        frmDesign->ListViewAddPopup();
        QVERIFY(inAddMenu->isEnabled());
        frmDesign->PopupMenuAddItem->hide();
        ui->answerOpenFiles(QStringList{file(QStringLiteral("a.jpg"), makeJpeg(8, 8))});
        inAddMenu->trigger();
        QCOMPARE(asked().size(), 1);
        QCOMPARE(listedRows(), QStringList{"a.jpg"});
        QCOMPARE(SectionItems.at(1).size(), 1);
        ui->answerOpenFiles(std::nullopt); // the dialog cancelled
        inAddMenu->trigger();
        QCOMPARE(listedRows(), QStringList{"a.jpg"});
        QCOMPARE(frmDesign->History.count(), 1);
    }

    // The progress counts the files taken; Cancel stops after the file in hand, keeps what was
    // added (one step still) and says nothing of the files never tried.
    void cancel_data() {
        QTest::addColumn<int>("cancelAt"); // -1: never
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<int>("added");
        QTest::newRow("to the end, the last no picture")
            << -1 << QStringList{"0 из 4", "1 из 4", "2 из 4", "3 из 4", "4 из 4"} << 3;
        QTest::newRow("after the second") << 2 << QStringList{"0 из 4", "1 из 4", "2 из 4"} << 2;
        QTest::newRow("after the first") << 1 << QStringList{"0 из 4", "1 из 4"} << 1;
        QTest::newRow("before any") << 0 << QStringList{"0 из 4"} << 0;
    }
    void cancel() {
        QFETCH(int, cancelAt);
        QFETCH(QStringList, shown);
        QFETCH(int, added);
        start(1);
        progress.cancelAt = cancelAt;
        QStringList paths;
        for (int k = 1; k <= 4; ++k)
            paths << file(QStringLiteral("%1.jpg").arg(k), makeJpeg(8, 8 + k));
        writeAll(paths[3], "no picture");
        addVia(paths, cancelAt < 0); // the fourth is no picture
        QCOMPARE(progress.made, 1);
        QCOMPARE(progress.shown, shown);
        QCOMPARE(SectionItems.at(1).size(), added);
        QCOMPARE(listedRows(), QStringList({"1.jpg", "2.jpg", "3.jpg"}).mid(0, added));
        QCOMPARE(frmDesign->History.count(), added > 0 ? 1 : 0);
        if (added > 0) {
            frmDesign->mnuEditUndo->trigger();
            QVERIFY(SectionItems.at(1).isEmpty());
            QCOMPARE(Pictures.size(), 1);
        }
    }

    // Cancel while a file is still loading stops once that file is in: it is added, the files
    // after it are not, though they may have been loading already.
    void cancelWhileLoading() {
        start(1);
        const QString slow = box.path(QStringLiteral("pictures/1.jpg")); // a pipe, written late
        QVERIFY(::mkfifo(QFile::encodeName(slow).constData(), 0600) == 0);
        const QByteArray first = makeJpeg(9, 9);
        progress.whileWaiting = [&] {
            QFile pipe(slow);
            return pipe.open(QIODevice::WriteOnly) && pipe.write(first) == first.size();
        };
        addVia({slow, file(QStringLiteral("2.jpg"), makeJpeg(8, 8)),
                file(QStringLiteral("3.jpg"), makeJpeg(8, 8))});
        QCOMPARE(progress.shown, (QStringList{"0 из 3", "1 из 3"}));
        QCOMPARE(listedRows(), QStringList{"1.jpg"});
        QCOMPARE(bytesOf(Pictures.at(1)), first);
        QCOMPARE(Pictures.size(), 2);
        QCOMPARE(frmDesign->History.count(), 1);
    }

    // Picture files of any format dropped on the item list are taken by their content, stored as
    // JPEG, through the same path as the command; files of other names are not taken.
    void dropEveryFormat() {
        if (!converts())
            QSKIP("the picture import does not convert other formats yet");
        start(0);
        const QStringList paths{file(QStringLiteral("shot.PNG"), pngOf(40, 20, Qt::green)),
                                file(QStringLiteral("photo.jpg"), makeJpeg(8, 8)),
                                file(QStringLiteral("cut.png"), pngOf(40, 20, Qt::red).left(60))};
        QVERIFY(!dropOnItems(filesData({paths[0], box.path(QStringLiteral("notes.txt"))}).get()));
        ui->answerMessage(MsgAnswer::Ok);
        QVERIFY(dropOnItems(filesData(paths).get()));
        QCOMPARE(listedRows().mid(2), (QStringList{"shot.PNG", "photo.jpg"}));
        QCOMPARE(messageTexts(*ui),
                 QStringList{QStringLiteral("Не удалось загрузить рисунки из файлов:\r\ncut.png")});
        JpegFacts facts;
        QVERIFY(readJpegFacts(bytesOf(Pictures.at(1)), facts));
        QCOMPARE(QSize(facts.width, facts.height), QSize(40, 20));
        QCOMPARE(bytesOf(Pictures.at(2)), readAll(paths[1]));
        QCOMPARE(frmDesign->History.count(), 1);
        QCOMPARE(progress.made, 1);
    }

    // A turn changes only the stored JPEG's orientation tag, in the slot the item shows (a slot
    // another item shows too keeps its picture), as one step.
    void turn_data() {
        QTest::addColumn<QStringList>("turnsMade"); // "R", "L"
        QTest::addColumn<int>("orientation");
        QTest::addColumn<bool>("shared"); // the item's slot is shown by another item too
        QTest::newRow("right") << QStringList{"R"} << 6 << false;
        QTest::newRow("left") << QStringList{"L"} << 8 << false;
        QTest::newRow("right twice") << QStringList{"R", "R"} << 3 << false;
        QTest::newRow("four times round") << QStringList{"L", "L", "L", "L"} << 1 << false;
        QTest::newRow("a shared slot") << QStringList{"R"} << 6 << true;
    }
    void turn() {
        QFETCH(QStringList, turnsMade);
        QFETCH(int, orientation);
        QFETCH(bool, shared);
        if (!turns())
            QSKIP("the orientation tag is not written yet");
        start(0);
        if (shared) { // section B shows slot 0 as well
            SectionItems[1].append({ikPicture, "p", 0});
            frmDesign->documentLoaded();
        }
        const QByteArray original = bytesOf(Pictures.at(0));
        const QByteArray before = savedBytes();
        frmDesign->selectRow(1);
        for (const QString& t : turnsMade) {
            frmDesign->PopupMenuItems->popup(QPoint(0, 0)); // enables the entries
            frmDesign->PopupMenuItems->hide();
            entry(t == QLatin1String("R") ? "mnuListTurnRight" : "mnuListTurnLeft")->trigger();
        }
        const int slot = SectionItems.at(0).at(1).pictureRef;
        QCOMPARE(slot, shared ? 1 : 0);
        QCOMPARE(frmDesign->rowReference(1), QString::number(slot));
        QCOMPARE(Pictures.size(), shared ? 2 : 1);
        if (shared)
            QCOMPARE(bytesOf(Pictures.at(0)), original);
        const QByteArray turned = bytesOf(Pictures.at(slot));
        QCOMPARE(Pictures.at(slot).orientation(), orientation);
        QCOMPARE(afterAppSegments(turned), afterAppSegments(original));
        QCOMPARE(frmDesign->windowTitle(), kModified);
        QCOMPARE(frmDesign->History.count(), turnsMade.size());
        for (int k = 0; k < turnsMade.size(); ++k)
            frmDesign->mnuEditUndo->trigger();
        QCOMPARE(savedBytes(), before);
        QCOMPARE(frmDesign->currentRow(), 1);
    }

    // The turns need a picture row; on another row they do nothing.
    void turnNeedsAPicture() {
        start(0);
        frmDesign->selectRow(0);
        frmDesign->PopupMenuItems->popup(QPoint(0, 0));
        QVERIFY(!entry("mnuListTurnLeft")->isEnabled());
        QVERIFY(!entry("mnuListTurnRight")->isEnabled());
        frmDesign->PopupMenuItems->hide();
        const QByteArray before = savedBytes();
        PictureCommands::of(*frmDesign)->turn(true);
        QCOMPARE(savedBytes(), before);
        QCOMPARE(frmDesign->windowTitle(), kTitle);
        QCOMPARE(frmDesign->History.count(), 0);
    }

    // The addition is journalled as its one step, its pictures' bytes with it.
    void journalled() {
        qputenv("XDG_STATE_HOME", QFile::encodeName(box.path(QStringLiteral("state"))));
        qunsetenv("QORLITH_NO_RECOVERY");
        start(0);
        const QStringList paths{file(QStringLiteral("a.jpg"), makeJpeg(9, 8)),
                                file(QStringLiteral("b.jpg"), makeJpeg(8, 9))};
        addVia(paths);
        const QStringList journals =
            QDir(recoveryFolder()).entryList({QStringLiteral("*") + kJournalSuffix}, QDir::Files);
        qputenv("QORLITH_NO_RECOVERY", "1");
        QCOMPARE(journals.size(), 1);
        const std::optional<JournalContents> read =
            readJournalFile(recoveryFolder() + QLatin1Char('/') + journals[0]);
        QVERIFY(read);
        QCOMPARE(read->records.size(), std::size_t(1));
        QCOMPARE(read->pool.size(), 2);
        QCOMPARE(bytesOf(read->pool.at(0)), readAll(paths[0]));
        QCOMPARE(bytesOf(read->pool.at(1)), readAll(paths[1]));
    }
};

// The progress box and the worker threads on their own.
class TestAddProgress : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

    static QProgressDialog* shownBox() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QProgressDialog*>(w); box && box->isVisible())
                return box;
        return nullptr;
    }

private slots:
    // The box shows only once the addition has lasted longer than half a second, then follows
    // the files taken; its Отмена asks to stop.
    void boxAfterHalfASecond() {
        qint64 now = 0;
        std::unique_ptr<AddProgress> progress = progressBox(nullptr, [&now] { return now; });
        QVERIFY(progress->update(0, 5));
        now = 500;
        QVERIFY(progress->waiting());
        QVERIFY(progress->update(1, 5));
        QVERIFY(!shownBox());
        now = 501;
        QVERIFY(progress->waiting());
        QProgressDialog* box = shownBox();
        QVERIFY(box);
        QCOMPARE(box->windowTitle(), QStringLiteral("Добавление картинок"));
        QCOMPARE(box->labelText(), QStringLiteral("1 из 5"));
        QCOMPARE(box->windowModality(), Qt::ApplicationModal);
        QVERIFY(progress->update(2, 5));
        QCOMPARE(box->labelText(), QStringLiteral("2 из 5"));
        QCOMPARE(box->value(), 2);
        QCOMPARE(box->maximum(), 5);
        auto* cancel = box->findChild<QPushButton*>();
        QVERIFY(cancel);
        QCOMPARE(cancel->text(), QStringLiteral("Отмена"));
        cancel->click();
        QVERIFY(!progress->waiting());
        QVERIFY(!progress->update(3, 5));
        progress.reset();
        QVERIFY(!shownBox());
    }

    // Files are loaded several at a time but taken in order; a batch left before its end waits
    // for the files under way.
    void batchInOrder() {
        QStringList files;
        for (int k = 0; k < 24; ++k) {
            files << dir.filePath(QStringLiteral("%1.jpg").arg(k));
            QVERIFY(writeAll(files.last(), k % 5 == 4 ? QByteArray("no picture")
                                                      : makeJpeg(8 + k, 8 + (k * 7) % 13)));
        }
        {
            PictureBatch batch(files, 4);
            QCOMPARE(batch.count(), 24);
            for (int k = 0; k < 24; ++k) {
                const TfrmPicture::Loaded loaded = batch.take(k, {});
                QCOMPARE(loaded.ok(), k % 5 != 4);
                if (loaded.ok())
                    QCOMPARE(loaded.picture.size(), QSize(8 + k, 8 + (k * 7) % 13));
            }
        }
        PictureBatch left(files, 3);
        QVERIFY(left.take(0, {}).ok());
    }
};

int main(int argc, char** argv) {
    qorlith::Application app(argc, argv, QStringLiteral("Qorlith Studio"));
    int failures = 0;
    {
        TestAddPictures pictures;
        failures += QTest::qExec(&pictures, argc, argv);
    }
    {
        TestAddProgress progress;
        failures += QTest::qExec(&progress, argc, argv);
    }
    return failures;
}

#include "tst_addpictures.moc"
