// The designer's text and picture dialogs, driven headless; every file dialog and message box is
// answered by a ScriptedInteraction.
#include "core/cp1251.h"
#include "designer/dialogs/frmPictureUnit.h"
#include "designer/dialogs/frmTextDialogUnit.h"
#include "tests/support/decodedgrab.h"
#include "tests/support/jpegfixtures.h"
#include "tests/support/scriptedinteraction.h"
#include "tests/support/testfiles.h"
#include "ui/app.h"
#include "ui/designsize.h"
#include "ui/doctext.h"
#include "ui/fittedpicture.h"
#include "ui/picturefit.h"

#include <QClipboard>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

using namespace qorlith;
using namespace qorlith::test;

namespace {

// Each of the four values goes through px120 separately, so expected geometry is given in design
// units and compared in scaled pixels.
QRect designRect(int left, int top, int width, int height) {
    return {px120(left), px120(top), px120(width), px120(height)};
}

// Checks the fixed dialog border, the client size and the centring on the screen.
void checkFrame(QDialog& d, const QString& caption, int width, int height) {
    QCOMPARE(d.windowTitle(), caption);
    // Equal minimum and maximum sizes are what keep the user from resizing the dialog, so both are
    // compared.
    QCOMPARE(d.minimumSize(), QSize(px120(width), px120(height)));
    QCOMPARE(d.maximumSize(), d.minimumSize());
    const Qt::WindowFlags flags = d.windowFlags();
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    // The frame position is read only while the dialog is shown, because the window frame and the
    // final placement are not settled before that.
    d.show();
    const QPoint screenCentre = QGuiApplication::primaryScreen()->availableGeometry().center();
    // The horizontal and vertical deviations are added together: one pixel off in both directions
    // passes, while two across and one down fails. This leaves room for the rounding of odd sizes.
    QVERIFY2((d.frameGeometry().center() - screenCentre).manhattanLength() <= 2,
             qPrintable(QStringLiteral("centre %1,%2")
                            .arg(d.frameGeometry().center().x())
                            .arg(d.frameGeometry().center().y())));
    d.hide();
}

// The widgets that Tab visits from `first` on, by pressing Tab in the shown dialog.
QList<QWidget*> tabChain(QDialog& d, QWidget* first, int count) {
    // The dialog has to be visible, since Tab skips widgets that are not. The count includes the
    // starting widget, so a count of 3 means two presses of Tab.
    d.show();
    first->setFocus();
    // The chain starts with the widget that really holds the focus, not with the one asked for, so
    // a widget that refuses the focus shows up in the comparison.
    QList<QWidget*> chain{d.focusWidget()};
    while (chain.size() < count) {
        // The key goes to the widget reached last. If that widget keeps Tab for itself, it appears
        // twice in the chain and the comparison fails.
        QTest::keyClick(chain.back(), Qt::Key_Tab);
        chain.append(d.focusWidget());
    }
    d.hide();
    return chain;
}

// Types text character by character, as a keyboard with any layout would.
void typeText(QWidget* widget, const QString& text) {
    // Going by code points keeps a character outside the basic plane, such as U+1F600, in one key
    // event whose text is a surrogate pair. Going by QChar would send two halves.
    for (const char32_t c : text.toUcs4()) {
        const QString typed = QString::fromUcs4(&c, 1);
        // The key code is unknown on purpose, so the widget has only the event's text to go by.
        // sendEvent delivers at once, which is why the event can live on the stack.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, typed);
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, typed);
        QApplication::sendEvent(widget, &release);
    }
}

// Common per-test set-up: a fresh scripted interaction, and checks that it was used up and that no
// window is left open.
class DialogTestBase : public QObject {
    Q_OBJECT
protected:
    // Lives from init to cleanup of one test. A test queues its answers here before the action
    // that opens the box or file dialog, and reads the recorded calls afterwards.
    std::unique_ptr<ScriptedInteraction> ui;

    void startScript() { ui = std::make_unique<ScriptedInteraction>(); }
    void finishScript() {
        if (ui) {
            // Errors and the pending count are copied out first, because the interaction is
            // destroyed before the checks. A failing check returns from this function at once, and
            // the interaction must be gone by then.
            const QStringList errors = ui->errors;
            const int pending = ui->pendingAnswers();
            ui.reset();
            QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QStringLiteral("; "))));
            // An answer left over means that a dialog the test expected never opened, so a test
            // need not check separately that its queued answers were used.
            QCOMPARE(pending, 0);
        }
        // By now the test's own dialog, a local variable, is destroyed. What is looked for here is
        // a window that something else left open.
        for (QWidget* w : QApplication::topLevelWidgets())
            QVERIFY2(!w->isVisible(), w->metaObject()->className());
    }
};

} // namespace

// ---------------------------------------------------------------------------------------------
class TestTextDialog : public DialogTestBase {
    Q_OBJECT
private slots:
    // Qt Test calls init and cleanup around each test function, and around each row of a
    // data-driven one, so no row inherits another row's answers.
    void init() { startScript(); }
    void cleanup() { finishScript(); }

