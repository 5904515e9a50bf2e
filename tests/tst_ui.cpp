// Pieces of the shared UI layer: the text prompt, the real message, input and progress boxes, the
// file dialogs and the error report's text.
#include "tests/support/decodedgrab.h"
#include "tests/support/jpegfixtures.h"
#include "ui/app.h"
#include "ui/contrast.h"
#include "ui/fittedpicture.h"
#include "ui/interaction.h"
#include "ui/picturedecode.h"
#include "ui/textprompt.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

using namespace qorlith;
using namespace qorlith::test;

namespace {

// Runs `show`, which opens a modal box, and hands the box to `answer` once it is visible among the
// top-level windows; gives what `show` returned.
template <typename Box, typename Answer, typename Show> auto whenShown(Answer answer, Show show) {
    // The box's own event loop, which runs inside `show`, delivers the timer's ticks. The lambda
    // captures by reference, which holds because `poll` is destroyed, and its connection with it,
    // when this function returns.
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<Box*>(w);
            // The timer goes on ticking while a box is open, so a box that has been answered but
            // is still visible would be found again. The "answered" property limits `answer` to
            // one call per box.
            if (box && box->isVisible() && !box->property("answered").toBool()) {
                // Set before `answer` runs: an answer that processes events could let the timer
                // fire again for the same box.
                box->setProperty("answered", true);
                answer(box);
            }
        }
    });
    // Must start before `show`, which returns only when its box has closed. If no visible box of
    // type `Box` turns up, `answer` is never called, which is why callers count the calls in
    // `seen`.
    poll.start();
    return show();
}

// Checks that no top-level window is visible. A QVERIFY2 that fails here returns from this helper
// alone: the test is recorded as failed, but the calling slot runs on.
void verifyNoWindowLeft() {
    // A box released with deleteLater() stays among the top-level widgets until its deferred
    // delete is handled, so those events are sent before looking.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (QWidget* w : QApplication::topLevelWidgets())
        QVERIFY2(!w->isVisible(), w->metaObject()->className());
}

} // namespace

// Qt Test calls each private slot as a test. Where a slot `name_data` exists it runs first, and
// `name` then runs once for each row, with QFETCH reading the columns by name; a column's name and
// type must therefore match in both.
class TestUi : public QObject {
    Q_OBJECT

private slots:
    // The contrast ratio focus marks are chosen by and the rendering checks measure.
    void contrastRatio_data() {
        QTest::addColumn<QColor>("a");
        QTest::addColumn<QColor>("b");
        QTest::addColumn<double>("ratio");
        // The largest ratio there is: relative luminance 1 against 0 gives (1 + 0.05) / (0 + 0.05)
        // = 21.
        QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
        QTest::newRow("one colour") << QColor(0x35, 0x84, 0xe4) << QColor(0x35, 0x84, 0xe4) << 1.0;
        // Grey 0x77 has a luminance of about 0.184, so 1.05 / 0.234 = 4.48: just short of the 4.5
        // the tests below ask for.
        QTest::newRow("grey on white") << QColor(0x77, 0x77, 0x77) << QColor(Qt::white) << 4.48;
        QTest::newRow("blue on white") << QColor(0, 0, 255) << QColor(Qt::white) << 8.59;
        // The 0.05 added to both luminances matters most for dark pairs: (0.046 + 0.05) / 0.05 =
        // 1.92.
        QTest::newRow("dark red on black") << QColor(0x80, 0, 0) << QColor(Qt::black) << 1.92;
    }
    void contrastRatio() {
        QFETCH(QColor, a);
        QFETCH(QColor, b);
        QFETCH(double, ratio);
        // Compared in whole hundredths because the table gives two decimals: 4.478 becomes 448, as
        // does 4.48. The namespace is spelled out because the bare name would find this class's
        // own slot, which takes no arguments; the same goes for the other slots named after the
        // function they test.
        QCOMPARE(qRound(qorlith::contrastRatio(a, b) * 100), qRound(ratio * 100));
        // The order of the two colours must not matter: callers pass text and background without
        // knowing which is lighter.
        QCOMPARE(qorlith::contrastRatio(b, a), qorlith::contrastRatio(a, b));
    }

    // A text colour is kept where it stands out from its background and moved towards black or
    // white, whichever stands out, until it does.
    void readableOn_data() {
        QTest::addColumn<QColor>("text");
        QTest::addColumn<QColor>("background");
        // `kept` says whether the text colour must come back unchanged; where it is false the
        // result must differ and meet the limits checked in readableOn().
        QTest::addColumn<bool>("kept");
        QTest::newRow("link on white") << QColor(0, 0, 255) << QColor(Qt::white) << true;
        QTest::newRow("text on dark")
            << QColor(0xf0, 0xf0, 0xf0) << QColor(0x24, 0x24, 0x24) << true;
        // About 4.2 : 1, so a small move towards white is enough.
        QTest::newRow("blue link on dark")
            << QColor(0x30, 0x8c, 0xc6) << QColor(0x24, 0x24, 0x24) << false;
        QTest::newRow("pure blue on dark")
            << QColor(0, 0, 255) << QColor(0x24, 0x24, 0x24) << false;
        QTest::newRow("pale on white") << QColor(0x99, 0xc1, 0xf1) << QColor(Qt::white) << false;
        // The text is lighter than its background, yet lightening cannot help: white on 0x77
        // reaches only 4.48, while black reaches about 4.69. The colour has to pass the
        // background's own shade and go dark.
        QTest::newRow("grey on grey")
            << QColor(0x80, 0x80, 0x80) << QColor(0x77, 0x77, 0x77) << false;
        // Colours a dark desktop theme hands over in 16 bits a channel, which meet 4.5 : 1 in
        // those steps (4.50 and 4.51) and lose it when drawn in 8 (4.48 and 4.49).
        const QColor darkBase = QColor::fromRgba64(0x23da, 0x23da, 0x23da);
        QTest::newRow("theme link just at 4.5 in 16 bits")
            << QColor::fromRgba64(0x31e8, 0x918f, 0xcddd) << darkBase << false;
        QTest::newRow("theme link lightened to just 4.5 in 16 bits")
            << QColor(0x1a, 0x5f, 0xb4) << QColor::fromRgba64(0x1dc1, 0x1dc1, 0x1dc1) << false;
        QTest::newRow("Qt's GTK dark link") << QColor(0x30, 0x8c, 0xc6) << darkBase << false;
    }
    void readableOn() {
        QFETCH(QColor, text);
        QFETCH(QColor, background);
        QFETCH(bool, kept);
        const QColor shown = qorlith::readableOn(text, background);
        // Measured as painted, 8 bits a channel.
        const auto drawn = [](const QColor& c) { return QColor(c.red(), c.green(), c.blue()); };
        const double ratio = qorlith::contrastRatio(drawn(shown), drawn(background));
        QVERIFY2(ratio >= 4.5, qPrintable(QString::number(ratio)));
        // QColor compares its channels in 16 bits, so a kept colour must come back exactly, not
        // merely look the same once drawn.
        QCOMPARE(shown == text, kept);
        // The upper bound of 5.5 catches a result that jumps straight to the extreme: white on
        // 0x242424 would give about 15.5 : 1.
        if (!kept) // moved only about as far as needed
            QVERIFY(ratio < 4.5 + 1.0);
    }