    void frameAndControls() {
        TfrmTextDialog d;
        checkFrame(d, QStringLiteral("Текст"), 547, 391);
        QCOMPARE(d.Bevel1->geometry(), designRect(10, 10, 527, 335));
        QCOMPARE(d.RichEdit->geometry(), designRect(16, 16, 513, 321));
        QCOMPARE(d.OKBtn->geometry(), designRect(329, 350, 93, 30));
        QCOMPARE(d.CancelBtn->geometry(), designRect(444, 350, 92, 30));
        QCOMPARE(d.OKBtn->text(), QStringLiteral("OK"));
        QCOMPARE(d.CancelBtn->text(), QStringLiteral("Cancel"));
        QVERIFY(d.OKBtn->isDefault());
        // Tab can leave the text area only because tabChangesFocus is set; otherwise it would
        // insert a tab character and the chain would stay on RichEdit.
        QCOMPARE(tabChain(d, d.RichEdit, 3), (QList<QWidget*>{d.RichEdit, d.OKBtn, d.CancelBtn}));
        QCOMPARE(d.RichEdit->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(d.RichEdit->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        QVERIFY(d.RichEdit->tabChangesFocus());
    }

    // "stored" is the bytes given to setText, "shown" the lines in the area, and "readBack" the
    // bytes text() returns. The last differs from the first where line breaks are normalised.
    void textRoundTrip_data() {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QByteArray>("readBack");
        QTest::newRow("empty") << QByteArray() << QString() << QByteArray();
        QTest::newRow("CR LF is one break")
            << QByteArray("a\r\nb") << QStringLiteral("a\nb") << QByteArray("a\r\nb");
        // A lone LF and a lone CR each count as a break, and both come back as CR LF: 5 bytes go
        // in and 7 come out.
        QTest::newRow("lone LF and CR")
            << QByteArray("a\nb\rc") << QStringLiteral("a\nb\nc") << QByteArray("a\r\nb\r\nc");
        // Three breaks make four lines, the first and the last two of them empty. None may be
        // trimmed on the way in or out.
        QTest::newRow("trailing and empty lines")
            << QByteArray("\r\na\r\n\r\n") << QStringLiteral("\na\n\n")
            << QByteArray("\r\na\r\n\r\n");
        QTest::newRow("Cyrillic") << QByteArray("\xcf\xf0\xe8\xe2\xe5\xf2")
                                  << QStringLiteral("Привет")
                                  << QByteArray("\xcf\xf0\xe8\xe2\xe5\xf2");
        // The plain-text export of the area would turn a no-break space into a blank.
        QByteArray printable;
        // The counter is an int because a char could not reach 256 and the loop would not end.
        // Control bytes, CR and LF among them, are left out as they would not come back unchanged.
        for (int b = 0x20; b < 256; ++b)
            printable.append(char(b));
        QTest::newRow("every byte from the blank on")
            << printable << fromCp1251(printable) << printable;
        // The literal is split after \xa0 because a hexadecimal escape takes in as many hex digits
        // as follow, and the letter b is one.
        QTest::newRow("no-break space and tab") << QByteArray("a\xa0"
                                                              "b\tc")
                                                << QStringLiteral("a\u00a0b\tc")
                                                << QByteArray("a\xa0"
                                                              "b\tc");
    }
    void textRoundTrip() {
        QFETCH(QByteArray, stored);
        QFETCH(QString, shown);
        QFETCH(QByteArray, readBack);
        TfrmTextDialog d;
        d.setText(stored);
        // The raw text separates paragraphs with U+2029, which is turned into a line feed here so
        // that the expected strings can be written plainly.
        QCOMPARE(d.RichEdit->document()->toRawText().replace(QChar::ParagraphSeparator,
                                                             QLatin1Char('\n')),
                 shown);
        QCOMPARE(d.text(), readBack);
    }

    // Typing: Enter makes a line break and does not close; characters outside Windows-1251 are not
    // admitted.
    void typing() {
        TfrmTextDialog d;
        // The old text is there to be replaced: typing over the full selection must remove it, so
        // "old" may not appear in the result.
        d.setText("old");
        d.show();
        d.RichEdit->selectAll();
        typeText(d.RichEdit, QStringLiteral("При"));
        // Without the text area taking this key, Return would reach the default button, OK, and
        // close the dialog.
        QTest::keyClick(d.RichEdit, Qt::Key_Return);
        // Of these characters the ideograph and the emoji have no Windows-1251 code and are
        // dropped, while the euro sign has one, 0x88. That is why the expected bytes end in e2 e5
        // f2 88.
        typeText(d.RichEdit, QStringLiteral("вет中\U0001F600€"));
        QVERIFY(d.isVisible());
        // The closing results of this dialog are 1 and 2, so 0 shows that nothing has finished it
        // yet.
        QCOMPARE(d.result(), 0);
        QCOMPARE(d.text(), QByteArray("\xcf\xf0\xe8\r\n\xe2\xe5\xf2\x88"));
        d.hide();
    }

    // Pasting keeps only the plain characters that a document text can hold.
    void pastePlainTextOnly() {
        TfrmTextDialog d;
        d.setText("");
        // The clipboard takes ownership of the mime data in setMimeData, so it is not deleted
        // here.
        auto* mime = new QMimeData;
        // Both forms are offered together so that the area has a choice; it must take the plain
        // text and leave the bold HTML alone.
        mime->setHtml(QStringLiteral("<b>bold</b>"));
        mime->setText(QStringLiteral("Один\r\nдва 中\rтри"));
        QGuiApplication::clipboard()->setMimeData(mime);
        d.RichEdit->paste();
        // The ideograph disappears but the blank before it stays, and the lone CR becomes a full
        // line break, giving three lines.
        QCOMPARE(d.text(), qorlith::uiToDoc(QStringLiteral("Один\r\nдва \r\nтри")));
        QVERIFY(!d.RichEdit->document()->toHtml().contains(QStringLiteral("font-weight:700")));
        // The clipboard is shared by the whole process, so it is emptied to keep this text out of
        // later tests.
        QGuiApplication::clipboard()->clear();
    }

    // Typing and pasting stop at the area's limit; text set by a caller is never cut.
    void lengthLimit() {
        const int limit = qorlith::PlainTextArea::kMaxLength;
        TfrmTextDialog d;
        // One place is left: "a" fills it, then "b" and the line break are both turned away.
        d.setText(QByteArray(limit - 1, 'x'));
        d.show();
        d.RichEdit->moveCursor(QTextCursor::End);
        QTest::keyClicks(d.RichEdit, QStringLiteral("ab"));
        QTest::keyClick(d.RichEdit, Qt::Key_Return);
        QCOMPARE(d.text(), QByteArray(limit - 1, 'x') + "a");

        // Two places are left, so a paste of five characters is cut to its first two instead of
        // being refused as a whole.
        d.setText(QByteArray(limit - 2, 'x'));
        d.RichEdit->moveCursor(QTextCursor::End);
        auto* mime = new QMimeData;
        mime->setText(QStringLiteral("12345"));
        QGuiApplication::clipboard()->setMimeData(mime);
        d.RichEdit->paste();
        QCOMPARE(d.text(), QByteArray(limit - 2, 'x') + "12");
        // Replacing a selection makes room.
        d.RichEdit->selectAll();
        // The clipboard still holds the uncut "12345". With everything selected the full limit is
        // free again, so all five characters fit this time.
        d.RichEdit->paste();
        QCOMPARE(d.text(), QByteArray("12345"));
        QGuiApplication::clipboard()->clear();

        // The text is 1000 characters over the limit and must come back whole, so that opening and
        // accepting a long document text loses nothing.
        const QByteArray longText(limit + 1000, 'y');
        d.setText(longText);
        QCOMPARE(d.text(), longText);
        d.hide();
    }

    // Each way of cancelling gives 2, not QDialog::Rejected, which is 0. An expected value of 0
    // could not be told from a dialog that was never finished.
    void closing_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("result");
        QTest::newRow("OK clicked") << "clickOK" << 1;
        QTest::newRow("Cancel clicked") << "clickCancel" << 2;
        QTest::newRow("Escape in the text area") << "escText" << 2;
        QTest::newRow("Escape on OK") << "escOK" << 2;
        QTest::newRow("Enter on OK") << "enterOK" << 1;
        // The focused Cancel button must take Enter for itself, although OK is the default button.
        QTest::newRow("Enter on Cancel") << "enterCancel" << 2;
        QTest::newRow("close box") << "close" << 2;
    }
    void closing() {
        QFETCH(QString, how);
        QFETCH(int, result);
        TfrmTextDialog d;
        d.setText("kept");
        // The answer is queued before execDialog and acts on the dialog while it is open. It
        // captures locals by reference, so they must outlive that call.
        ui->answerDialog([&](QDialog&) {
            if (how == "clickOK")
                QTest::mouseClick(d.OKBtn, Qt::LeftButton);
            else if (how == "clickCancel")
                QTest::mouseClick(d.CancelBtn, Qt::LeftButton);
            else if (how == "escText")
                QTest::keyClick(d.RichEdit, Qt::Key_Escape);
            else if (how == "escOK")
                QTest::keyClick(d.OKBtn, Qt::Key_Escape);
            else if (how == "enterOK")
                QTest::keyClick(d.OKBtn, Qt::Key_Return);
            else if (how == "enterCancel")
                QTest::keyClick(d.CancelBtn, Qt::Key_Return);
            else
                d.close();
            // A dialog that is still open gives -1, which matches no row, so an action that fails
            // to close it fails the test.
            return d.isVisible() ? -1 : d.result();
        });
        QCOMPARE(interaction().execDialog(d), result);
        // The way of closing has no influence on the text: it can be read after Cancel as well as
        // after OK.
        QCOMPARE(d.text(), QByteArray("kept"));
    }

    // Each showing gives the text area the focus.
    void focusOnEveryShow() {
        TfrmTextDialog d;
        // The same dialog is shown twice. The first round leaves the focus on OK, so the second
        // round passes only if showing the dialog moves the focus back to the text area.
        for (int round = 0; round < 2; ++round) {
            d.setText("item");
            d.show();
            QCOMPARE(d.focusWidget(), d.RichEdit);
            d.OKBtn->setFocus();
            QCOMPARE(d.focusWidget(), d.OKBtn);
            d.hide();
        }
    }
};

// ---------------------------------------------------------------------------------------------
class TestPictureDialog : public DialogTestBase {
    Q_OBJECT
    QTemporaryDir dir;
    QByteArray seaJpeg;   // 120 × 80
    QByteArray otherJpeg; // 30 × 60