    // Small type leaves no pixel fully in its colour: a caption drawn in the colour chosen for
    // its font stands out by 4.5 : 1 where it is painted most fully, wherever it lies between
    // pixels.
    void readableAsDrawn_data() {
        QTest::addColumn<QColor>("text");
        QTest::addColumn<QColor>("background");
        // Size and weight are columns because thin strokes cover less of a pixel: the same pair of
        // colours can need a stronger pen in small type than in large or bold.
        QTest::addColumn<int>("points");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<bool>("kept");
        // Adwaita:dark through Qt's GTK theme: the base colour in 16 bits a channel.
        const QColor adwaitaBase = QColor::fromRgba64(0x23da, 0x23da, 0x23da);
        const QColor adwaitaLink(0x30, 0x8c, 0xc6);
        QTest::newRow("Adwaita dark link, 8 pt")
            << adwaitaLink << adwaitaBase << 8 << false << false;
        QTest::newRow("Adwaita dark link, 8 pt bold")
            << adwaitaLink << adwaitaBase << 8 << true << false;
        QTest::newRow("Adwaita dark link, 10 pt")
            << adwaitaLink << adwaitaBase << 10 << false << false;
        // At well over 13 : 1 this pair has room to lose contrast to antialiasing and still pass,
        // so it must not be touched.
        QTest::newRow("Adwaita dark text, 8 pt")
            << QColor(0xf0, 0xf0, 0xf0) << adwaitaBase << 8 << false << true;
        QTest::newRow("theme link at 4.5 in 16 bits, 8 pt")
            << QColor::fromRgba64(0x31e8, 0x918f, 0xcddd) << adwaitaBase << 8 << false << false;
        QTest::newRow("link on white, 8 pt")
            << QColor(0, 0, 255) << QColor(Qt::white) << 8 << false << true;
        QTest::newRow("pale on white, 8 pt")
            << QColor(0x99, 0xc1, 0xf1) << QColor(Qt::white) << 8 << false << false;
    }
    void readableAsDrawn() {
        QFETCH(QColor, text);
        QFETCH(QColor, background);
        QFETCH(int, points);
        QFETCH(bool, bold);
        QFETCH(bool, kept);
        QFont font(QStringLiteral("Arial"), points);
        font.setBold(bold);
        const QColor shown = qorlith::readableAsDrawn(text, background, font);
        QCOMPARE(shown == text, kept);
        // Both colours are reduced to 8 bits a channel before painting, as the pixels read back
        // have no more than that.
        const QColor behind(background.red(), background.green(), background.blue());
        const QColor pen(shown.red(), shown.green(), shown.blue());
        const QString caption = QStringLiteral("Закат над рекой");
        // The rectangle is relative to the start of the baseline, so its top is negative. The
        // margins leave room for antialiased edges, and the right one is a pixel wider because the
        // caption is shifted by up to 7/8 of a pixel.
        const QRectF bounds = QFontMetricsF(font).boundingRect(caption).adjusted(-2, -2, 3, 2);
        QImage image(bounds.size().toSize(), QImage::Format_RGB32);
        // Steps the caption through 0, 1/8 ... 7/8 of a pixel, since where a stem falls between
        // pixels decides how fully any one pixel is covered.
        for (int eighth = 0; eighth < 8; ++eighth) {
            image.fill(behind);
            QPainter painter(&image);
            painter.setFont(font);
            painter.setPen(pen);
            // Subtracting the rectangle's top left corner moves the baseline's start inside the
            // image; drawn at the origin, most of the caption would lie above the top edge.
            painter.drawText(QPointF(eighth / 8.0, 0) - bounds.topLeft(), caption);
            // Painting must have ended before the pixels are read and before the next round fills
            // the image again.
            painter.end();
            // Starts at 1, the ratio of a colour with itself, and rises to that of the pixel that
            // stands out most. An image left blank would stay at 1 and fail.
            double most = 1;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    most = qMax(most, qorlith::contrastRatio(QColor(image.pixel(x, y)), behind));
            QVERIFY2(most >= 4.5, qPrintable(QStringLiteral("%1 drawn %2/8 px across: %3 : 1")
                                                 .arg(pen.name())
                                                 .arg(eighth)
                                                 .arg(most)));
        }
        // Measured on the pen's own colour, not on the pixels. The bound is 6.0 here against 5.5
        // in readableOn(), because a pen has to exceed 4.5 for its blended pixels to reach it.
        if (!kept) // moved on only about as far as the drawn pixels need
            QVERIFY2(qorlith::contrastRatio(pen, behind) < 4.5 + 1.5,
                     qPrintable(QString::number(qorlith::contrastRatio(pen, behind))));
    }