    // Files made here stay until the test object is destroyed, so later tests and rows find those
    // of earlier ones. A test that needs a file to be absent must remove it first.
    QString path(const QString& name) const { return dir.filePath(name); }
    QString jpegFile(const QString& name, const QByteArray& bytes) {
        const QString p = path(name);
        writeAll(p, bytes);
        return p;
    }
    // Clicks "Загрузить" with the open dialog answered by `chosen`, and the box refusing the
    // file by OK when `refused`.
    void loadVia(TfrmPicture& d, const std::optional<QString>& chosen, bool refused = false) {
        // Answers are queued in the order in which they are asked for, the open dialog first and
        // then the box, and before the click, which runs the whole load before it returns. An
        // empty optional stands for a cancelled dialog.
        ui->answerOpenFile(chosen);
        if (refused)
            ui->answerMessage(MsgAnswer::Ok);
        QTest::mouseClick(d.cmdLoadPicture, Qt::LeftButton);
    }
    // Chooses "Сохранить" in the pop-up menu; the export runs from the dialog's event queue.
    void exportVia(TfrmPicture& d) {
        d.mnuSave->trigger();
        // Triggering the entry only posts the export. Delivering the dialog's queued calls here
        // makes it finish before the caller checks the result, without running the general event
        // loop.
        QCoreApplication::sendPostedEvents(&d, QEvent::MetaCall);
    }

private slots:
    void initTestCase() {
        // Runs once before the first test of the class; the pictures built here are shared by the
        // tests and not changed by them.
        QVERIFY(dir.isValid());
        seaJpeg = makeJpeg(120, 80, Qt::blue);
        // This picture differs from the first in size, colour and kind, being progressive, so the
        // export tests cover more than one sort of JPEG.
        otherJpeg = makeJpeg(30, 60, Qt::green, JpegKind::Progressive);
        QVERIFY(!seaJpeg.isEmpty() && !otherJpeg.isEmpty());
    }
    void init() { startScript(); }
    void cleanup() { finishScript(); }