    void promptKeepsLongDefault() {
        // A title read from a file may be longer than what can be typed; OK must not cut it.
        const QString title(300, QLatin1Char('x'));
        // The last value, 255, is the limit on typing; the default text of 300 characters
        // deliberately exceeds it.
        TextPrompt prompt(
            {QStringLiteral("Ввод"), QStringLiteral("Введите название раздела"), title, 255});
        QCOMPARE(prompt.text(), title);
        // The whole default is selected, so that the first key typed replaces it.
        QCOMPARE(prompt.edit()->selectedText(), title);
        QCOMPARE(prompt.windowTitle(), QStringLiteral("Ввод"));
    }

    void promptLimitsTyping() {
        TextPrompt prompt({QStringLiteral("Ввод"), QString(), QString(), 255});
        // Sent as 300 separate key presses, so the limit is met in the middle of typing: the first
        // 255 go in and the other 45 are ignored.
        QTest::keyClicks(prompt.edit(), QString(300, QLatin1Char('a')));
        QCOMPARE(prompt.text().size(), 255);
    }

    void promptAdmitsOnlyCodePage() {
        TextPrompt prompt({QStringLiteral("Ввод"), QString(), QString(), 255});
        // Inserted in one piece, as a paste would be. The two characters in the middle must be
        // dropped without losing those on either side; refusing the whole text would fail too.
        prompt.edit()->insert(QStringLiteral("Ёж日本€"));
        QCOMPARE(prompt.text(), QStringLiteral("Ёж€"));
    }

    // The real file dialogs: picture dialogs carry a preview, document dialogs do not.
    void filePreview_data() {
        QTest::addColumn<bool>("save");
        QTest::addColumn<bool>("preview");
        QTest::newRow("open picture") << false << true;
        QTest::newRow("save picture") << true << true;
        QTest::newRow("open document") << false << false;
    }
    void filePreview() {
        QFETCH(bool, save);
        QFETCH(bool, preview);
        int seen = 0;
        bool hasPreview = false;
        // Runs inside the dialog's event loop: it notes what the dialog contains, then rejects it,
        // which lets the blocking call below return.
        const auto closeDialog = [&](QFileDialog* dialog) {
            ++seen;
            hasPreview = dialog->findChild<FittedPicture*>() != nullptr;
            dialog->reject();
        };
        const FileDialogRequest request{QStringLiteral("JPEG|*.jpg"), QString(), preview,
                                        QString()};
        const auto chosen = whenShown<QFileDialog>(closeDialog, [&] {
            return save ? interaction().saveFileDialog(nullptr, request)
                        : interaction().openFileDialog(nullptr, request);
        });
        // A rejected dialog must yield no choice.
        QVERIFY(!chosen);
        // Without this the "open document" row would pass even if no dialog had appeared, as
        // `hasPreview` starts out false.
        QCOMPARE(seen, 1);
        QCOMPARE(hasPreview, preview);
    }

    // The file dialogs' preview shows a camera's photo upright.
    void filePreviewUpright_data() { addOrientationRows({96, 64}); }
    void filePreviewUpright() {
        QFETCH(QByteArray, jpeg);
        // The directory and the photo in it are removed when this goes out of scope, so it has to
        // outlive the dialog.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("photo.jpg"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(jpeg) == jpeg.size());
        // Closing flushes the data, so the preview reads a complete file.
        file.close();
        // Starts as a failure message: if no dialog opens or it holds no preview, nothing replaces
        // the text and the final check fails. An empty string means the corners are right.
        QString problem = QStringLiteral("no preview");
        const auto look = [&](QFileDialog* dialog) {
            if (auto* preview = dialog->findChild<FittedPicture*>()) {
                // Emitted by hand in place of selecting the file in the list, so the test does not
                // depend on when the dialog has finished reading the directory.
                emit dialog->currentChanged(path);
                // Only the part of the widget that the picture covers is examined; the corners of
                // the widget itself may lie outside it.
                problem = uprightCornersProblem(grabDecoded(preview), preview->pictureRect());
            }
            dialog->reject();
        };
        whenShown<QFileDialog>(look, [&] {
            return interaction().openFileDialog(
                nullptr, {QStringLiteral("JPEG|*.jpg"), QString(), true, dir.path()});
        });
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

    // The real message box: the text (plain, never markup), caption, icon and buttons asked for,
    // and the answer of the button pressed.
    void realMessageBox_data() {
        QTest::addColumn<MsgIcon>("icon");
        QTest::addColumn<MsgButtons>("buttons");
        // Qt's icon and buttons are held as plain integers, so that a set of buttons can be
        // written with | and compared with what the box reports.
        QTest::addColumn<int>("qtIcon");
        QTest::addColumn<int>("qtButtons");
        // The button to press is separate from the set shown, so the rows can go through each
        // button of a set and check that it maps to its own answer.
        QTest::addColumn<int>("press");
        QTest::addColumn<MsgAnswer>("answer");
        const int ok = QMessageBox::Ok, yes = QMessageBox::Yes, no = QMessageBox::No,
                  cancel = QMessageBox::Cancel;
        QTest::newRow("warning, OK") << MsgIcon::Warning << MsgButtons::Ok
                                     << int(QMessageBox::Warning) << ok << ok << MsgAnswer::Ok;
        QTest::newRow("information, OK")
            << MsgIcon::Information << MsgButtons::Ok << int(QMessageBox::Information) << ok << ok
            << MsgAnswer::Ok;
        QTest::newRow("error, OK") << MsgIcon::Error << MsgButtons::Ok << int(QMessageBox::Critical)
                                   << ok << ok << MsgAnswer::Ok;
        QTest::newRow("Yes/No: Yes")
            << MsgIcon::Question << MsgButtons::YesNo << int(QMessageBox::Question) << (yes | no)
            << yes << MsgAnswer::Yes;
        QTest::newRow("Yes/No: No")
            << MsgIcon::Question << MsgButtons::YesNo << int(QMessageBox::Question) << (yes | no)
            << no << MsgAnswer::No;
        const int all = yes | no | cancel;
        QTest::newRow("Yes/No/Cancel: Yes")
            << MsgIcon::Question << MsgButtons::YesNoCancel << int(QMessageBox::Question) << all
            << yes << MsgAnswer::Yes;
        QTest::newRow("Yes/No/Cancel: No")
            << MsgIcon::Question << MsgButtons::YesNoCancel << int(QMessageBox::Question) << all
            << no << MsgAnswer::No;
        QTest::newRow("Yes/No/Cancel: Cancel")
            << MsgIcon::Question << MsgButtons::YesNoCancel << int(QMessageBox::Question) << all
            << cancel << MsgAnswer::Cancel;
    }
    void realMessageBox() {
        QFETCH(MsgIcon, icon);
        QFETCH(MsgButtons, buttons);
        QFETCH(int, qtIcon);
        QFETCH(int, qtButtons);
        QFETCH(int, press);
        QFETCH(MsgAnswer, answer);
        // The tags are there to show up a box that interprets markup: they must arrive as typed,
        // with the format set to plain text.
        const QString text = QStringLiteral("Текст <b>без разметки</b>");
        int seen = 0;
        QString shownText, shownCaption;
        // The starting values differ from those expected, so a box that was never examined cannot
        // pass: the format must become PlainText, and -1 matches no row's icon or buttons.
        Qt::TextFormat format = Qt::AutoText;
        int shownIcon = -1, shownButtons = -1;
        const auto answerBox = [&](QMessageBox* box) {
            ++seen;
            shownText = box->text();
            shownCaption = box->windowTitle();
            format = box->textFormat();
            shownIcon = int(box->icon());
            shownButtons = int(box->standardButtons());
            // button() gives null when the box lacks the button wanted. The box is then closed
            // with done(-1), so that the test goes on to fail in the comparisons below instead of
            // waiting forever in the modal loop.
            if (QAbstractButton* button = box->button(QMessageBox::StandardButton(press)))
                button->click();
            else
                box->done(-1);
        };
        const MsgAnswer got = whenShown<QMessageBox>(answerBox, [&] {
            return interaction().messageBox(nullptr,
                                            {text, QStringLiteral("Заголовок"), icon, buttons});
        });
        QCOMPARE(seen, 1);
        QCOMPARE(shownText, text);
        QCOMPARE(format, Qt::PlainText);
        QCOMPARE(shownCaption, QStringLiteral("Заголовок"));
        QCOMPARE(shownIcon, qtIcon);
        // Compares the whole set, so an extra button fails just as a missing one does.
        QCOMPARE(shownButtons, qtButtons);
        QCOMPARE(got, answer);
        verifyNoWindowLeft();
    }

    // The real input box: caption, prompt and the default text, selected; OK gives the edited
    // text, Cancel the default unchanged.
    void realInputBox_data() {
        // An empty `typed` means that the box is answered without editing. The Cancel row does
        // type, to show that the edit is thrown away and the default "Старый" comes back.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("answer");
        QTest::newRow("OK with text")
            << QStringLiteral("Новый раздел") << true << QStringLiteral("Новый раздел");
        QTest::newRow("OK unchanged") << QString() << true << QStringLiteral("Старый");
        QTest::newRow("Cancel") << QStringLiteral("Новый раздел") << false
                                << QStringLiteral("Старый");
    }
    void realInputBox() {
        QFETCH(QString, typed);
        QFETCH(bool, ok);
        QFETCH(QString, answer);
        int seen = 0;
        QString caption, prompt, shownDefault, selected;
        const auto answerBox = [&](TextPrompt* box) {
            ++seen;
            caption = box->windowTitle();
            prompt = box->promptLabel()->text();
            // Text and selection are read before anything is inserted, since inserting replaces
            // the selected default.
            shownDefault = box->edit()->text();
            selected = box->edit()->selectedText();
            if (!typed.isEmpty())
                box->edit()->insert(typed); // replaces the selected default, as typing does
            auto* buttonBox = box->findChild<QDialogButtonBox*>();
            // Without a button box there is nothing to press; closing the box here keeps the modal
            // loop from running on, and the comparison of the answers decides the test.
            if (!buttonBox) {
                box->done(-1);
                return;
            }
            buttonBox->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
        };
        const QString got = whenShown<TextPrompt>(answerBox, [] {
            return interaction().inputBox(nullptr, {QStringLiteral("Ввод"),
                                                    QStringLiteral("Введите название раздела"),
                                                    QStringLiteral("Старый"), 255});
        });
        QCOMPARE(seen, 1);
        QCOMPARE(caption, QStringLiteral("Ввод"));
        QCOMPARE(prompt, QStringLiteral("Введите название раздела"));
        QCOMPARE(shownDefault, QStringLiteral("Старый"));
        QCOMPARE(selected, QStringLiteral("Старый"));
        QCOMPARE(got, answer);
        verifyNoWindowLeft();
    }

    // The real progress box: it comes up once the work lasts, with the caption, text and cancel
    // button asked for; after its cancel button is pressed the report says to stop, and dropping
    // the report closes it.
    void realProgressBox() {
        std::unique_ptr<ProgressReport> report = interaction().beginProgress(
            nullptr, {QStringLiteral("Экспорт"), QStringLiteral("Идёт работа..."),
                      QStringLiteral("Отмена")});
        // Points to a dialog that closes with `report`, so it is not used after report.reset()
        // below.
        QProgressDialog* box = nullptr;
        // Each call to update() advances by one out of a million. The few hundred calls that fit
        // into the wait stay far from the total, so the box cannot close because the work is
        // complete.
        qint64 done = 0;
        // Acts as the work would: it reports progress at every poll, then looks for the visible
        // dialog. If update() says to stop before anything was pressed, the condition stays false
        // and the wait fails.
        const auto shown = [&] {
            if (!report->update(++done, 1000000))
                return false;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<QProgressDialog*>(w); dialog && dialog->isVisible())
                    box = dialog;
            return box != nullptr;
        };
        // qWaitFor() processes events between polls, which the dialog needs in order to appear and
        // paint.
        QVERIFY(QTest::qWaitFor(shown, 5000));
        QCOMPARE(box->windowTitle(), QStringLiteral("Экспорт"));
        QCOMPARE(box->labelText(), QStringLiteral("Идёт работа..."));
        auto* cancel = box->findChild<QPushButton*>();
        QVERIFY(cancel);
        QCOMPARE(cancel->text(), QStringLiteral("Отмена"));
        // Must still say to go on here, so that the refusal after the click can only come from the
        // click.
        QVERIFY(report->update(++done, 1000000));
        cancel->click();
        QVERIFY(!report->update(++done, 1000000));
        // The report has to go before the check for open windows, because the dialog lasts as long
        // as it does.
        report.reset();
        verifyNoWindowLeft();
    }