    void frameAndControls() {
        TfrmPicture d;
        checkFrame(d, QStringLiteral("Рисунок"), 433, 500);
        // The label sits at its design place and takes the size of its caption.
        QCOMPARE(d.Label1->geometry(),
                 QRect(designRect(8, 8, 74, 16).topLeft(), d.Label1->sizeHint()));
        QCOMPARE(d.Label1->text(), QStringLiteral("Заголовок:"));
        QCOMPARE(d.Edit1->geometry(), designRect(8, 32, 417, 24));
        QCOMPARE(d.cmdLoadPicture->geometry(), designRect(12, 462, 92, 30));
        QCOMPARE(d.cmdLoadPicture->text(), QStringLiteral("Загрузить"));
        QCOMPARE(d.OKBtn->geometry(), designRect(217, 464, 93, 30));
        QCOMPARE(d.OKBtn->text(), QStringLiteral("OK"));
        QVERIFY(d.OKBtn->isDefault());
        QCOMPARE(d.CancelBtn->geometry(), designRect(332, 464, 92, 30));
        QCOMPARE(d.CancelBtn->text(), QStringLiteral("Cancel"));
        QCOMPARE(d.Panel1->geometry(), designRect(8, 64, 417, 361));
        QCOMPARE(d.Panel1->lineWidth(), 1);
        QCOMPARE(d.Image1->parentWidget(), d.Panel1);
        // Measured from the top left corner of Panel1, its parent, not from that of the dialog.
        QCOMPARE(d.Image1->geometry(), designRect(8, 8, 401, 345));
        // What will be stored, below the picture; nothing while there is none.
        QCOMPARE(d.Label2->geometry(), designRect(8, 430, 417, 20));
        QCOMPARE(d.Label2->text(), QString());
        // The turn buttons, between "Загрузить" and OK, wait for a picture: Tab passes them by.
        QCOMPARE(d.cmdTurnLeft->geometry(), designRect(112, 462, 30, 30));
        QCOMPARE(d.cmdTurnRight->geometry(), designRect(146, 462, 30, 30));
        QVERIFY(!d.cmdTurnLeft->isEnabled() && !d.cmdTurnRight->isEnabled());
        QCOMPARE(tabChain(d, d.Edit1, 4),
                 (QList<QWidget*>{d.Edit1, d.cmdLoadPicture, d.OKBtn, d.CancelBtn}));
        QVERIFY(!d.pictureLoaded());
    }

    // A new dialog opens with the focus in the caption.
    void focusOnOpening() {
        TfrmPicture d;
        d.show();
        // The application's focus widget is null until a window of it is active, so the test has
        // to wait. The dialog's own focusWidget(), used in other tests, does not depend on that.
        QVERIFY(QTest::qWaitForWindowActive(&d));
        QCOMPARE(QApplication::focusWidget(), d.Edit1);
        d.hide();
    }