    // The rows fit one rule: a full stop is added when the last character's code is above that of
    // the full stop, 0x2E. The digit 5 is 0x35 and gets one; the comma (0x2C) and the quote (0x22)
    // do not, nor does a full stop itself.
    void errorReportText_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter") << "Ошибка"
                                << "Ошибка.";
        QTest::newRow("full stop") << "Done."
                                   << "Done.";
        QTest::newRow("comma sorts before") << "a,"
                                            << "a,";
        QTest::newRow("quote sorts before") << "\"x\""
                                            << "\"x\"";
        QTest::newRow("digit sorts after") << "code 5"
                                           << "code 5.";
        // With no last character to look at, an empty message stays empty and does not become a
        // lone full stop.
        QTest::newRow("empty") << ""
                               << "";
    }
    void errorReportText() {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(qorlith::errorReportText(message), shown);
    }

    // Asked again, at another size or for another picture, before its pixels came: only the last
    // request's pixels are handed over, once; the window's thread goes on meanwhile.
    void decodeOnlyTheLast_data() {
        // An empty `second` stands for asking for the first picture again.
        QTest::addColumn<QByteArray>("second");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("another size") << QByteArray() << QSize(32, 24) << QColor(Qt::red);
        QTest::newRow("another picture")
            << makeJpeg(64, 48, Qt::green) << QSize(64, 48) << QColor(Qt::green);
        // Even a repeat of the very same request must lead to one delivery, not two.
        QTest::newRow("the same again") << QByteArray() << QSize(64, 48) << QColor(Qt::red);
    }
    void decodeOnlyTheLast() {
        QFETCH(QByteArray, second);
        QFETCH(QSize, size);
        QFETCH(QColor, colour);
        const Picture first = Picture::fromJpeg(makeJpeg(64, 48, Qt::red));
        const Picture next = second.isEmpty() ? first : Picture::fromJpeg(second);
        PictureDecode decode;
        int handed = 0;
        connect(&decode, &PictureDecode::ready, this, [&handed] { ++handed; });
        // Has to exist before the first request; otherwise that decode might finish before the
        // second request is made, and there would be nothing to replace.
        HeldDecodes held;
        // A null image means that the pixels are not there yet: the call returns at once and
        // ready() announces them later.
        QVERIFY(decode.pixels(first, {64, 48}).isNull());
        QVERIFY(decode.pixels(next, size).isNull());
        QVERIFY(decode.isPending());
        // Delivers whatever is already queued, so that a delivery made too early would be counted
        // by the next line.
        QCoreApplication::processEvents();
        QCOMPARE(handed, 0);
        held.release();
        QVERIFY(waitForPictureDecodes());
        // Two requests were made but one delivery is counted, so the first was dropped and not
        // handed over late.
        QCOMPARE(handed, 1);
        QVERIFY(!decode.isPending());
        // The same request as the last one now gives the image itself, in the size asked for.
        const QImage image = decode.pixels(next, size);
        QCOMPARE(image.size(), size);
        const QColor middle = image.pixelColor(size.width() / 2, size.height() / 2);
        // JPEG is lossy, so each channel may be off by up to 23. Red and green are enough to tell
        // the two pictures apart: they are about 255 and 0 in one, 0 and 255 in the other.
        QVERIFY2(qAbs(middle.red() - colour.red()) < 24 &&
                     qAbs(middle.green() - colour.green()) < 24,
                 qPrintable(middle.name()));
        QCOMPARE(handed, 1); // asking again for pixels that came decodes nothing more
    }
};

// Supplies main() with the application object that widgets need. The moc output is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestUi)
#include "tst_ui.moc"