    // Right-click on the picture opens the pop-up menu; its "Загрузить" loads like the button.
    void popupMenu() {
        TfrmPicture d;
        d.show();
        const QList<QAction*> entries = d.PopupMenu1->actions();
        QCOMPARE(entries, (QList<QAction*>{d.mnuLoad, d.N1, d.mnuSave}));
        QCOMPARE(d.mnuLoad->text(), QStringLiteral("Загрузить"));
        QVERIFY(d.N1->isSeparator());
        QCOMPARE(d.mnuSave->text(), QStringLiteral("Сохранить"));
        // Emitting the signal stands in for the right click, with the position relative to Image1.
        emit d.Image1->customContextMenuRequested(QPoint(5, 5));
        // This line is reached only because the menu opens without blocking; a menu that ran its
        // own loop would hold the test in the line above.
        QVERIFY(d.PopupMenu1->isVisible());
        d.PopupMenu1->hide();

        ui->answerOpenFile(jpegFile(QStringLiteral("menu.jpg"), seaJpeg));
        d.mnuLoad->trigger();
        QVERIFY(d.pictureLoaded());
        QCOMPARE(d.caption(), QByteArray("menu.jpg"));
        QCOMPARE(d.picture().jpegData().view(), QByteArrayView(seaJpeg));
        QCOMPARE(ui->calls.first().file.filter, pictureFileFilters().join(QStringLiteral(";;")));
        QVERIFY(ui->calls.first().file.picturePreview);
        // Nothing has been chosen in this dialog before, so the first open dialog gets no starting
        // path.
        QVERIFY(ui->calls.first().file.initialPath.isEmpty());
        // The open dialog comes back on the file chosen last, also after a cancel.
        ui->answerOpenFile(std::nullopt);
        d.mnuLoad->trigger();
        QCOMPARE(ui->calls.last().file.initialPath, path(QStringLiteral("menu.jpg")));
        d.hide();
    }

    // A file is loaded by its content, whatever its name; one that holds no picture the dialog
    // takes is refused in a box naming it and why, and loads nothing, but an empty caption still
    // takes the file's name.
    void load_data() {
        // The row name and these five columns describe one load: what lies on disk, what the
        // caption holds before, the expected reason for a refusal, and the caption afterwards.
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("content"); // null: the file does not exist
        QTest::addColumn<QString>("captionBefore");
        QTest::addColumn<QString>("reason"); // empty: loaded
        QTest::addColumn<QString>("captionAfter");
        const QByteArray jpeg = makeJpeg(40, 20);
        const QString notPicture = QStringLiteral("файл не является рисунком");
        QTest::newRow("capitals") << "Sea.JPG" << jpeg << ""
                                  << ""
                                  << "Sea.JPG";
        QTest::newRow(".jpeg mixed case") << "Шторм.JpEg" << jpeg << ""
                                          << ""
                                          << "Шторм.JpEg";
        // A caption that is already filled in is never overwritten by the file name; only an empty
        // one is.
        QTest::newRow("caption kept") << "Sea2.jpg" << jpeg << "Закат"
                                      << ""
                                      << "Закат";
        QTest::newRow("JPEG data under another name") << "notes.txt" << jpeg << ""
                                                      << ""
                                                      << "notes.txt";
        QTest::newRow("not picture data")
            << "fake.jpg" << QByteArray("plain text") << "" << notPicture << "fake.jpg";
        // QByteArray("") is empty but not null, so the file is created with no bytes. The last row
        // uses a null array instead, for which no file is written. The caption "x" stays although
        // the load fails.
        QTest::newRow("empty file") << "empty.jpg" << QByteArray("") << "x" << notPicture << "x";
        QTest::newRow("hundreds of scans within the decoding budget")
            << "scans.jpg" << makeProgressiveJpeg(40, 20, 499) << ""
            << ""
            << "scans.jpg";
        // The same 499 scans as in the row above, but for a size of 11000 × 11000, or 121 million
        // pixels instead of 800. The number of scans alone therefore does not decide the refusal.
        QTest::newRow("beyond the decoding budget")
            << "costly.jpg"
            << withFrame(makeProgressiveJpeg(16, 16, 499), 0xC2, 8, QSize(11000, 11000)) << ""
            << "рисунок слишком велик"
            << "costly.jpg";
        // A missing file gets the same reason as one without picture data, and its name still goes
        // into the empty caption.
        QTest::newRow("no such file")
            << "missing.jpg" << QByteArray() << "" << notPicture << "missing.jpg";
    }
    void load() {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, content);
        QFETCH(QString, captionBefore);
        QFETCH(QString, reason);
        QFETCH(QString, captionAfter);
        const QString p = path(fileName);
        // The directory is shared by all rows, so a file left from before is removed; otherwise
        // the row for a missing file could find one.
        QFile::remove(p);
        if (!content.isNull())
            QVERIFY(writeAll(p, content));
        TfrmPicture d;
        d.Edit1->setText(captionBefore);
        d.show();
        // A non-empty reason also queues the answer to the refusal box. If no box appears, that
        // answer stays pending and cleanup fails the test.
        loadVia(d, p, !reason.isEmpty());
        QCOMPARE(d.pictureLoaded(), reason.isEmpty());
        QCOMPARE(d.Edit1->text(), captionAfter);
        if (reason.isEmpty()) {
            QCOMPARE(d.picture().jpegData().view(),
                     QByteArrayView(content)); // the file's bytes exactly
            QCOMPARE(d.picture().size(), QSize(40, 20));
            // The shown rectangle is checked against the fitting function itself, using the size
            // of Image1, so the test holds for whatever scale px120 applies.
            QCOMPARE(d.Image1->pictureRect(), fitEnlarging(QSize(40, 20), d.Image1->size()));
            QVERIFY(ui->callsOf(Recorded::Message).isEmpty());
        } else {
            QVERIFY(d.picture().isEmpty());
            const QList<Recorded> boxes = ui->callsOf(Recorded::Message);
            QCOMPARE(boxes.size(), 1);
            QCOMPARE(
                boxes[0].message.text,
                QStringLiteral("Не удалось загрузить рисунок «%1»: %2.").arg(fileName, reason));
            QCOMPARE(boxes[0].message.caption, QStringLiteral("Ошибка"));
            QCOMPARE(boxes[0].message.icon, MsgIcon::Information);
            QCOMPARE(boxes[0].message.buttons, MsgButtons::Ok);
        }
        d.hide();
    }

    // A failed load after a good one keeps the first picture, which is still accepted; a
    // cancelled open dialog changes nothing, not even an empty caption.
    void failedLoadKeepsPicture() {
        TfrmPicture d;
        d.show();
        loadVia(d, std::nullopt);
        QCOMPARE(d.Edit1->text(), QString());
        loadVia(d, jpegFile(QStringLiteral("good.jpg"), seaJpeg));
        // Emptied because the good load has put "good.jpg" here; only an empty caption can show
        // that the failed load still writes its file name.
        d.Edit1->clear();
        loadVia(d, jpegFile(QStringLiteral("bad.jpg"), "no picture"), true);
        QCOMPARE(d.picture().jpegData().view(), QByteArrayView(seaJpeg));
        QCOMPARE(d.Edit1->text(), QStringLiteral("bad.jpg"));
        // Accepting now gives the picture of good.jpg under the caption "bad.jpg", since picture
        // and caption are kept independently of each other.
        ui->answerDialog([&](QDialog&) {
            QTest::mouseClick(d.OKBtn, Qt::LeftButton);
            return d.result();
        });
        QCOMPARE(interaction().execDialog(d), 1);
        QCOMPARE(d.caption(), QByteArray("bad.jpg"));
    }

    void accept_data() {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("withPicture");
        QTest::addColumn<QString>("refusal"); // empty: accepted
        QTest::addColumn<QString>("focus");
        // With both missing, the caption is asked for first, and only one box appears.
        QTest::newRow("nothing") << "" << false << "Укажите название рисунка!"
                                 << "Edit1";
        QTest::newRow("caption only") << "Sea" << false << "Загрузите рисунок!"
                                      << "cmdLoadPicture";
        QTest::newRow("picture only") << "" << true << "Укажите название рисунка!"
                                      << "Edit1";
        // Three blanks count as a caption: only an empty string is refused, and the blanks are
        // returned untrimmed.
        QTest::newRow("blank caption") << "   " << true << ""
                                       << "";
        QTest::newRow("both") << "Sea" << true << ""
                              << "";
    }
    void accept() {
        QFETCH(QString, caption);
        QFETCH(bool, withPicture);
        QFETCH(QString, refusal);
        QFETCH(QString, focus);
        TfrmPicture d;
        d.show();
        if (withPicture) {
            loadVia(d, jpegFile(QStringLiteral("a.jpg"), seaJpeg));
            d.Edit1->clear();
        }
        d.Edit1->setText(caption);
        // The focus is put on OK, which is neither of the expected places, so a refusal passes
        // only if the dialog itself moves the focus to the field that is missing.
        d.OKBtn->setFocus();
        if (!refusal.isEmpty())
            ui->answerMessage(MsgAnswer::Ok);
        // The key event is sent to Edit1 directly and does not depend on where the focus is.
        QTest::keyClick(d.Edit1, Qt::Key_Return); // Enter in the caption presses OK
        if (refusal.isEmpty()) {
            QVERIFY(!d.isVisible());
            QCOMPARE(d.result(), 1);
            QCOMPARE(d.caption(), uiToDoc(caption));
            return;
        }
        const QList<Recorded> boxes = ui->callsOf(Recorded::Message);
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].message.text, refusal);
        QCOMPARE(boxes[0].message.caption, QStringLiteral("Ошибка"));
        QCOMPARE(boxes[0].message.icon, MsgIcon::Information);
        QCOMPARE(boxes[0].message.buttons, MsgButtons::Ok);
        QVERIFY(d.isVisible());
        QCOMPARE(d.result(), 0);
        // Compared by object name, so the names in the data rows must match those set on the
        // widgets.
        QCOMPARE(d.focusWidget()->objectName(), focus);
        d.hide();
    }

    // Opened for an existing picture: shown with its caption, accepted at once; Cancel, Escape
    // and the close box give Cancel.
    void existingPicture_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("result");
        QTest::newRow("OK") << "ok" << 1;
        QTest::newRow("Cancel") << "cancel" << 2;
        QTest::newRow("Escape") << "escape" << 2;
        QTest::newRow("close box") << "close" << 2;
    }
    void existingPicture() {
        QFETCH(QString, how);
        QFETCH(int, result);
        const Picture slot = Picture::fromJpeg(seaJpeg);
        TfrmPicture d;
        d.setCaption("\xcc\xee\xf0\xe5"); // Море
        d.setPicture(slot);
        d.setPictureLoaded(true);
        // Filled in while the dialog is open and compared after it has closed, so the values are
        // those the user would have seen.
        QString shownCaption;
        QRect shownRect;
        ui->answerDialog([&](QDialog&) {
            shownCaption = d.Edit1->text();
            shownRect = d.Image1->pictureRect();
            if (how == "ok")
                QTest::mouseClick(d.OKBtn, Qt::LeftButton);
            else if (how == "cancel")
                QTest::mouseClick(d.CancelBtn, Qt::LeftButton);
            else if (how == "escape")
                QTest::keyClick(d.Edit1, Qt::Key_Escape);
            else
                d.close();
            return d.isVisible() ? -1 : d.result();
        });
        QCOMPARE(interaction().execDialog(d), result);
        QCOMPARE(shownCaption, QStringLiteral("Море"));
        QCOMPARE(shownRect, fitEnlarging(QSize(120, 80), d.Image1->size()));
        // The dialog must hold the very same JPEG data as the picture it was given, not an equal
        // copy, whichever way it is closed.
        QVERIFY(d.picture().jpegData().sharesWith(slot.jpegData()));
    }

    // A camera's photo stands upright in the preview.
    void pictureUpright_data() { addOrientationRows(); }
    // Runs once for each row that addOrientationRows adds.
    void pictureUpright() {
        QFETCH(QByteArray, jpeg);
        TfrmPicture d;
        d.setPicture(Picture::fromJpeg(jpeg));
        d.show();
        // The widget is grabbed as it is drawn, and its corners are looked for inside the
        // picture's rectangle. An empty string means no problem was found; otherwise the text
        // becomes the failure message.
        const QString problem =
            uprightCornersProblem(grabDecoded(d.Image1), d.Image1->pictureRect());
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        d.hide();
    }

    // The caption has no length limit and admits only Windows-1251 characters.
    void captionEdit() {
        TfrmPicture d;
        // Longer than the 32767 characters a QLineEdit admits by default, so the limit must have
        // been lifted for this to come back whole.
        const QByteArray longCaption(40000, 'c');
        d.setCaption(longCaption);
        QCOMPARE(d.caption(), longCaption);
        // A caption read from a file comes back as it went in, whatever bytes it holds.
        QByteArray everyByte;
        // Unlike the text area's row this starts at 0, so the null byte and the other control
        // characters are included, and a line break is added at the end.
        for (int b = 0; b < 256; ++b)
            everyByte.append(char(b));
        d.setCaption(everyByte + "\r\n");
        QCOMPARE(d.caption(), everyByte + "\r\n");
        // Clearing the field must also give up the caption set before, so that what is typed next
        // is all that caption() returns.
        d.Edit1->clear();
        d.show();
        typeText(d.Edit1, QStringLiteral("Я中\U0001F600z"));
        // Я is 0xDF in Windows-1251; the ideograph and the emoji between it and z leave no trace.
        QCOMPARE(d.caption(), QByteArray("\xdfz"));
        d.hide();
    }

    // "proposed" is the name the save dialog is offered, made from the caption; "chosen" is the
    // name the script answers with; "written" is the file that must then exist.
    void exportNaming_data() {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("proposed");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("written");
        QTest::newRow("capital extension") << "Sea.JPG"
                                           << "Sea.JPG"
                                           << "Sea.JPG"
                                           << "Sea.JPG";
        QTest::newRow("no extension") << "Sea"
                                      << "Sea.jpg"
                                      << "Sea"
                                      << "Sea.jpg";
        // Only .jpg in any mix of capitals counts as the extension. A name ending in .jpeg gets
        // .jpg added, both when proposed and when written.
        QTest::newRow(".jpeg") << "Sea.jpeg"
                               << "Sea.jpeg.jpg"
                               << "out.jpeg"
                               << "out.jpeg.jpg";
        // A name equal to the extension but without its dot is still a name without an extension.
        QTest::newRow("three characters") << "jpg"
                                          << "jpg.jpg"
                                          << "jpg"
                                          << "jpg.jpg";
        QTest::newRow("empty caption") << ""
                                       << ".jpg"
                                       << "x.jPg"
                                       << "x.jPg";
        // The slash, the colon and the asterisk each become one underscore, and then the extension
        // is added.
        QTest::newRow("characters no file name holds") << "a/b:c*"
                                                       << "a_b_c_.jpg"
                                                       << "x"
                                                       << "x.jpg";
        QTest::newRow("Cyrillic") << "Море.JpG"
                                  << "Море.JpG"
                                  << "МОРЕ"
                                  << "МОРЕ.jpg";
    }
    void exportNaming() {
        QFETCH(QString, caption);
        QFETCH(QString, proposed);
        QFETCH(QString, chosen);
        QFETCH(QString, written);
        // A new directory for each row, so that the listing below contains just what this export
        // wrote.
        QTemporaryDir out;
        TfrmPicture d;
        d.show();
        loadVia(d, jpegFile(QStringLiteral("source.jpg"), seaJpeg));
        // Set after loading, because loading has put "source.jpg" into the empty caption.
        d.Edit1->setText(caption);
        ui->answerSaveFile(out.filePath(chosen));
        exportVia(d);
        // value(0) gives a default record when no save dialog was opened, so the comparisons fail
        // instead of reading past the end of the list.
        const Recorded save = ui->callsOf(Recorded::SaveFile).value(0);
        QCOMPARE(save.file.proposedName, proposed);
        QCOMPARE(save.file.filter, QStringLiteral("JPEG|*.jpg"));
        QVERIFY(save.file.picturePreview);
        // Compared with the complete list, so an extra file under another name would fail as well.
        QCOMPARE(QDir(out.path()).entryList(QDir::Files), QStringList{written});
        QCOMPARE(readAll(out.filePath(written)), seaJpeg); // byte for byte
        QVERIFY(d.isVisible());
        d.hide();
    }

    void exportReplace_data() {
        QTest::addColumn<MsgAnswer>("answer");
        QTest::newRow("Yes replaces") << MsgAnswer::Yes;
        QTest::newRow("No keeps") << MsgAnswer::No;
    }
    void exportReplace() {
        QFETCH(MsgAnswer, answer);
        QTemporaryDir out;
        // The existing file is Sea.jpg while the script chooses "Sea". The question can only
        // appear if existence is checked after the extension has been added.
        QVERIFY(writeAll(out.filePath(QStringLiteral("Sea.jpg")), "old"));
        TfrmPicture d;
        d.setCaption("Sea");
        d.setPicture(Picture::fromJpeg(otherJpeg));
        d.show();
        ui->answerSaveFile(out.filePath(QStringLiteral("Sea")));
        ui->answerMessage(answer);
        exportVia(d);
        const Recorded box = ui->callsOf(Recorded::Message).value(0);
        QCOMPARE(box.message.text,
                 QStringLiteral("Файл с таким именем уже существует.\r\nВы хотите его заменить?"));
        QCOMPARE(box.message.caption, QStringLiteral("Подтверждение"));
        QCOMPARE(box.message.icon, MsgIcon::Question);
        QCOMPARE(box.message.buttons, MsgButtons::YesNo);
        // Yes must leave exactly the bytes of the new picture, and No must leave the old contents
        // untouched.
        QCOMPARE(readAll(out.filePath(QStringLiteral("Sea.jpg"))),
                 answer == MsgAnswer::Yes ? otherJpeg : QByteArray("old"));
        d.hide();
    }

    // A cancelled save dialog, or no picture to write: nothing is written and nothing is said.
    void exportWritesNothing() {
        QTemporaryDir out;
        TfrmPicture d;
        d.setCaption("Sea");
        d.show();
        // The dialog has no picture yet. The queued answer must still be used up, so the save
        // dialog does open, but choosing a name writes nothing.
        ui->answerSaveFile(out.filePath(QStringLiteral("Sea")));
        exportVia(d);
        d.setPicture(Picture::fromJpeg(seaJpeg));
        // The opposite case: a picture is there, but the save dialog is cancelled.
        ui->answerSaveFile(std::nullopt);
        exportVia(d);
        QVERIFY(QDir(out.path()).entryList(QDir::Files).isEmpty());
        QVERIFY(ui->callsOf(Recorded::Message).isEmpty());
        d.hide();
    }

    // A target that cannot be written raises; the error reaches the application's error report
    // and the dialog stays open as it was.
    void exportFailureReported() {
        TfrmPicture d;
        d.setCaption("Sea");
        d.setPicture(Picture::fromJpeg(seaJpeg));
        d.setPictureLoaded(true);
        d.show();
        // The folders on this path do not exist, so opening the target for writing fails.
        const QString target = path(QStringLiteral("no/such/folder/Sea.jpg"));
        ui->answerSaveFile(target);
        ui->answerMessage(MsgAnswer::Ok);
        exportVia(d);
        const QList<Recorded> boxes = ui->callsOf(Recorded::Message);
        QCOMPARE(boxes.size(), 1);
        // The box must name the full path, so that the user can tell which file was not written.
        QVERIFY2(boxes[0].message.text.contains(target), qPrintable(boxes[0].message.text));
        QVERIFY(boxes[0].message.text.endsWith(QLatin1Char('.')));
        // The caption is the application name passed in main, which tells this report from the
        // dialog's own refusals; those have another caption and the information icon.
        QCOMPARE(boxes[0].message.caption, QStringLiteral("Qorlith Studio"));
        QCOMPARE(boxes[0].message.icon, MsgIcon::Error);
        QCOMPARE(boxes[0].message.buttons, MsgButtons::Ok);
        QVERIFY(!QFile::exists(target));
        QVERIFY(d.isVisible());
        QCOMPARE(d.result(), 0);
        QCOMPARE(d.caption(), QByteArray("Sea"));
        QVERIFY(d.pictureLoaded());
        d.hide();
    }
};

// Written by hand because the tests need the program's own Application class, with the name that
// the error report uses as its caption. It must exist before the first widget is made.
int main(int argc, char** argv) {
    qorlith::Application app(argc, argv, QStringLiteral("Qorlith Studio"));
    // qExec returns the number of failed tests, so the exit code is the sum over both classes, and
    // 0 means that everything passed.
    int failures = 0;
    {
        TestTextDialog text;
        failures += QTest::qExec(&text, argc, argv);
    }
    {
        // Its own block destroys the object, and with it the temporary directory, while the
        // application still exists.
        TestPictureDialog picture;
        failures += QTest::qExec(&picture, argc, argv);
    }
    return failures;
}

#include "tst_dialogs.moc"
