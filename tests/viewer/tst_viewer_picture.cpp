// The picture window's zoom and pan, and copying and saving its picture.
#include "tests/support/testfiles.h"
#include "tests/viewer/viewerfixture.h"
#include "ui/app.h"
#include "ui/picturedecode.h"
#include "ui/pictureexport.h"
#include "ui/picturefit.h"
#include "ui/picturetransfer.h"
#include "viewer/picture/picturetiles.h"
#include "viewer/picture/zoomview.h"
#include "viewer/viewer.h"

#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>

using namespace qorlith;
using namespace qorlith::test;
using namespace viewertest;

namespace {

// The picture point under `at` in a view, in picture pixels.
QPointF pictureAt(const ZoomView& v, QPointF at, QSize picture) {
    // Undoes the view's mapping: the offset from the picture's corner, scaled by picture size over
    // shown size. With 2000 by 1600 shown at 500 by 400 from (0, 0), the window point (250, 200)
    // is the picture point (1000, 800).
    const QRectF r = v.pictureRect();
    return {(at.x() - r.x()) * picture.width() / r.width(),
            (at.y() - r.y()) * picture.height() / r.height()};
}

// No zoom is set, so the view starts out fitted. The tests change the zoom only where their row
// asks for it.
ZoomView viewOf(QSize picture, QSize window) {
    ZoomView v;
    v.setPicture(picture);
    v.setViewSize(window);
    return v;
}

} // namespace

class TestViewerPicture : public ViewerTest {
    Q_OBJECT

    TfrmPictureView* open(const QByteArray& jpeg, const QString& caption = QStringLiteral("Кот")) {
        main = StartViewer({});
        TfrmPictureView* w = OpenPictureWindow(Picture::fromJpeg(jpeg), caption);
        w->resize(538, 408);
        settle();
        grabDecoded(w); // the window as it opens: fitted, its pixels decoded
        return w;
    }
    static void press(TfrmPictureView* w, int key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(w, Qt::Key(key), modifiers);
    }
    static bool clipboardHoldsPicture() {
        const QMimeData* data = QApplication::clipboard()->mimeData();
        return data && (data->hasImage() || data->hasFormat(QStringLiteral("image/jpeg")));
    }
    // The clipboard holds `jpeg` as its stored bytes and its picture upright, `size` pixels.
    static void checkCopied(const QByteArray& jpeg, QSize size) {
        const QMimeData* data = QApplication::clipboard()->mimeData();
        QVERIFY(data);
        QCOMPARE(data->data(QStringLiteral("image/jpeg")), jpeg);
        const QImage image = qvariant_cast<QImage>(data->imageData());
        QCOMPARE(image.size(), size);
        const QString problem = uprightCornersProblem(image, QRectF(image.rect()));
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

private slots:
    // About a quarter up or down, stopping at 100 % and at the fitted zoom when passing them,
    // within an eighth of the fitted zoom and 8 × 100 %.
    void zoomSteps_data() {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<double>("fitted");
        QTest::addColumn<bool>("in");
        QTest::addColumn<double>("next");
        // A step in multiplies by 1.25, and a step out divides by it: 1 / 1.25 is the 0.8 expected
        // further down.
        QTest::newRow("in from 100 %") << 1.0 << 0.5 << true << 1.25;
        // 0.9 × 1.25 is 1.125, which passes 100 %, so the step ends there. In the next row 0.45 ×
        // 1.25 is 0.5625, past the fitted 0.5. From 0.3 the step reaches 0.375 and passes neither.
        QTest::newRow("in stops at 100 %") << 0.9 << 0.5 << true << 1.0;
        QTest::newRow("in stops at fitted") << 0.45 << 0.5 << true << 0.5;
        QTest::newRow("in below both") << 0.3 << 0.5 << true << 0.375;
        QTest::newRow("in from fitted above 100 %") << 2.0 << 2.0 << true << 2.5;
        // 7 × 1.25 is 8.75, cut to the upper limit of 8. At 8 another step changes nothing.
        QTest::newRow("in up to 8") << 7.0 << 0.5 << true << 8.0;
        QTest::newRow("in at 8") << 8.0 << 0.5 << true << 8.0;
        // The fitted zoom raises the limit when it is above 8: 18 × 1.25 is 22.5, cut to the
        // fitted 20. A tiny picture in a large window can thus return to its fitted size.
        QTest::newRow("in to a fitted zoom above 8") << 18.0 << 20.0 << true << 20.0;
        QTest::newRow("out from 100 %") << 1.0 << 0.5 << false << 0.8;
        // 1.1 / 1.25 is 0.88, past 100 %, so the step stops at 1. In the next row 0.8 would pass
        // the fitted 0.9.
        QTest::newRow("out stops at 100 %") << 1.1 << 0.2 << false << 1.0;
        QTest::newRow("out stops at fitted") << 1.0 << 0.9 << false << 0.9;
        // 0.07 / 1.25 is 0.056, below the lower limit of 0.5 / 8 = 0.0625.
        QTest::newRow("out down to an eighth of fitted") << 0.07 << 0.5 << false << 0.0625;
        QTest::newRow("out at an eighth of fitted") << 0.0625 << 0.5 << false << 0.0625;
    }
    void zoomSteps() {
        QFETCH(double, zoom);
        QFETCH(double, fitted);
        QFETCH(bool, in);
        QFETCH(double, next);
        const double got =
            in ? ZoomView::nextZoomIn(zoom, fitted) : ZoomView::nextZoomOut(zoom, fitted);
        // The steps are products and quotients of doubles, so they are compared with a small
        // tolerance and not for equality.
        QVERIFY2(qAbs(got - next) < 1e-9, qPrintable(QString::number(got)));
    }

    // Zooming about a point keeps the picture point under it where it is.
    void pointStaysUnderPointer_data() {
        QTest::addColumn<double>("from"); // 0: fitted
        QTest::addColumn<bool>("in");
        QTest::addColumn<QPointF>("at");
        QTest::newRow("fitted, in, middle") << 0.0 << true << QPointF(250, 200);
        QTest::newRow("fitted, in, off centre") << 0.0 << true << QPointF(123, 301);
        QTest::newRow("100 %, in, top left") << 1.0 << true << QPointF(60, 40);
        QTest::newRow("100 %, out, bottom right") << 1.0 << false << QPointF(450, 350);
        QTest::newRow("200 %, out") << 2.0 << false << QPointF(301, 99);
        // 25 % is also the fitted zoom of this picture, 500 / 2000, but here it is reached through
        // zoomTo() and not by leaving the view as it was.
        QTest::newRow("25 %, in") << 0.25 << true << QPointF(200, 250);
    }
    void pointStaysUnderPointer() {
        QFETCH(double, from);
        QFETCH(bool, in);
        QFETCH(QPointF, at);
        const QSize picture(2000, 1600);
        ZoomView v = viewOf(picture, {500, 400});
        if (from > 0)
            v.zoomTo(from, QPointF(250, 200));
        const QPointF before = pictureAt(v, at, picture);
        const double zoomBefore = v.zoom();
        in ? v.zoomIn(at) : v.zoomOut(at);
        // Without this, a step that did nothing would pass the test, since the point would not
        // have moved either.
        QVERIFY(v.zoom() != zoomBefore);
        // The distance between the two points is in picture pixels, and the new zoom turns it into
        // screen pixels. The limit of 2 leaves one for each axis.
        const QPointF after = pictureAt(v, at, picture);
        // Within a screen pixel (the picture lies on whole pixels).
        QVERIFY2((after - before).manhattanLength() * v.zoom() <= 2,
                 qPrintable(QStringLiteral("%1,%2 -> %3,%4")
                                .arg(before.x())
                                .arg(before.y())
                                .arg(after.x())
                                .arg(after.y())));
    }

    // The picture never moves past its edges; a picture shorter than the window along an axis
    // stays centred along it; a zoomed window keeps its zoom and middle point when resized, a
    // fitted one fits again.
    void panLimits_data() {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<double>("zoom");
        QTest::addColumn<QPointF>("pan");
        QTest::addColumn<QSize>("resized");
        QTest::addColumn<QRectF>("shown");
        // Must equal the view size that panLimits() starts with. Rows that give it as the new size
        // do not resize at all.
        const QSize window(500, 400);
        // The edges are (500 - 1000) / 2 = -250 and (400 - 800) / 2 = -200. The rows that pan
        // start from there.
        QTest::newRow("100 %, centred on the middle")
            << QSize(1000, 800) << 1.0 << QPointF() << window << QRectF(-250, -200, 1000, 800);
        QTest::newRow("past the top left")
            << QSize(1000, 800) << 1.0 << QPointF(5000, 5000) << window << QRectF(0, 0, 1000, 800);
        // The furthest the picture can go is window less picture: 500 - 1000 = -500 and 400 - 800
        // = -400, where its far edges meet the window's.
        QTest::newRow("past the bottom right") << QSize(1000, 800) << 1.0 << QPointF(-5000, -5000)
                                               << window << QRectF(-500, -400, 1000, 800);
        // Within the limits the pan is simply added: -250 - 100 = -350 and -200 + 150 = -50.
        QTest::newRow("partly") << QSize(1000, 800) << 1.0 << QPointF(-100, 150) << window
                                << QRectF(-350, -50, 1000, 800);
        // The picture is 200 high in a window of 400, so it stays at 100 from the top whatever the
        // vertical pan, while the horizontal part still moves it.
        QTest::newRow("short: centred across") << QSize(1000, 200) << 1.0 << QPointF(-100, 150)
                                               << window << QRectF(-350, 100, 1000, 200);
        QTest::newRow("smaller: centred") << QSize(1000, 800) << 0.25 << QPointF(300, -300)
                                          << window << QRectF(125, 100, 250, 200);
        // The picture point in the middle is (500, 400), and it has to be at (150, 150) in the
        // smaller window: 150 - 500 = -350 and 150 - 400 = -250.
        QTest::newRow("resized: middle point kept")
            << QSize(1000, 800) << 1.0 << QPointF() << QSize(300, 300)
            << QRectF(-350, -250, 1000, 800);
        // Keeping the middle point (250, 200) at (400, 350) would put the corner at (150, 150) and
        // leave a gap, so the edge limit wins and the corner stays at (0, 0).
        QTest::newRow("resized to the edge") << QSize(1000, 800) << 1.0 << QPointF(5000, 5000)
                                             << QSize(800, 700) << QRectF(0, 0, 1000, 800);
        QTest::newRow("resized: now smaller") << QSize(1000, 800) << 1.0 << QPointF()
                                              << QSize(1200, 1000) << QRectF(100, 100, 1000, 800);
        // A fitted picture has no room to pan. It is fitted anew at 250 / 1000, giving 250 by 200
        // with 100 above it.
        QTest::newRow("fitted refits") << QSize(1000, 800) << 0.0 << QPointF(50, 50)
                                       << QSize(250, 400) << QRectF(0, 100, 250, 200);
    }
    void panLimits() {
        QFETCH(QSize, picture);
        QFETCH(double, zoom);
        QFETCH(QPointF, pan);
        QFETCH(QSize, resized);
        ZoomView v = viewOf(picture, {500, 400});
        if (zoom > 0)
            v.zoomTo(zoom, QPointF(250, 200));
        // The pan is limited for the old window first, and only then does the size change. The
        // expected rectangles rest on this order.
        v.panBy(pan);
        v.setViewSize(resized);
        QTEST(v.pictureRect(), "shown");
    }

    // The keys and the menu: 100 %, steps, fitted again; the zoom shown for a second and given to
    // assistive technology; the arrows, Page Up/Down and Home/End move a zoomed picture.
    void keysAndMenu() {
        TfrmPictureView* w = open(makeJpeg(1600, 1200));
        QVERIFY(QTest::qWaitForWindowActive(w));
        ZoomPicture* p = w->Image1;
        QVERIFY(p->isFitted());
        QCOMPARE(p->pictureRect(), fitEnlarging({1600, 1200}, w->size()));
        QVERIFY(p->zoomLabel()->isHidden());

        press(w, Qt::Key_1, Qt::ControlModifier);
        QCOMPARE(p->zoom(), 1.0);
        QCOMPARE(p->pictureRect().size(), QSize(1600, 1200));
        QVERIFY((p->exactPictureRect().center() - QRectF(w->rect()).center()).manhattanLength() <=
                1);
        QVERIFY(p->zoomLabel()->isVisible());
        QCOMPARE(p->zoomLabel()->text(), QStringLiteral("100 %"));
        QCOMPARE(w->accessibleDescription(), QStringLiteral("Масштаб 100 %"));
        QTRY_VERIFY_WITH_TIMEOUT(p->zoomLabel()->isHidden(), 3000);

        press(w, Qt::Key_Equal, Qt::ControlModifier);
        QCOMPARE(p->zoomLabel()->text(), QStringLiteral("125 %"));
        press(w, Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier);
        QCOMPARE(p->zoomLabel()->text(), QStringLiteral("156 %"));
        press(w, Qt::Key_Minus, Qt::ControlModifier);
        press(w, Qt::Key_Minus, Qt::ControlModifier);
        QCOMPARE(p->zoom(), 1.0);
        press(w, Qt::Key_Minus, Qt::ControlModifier);
        QCOMPARE(p->zoomLabel()->text(), QStringLiteral("80 %"));
        QCOMPARE(w->accessibleDescription(), QStringLiteral("Масштаб 80 %"));
        press(w, Qt::Key_Plus, Qt::ControlModifier);
        QCOMPARE(p->zoom(), 1.0);

        const QRect start = p->pictureRect();
        press(w, Qt::Key_Right);
        QCOMPARE(p->pictureRect(), start.translated(-40, 0));
        press(w, Qt::Key_Up);
        QCOMPARE(p->pictureRect(), start.translated(-40, 40));
        press(w, Qt::Key_Home);
        QCOMPARE(p->pictureRect().topLeft(), QPoint(0, 0));
        press(w, Qt::Key_PageDown);
        QCOMPARE(p->pictureRect().topLeft(), QPoint(0, -(w->height() - 40)));
        press(w, Qt::Key_End);
        QCOMPARE(p->pictureRect().bottomRight(), w->rect().bottomRight());

        press(w, Qt::Key_0, Qt::ControlModifier);
        QVERIFY(p->isFitted());
        QCOMPARE(p->pictureRect(), fitEnlarging({1600, 1200}, w->size()));

        QStringList entries;
        for (QAction* a : w->PopupMenu1->actions())
            entries.append(a->isSeparator() ? QStringLiteral("-")
                                            : a->text() + u' ' + a->shortcut().toString());
        QCOMPARE(entries, (QStringList{"По размеру окна Ctrl+0", "Исходный размер Ctrl+1",
                                       "Увеличить Ctrl++", "Уменьшить Ctrl+-", "-",
                                       "Копировать Ctrl+C", "Сохранить картинку как... Ctrl+S"}));
        w->mnuZoomIn->trigger();
        QVERIFY(!p->isFitted());
    }

    // The plain keys beside the Ctrl forms: +, = and the keypad's + zoom in, - and the keypad's -
    // zoom out, 1 shows 100 %, 0 fits the window.
    void plainKeys_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("fromFitted"); // else from 100 %
        QTest::addColumn<QString>("zoom");    // empty: fitted
        const int keypad = Qt::KeypadModifier;
        QTest::newRow("+") << int(Qt::Key_Plus) << 0 << false << "125 %";
        QTest::newRow("=") << int(Qt::Key_Equal) << 0 << false << "125 %";
        QTest::newRow("keypad +") << int(Qt::Key_Plus) << keypad << false << "125 %";
        QTest::newRow("-") << int(Qt::Key_Minus) << 0 << false << "80 %";
        QTest::newRow("keypad -") << int(Qt::Key_Minus) << keypad << false << "80 %";
        QTest::newRow("1") << int(Qt::Key_1) << 0 << true << "100 %";
        QTest::newRow("0") << int(Qt::Key_0) << 0 << false << "";
        QTest::newRow("Alt+1 does nothing") << int(Qt::Key_1) << int(Qt::AltModifier) << true << "";
    }
    void plainKeys() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, fromFitted);
        QFETCH(QString, zoom);
        TfrmPictureView* w = open(makeJpeg(1600, 1200));
        QVERIFY(QTest::qWaitForWindowActive(w));
        ZoomPicture* p = w->Image1;
        if (!fromFitted)
            w->mnuActualSize->trigger();
        QCOMPARE(p->isFitted(), fromFitted);
        press(w, key, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(p->isFitted(), zoom.isEmpty());
        if (!zoom.isEmpty())
            QCOMPARE(ZoomPicture::zoomText(p->zoom()), zoom);
    }

    // The mouse: a double-click goes to 100 % about the point clicked and back to fitted, Ctrl and
    // the wheel zoom about the pointer, dragging moves the picture with the hand pointers.
    void mouse() {
        TfrmPictureView* w = open(makeJpeg(1600, 1200));
        ZoomPicture* p = w->Image1;
        // Well off the middle, so zooming about the centre of the window instead of the pointer
        // would move the picture point noticeably.
        const QPoint at(100, 120);
        const QPointF before = pictureAt(p->view(), at, {1600, 1200});
        QTest::mouseDClick(p, Qt::LeftButton, {}, at);
        QCOMPARE(p->zoom(), 1.0);
        QVERIFY((pictureAt(p->view(), at, {1600, 1200}) - before).manhattanLength() <= 2);
        QCOMPARE(p->cursor().shape(), Qt::OpenHandCursor);

        QTest::mouseDClick(p, Qt::LeftButton, {}, at);
        QVERIFY(p->isFitted());
        QCOMPARE(p->cursor().shape(), Qt::ArrowCursor);

        sendWheel(p, at, 120, Qt::ControlModifier);
        QVERIFY(!p->isFitted());
        QVERIFY((pictureAt(p->view(), at, {1600, 1200}) - before).manhattanLength() <= 2);
        sendWheel(p, at, 60, Qt::ControlModifier); // half a notch: not yet a step
        // Read after the first half notch. The second half completes the 120 units of a notch, and
        // the result must be exactly one step on from here.
        const double zoom = p->zoom();
        sendWheel(p, at, 60, Qt::ControlModifier);
        QCOMPARE(p->zoom(), ZoomView::nextZoomIn(zoom, p->view().fittedZoom()));

        // At 100 % the picture is larger than the window both ways, which leaves room for the drag
        // below without touching a limit.
        p->actualSize();
        const QRect start = p->pictureRect();
        QTest::mousePress(p, Qt::LeftButton, {}, QPoint(300, 200));
        QCOMPARE(p->cursor().shape(), Qt::ClosedHandCursor);
        // A move has no button of its own, so the first argument is NoButton. The held left button
        // is given in the second, and that marks the move as a drag.
        QMouseEvent move(QEvent::MouseMove, QPointF(250, 170), p->mapToGlobal(QPointF(250, 170)),
                         Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(p, &move);
        QTest::mouseRelease(p, Qt::LeftButton, {}, QPoint(250, 170));
        // The picture follows the pointer: from (300, 200) to (250, 170) is -50 and -30.
        QCOMPARE(p->pictureRect(), start.translated(-50, -30));
        QCOMPARE(p->cursor().shape(), Qt::OpenHandCursor);
    }

    // What shows, upright, at 100 % and zoomed in: the middle of the picture in the middle of the
    // window, each quarter in its colour.
    void zoomedUpright_data() { addOrientationRows({1600, 1200}); }
    void zoomedUpright() {
        QFETCH(QByteArray, jpeg);
        TfrmPictureView* w = open(jpeg);
        for (int step = 0; step < 3; ++step) {
            step == 0 ? w->Image1->actualSize() : w->Image1->zoomIn();
            const QImage shown = grabDecoded(w->Image1);
            const QPointF middle = w->Image1->exactPictureRect().center();
            const QString problem =
                uprightCornersProblem(shown, QRectF(middle - QPointF(40, 40), QSizeF(80, 80)));
            QVERIFY2(problem.isEmpty(), qPrintable(problem));
        }
    }

    // A picture too large to decode whole comes by tiles, which together make the upright
    // picture as a whole decode gives it.
    void tilesMakeTheUprightPicture_data() { addOrientationRows({2100, 1300}); }
    void tilesMakeTheUprightPicture() {
        QFETCH(QByteArray, jpeg);
        const Picture p = Picture::fromJpeg(jpeg);
        PictureTiles tiles;
        tiles.setPicture(p);
        const QRect whole(QPoint(0, 0), p.uprightSize());
        tiles.want(QRect(0, 0, 100, 100), whole); // a corner first, then the rest
        // The tiles are not there at once. Waiting this way keeps the event loop running until
        // they cover the whole picture.
        QTRY_VERIFY(tiles.covers(whole));
        QImage composed(p.uprightSize(), QImage::Format_RGB32);
        // A place that no tile covers stays black and shows up as a difference from the reference.
        composed.fill(Qt::black);
        QPainter painter(&composed);
        tiles.forEachTile(whole, [&](const QRect& at, const QImage& image) {
            // Each tile must have the size of its place, because it is drawn below without
            // scaling. A failure here leaves only the lambda, though the test is still marked as
            // failed.
            QCOMPARE(image.size(), at.size());
            painter.drawImage(at.topLeft(), image);
        });
        // Painting has to be finished before the pixels of the image are read.
        painter.end();
        const QImage reference = renderPicture(p, p.uprightSize());
        int worst = 0;
        // Comparing every third pixel of every third line is enough to find a misplaced tile and
        // takes a ninth of the work.
        for (int y = 0; y < reference.height(); y += 3)
            for (int x = 0; x < reference.width(); x += 3) {
                const QRgb a = composed.pixel(x, y), b = reference.pixel(x, y);
                worst = qMax(worst, qMax(qAbs(qRed(a) - qRed(b)), qMax(qAbs(qGreen(a) - qGreen(b)),
                                                                       qAbs(qBlue(a) - qBlue(b)))));
            }
        // The worst difference in any colour channel may be 2 of 255, since decoding by parts and
        // decoding whole may round differently.
        QVERIFY2(worst <= 2, qPrintable(QString::number(worst)));
    }

    // In the window: the enlarged fitted pixels until the tiles on screen arrive, then sharp ones,
    // upright, within the tiles' budget, also after moving to the far corner.
    void tiledWindow() {
        // At 4 bytes a pixel this is about 151 million bytes, more than the picture in
        // largeJustBelowFullSize(), which is already over the decode limit. So 100 % has to be
        // shown by tiles.
        const QByteArray jpeg = makeOrientedJpeg(6, {6144, 6144});
        TfrmPictureView* w = open(jpeg);
        ZoomPicture* p = w->Image1;
        p->actualSize();
        // Checked straight after the zoom, before the event loop has run: no tile can have been
        // shown yet, and the enlarged pixels must already stand upright.
        QVERIFY(!p->isSharp());
        QString problem = uprightCornersProblem(
            p->grab().toImage(),
            QRectF(QRectF(p->rect()).center() - QPointF(40, 40), QSizeF(80, 80)));
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        QTRY_VERIFY(p->isSharp());
        QImage shown = p->grab().toImage();
        problem = uprightCornersProblem(
            shown, QRectF(QRectF(p->rect()).center() - QPointF(40, 40), QSizeF(80, 80)));
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        // Jumps to the far corner, whose tiles are not those of the middle, so the view has to
        // become sharp a second time.
        press(w, Qt::Key_End);
        QTRY_VERIFY(p->isSharp());
        shown = p->grab().toImage();
        // Five pixels in from the window's lower right, where the picture's last quarter must be
        // yellow: high red and green, low blue.
        const QColor corner = shown.pixelColor(w->width() - 5, w->height() - 5);
        QVERIFY2(corner.red() > 200 && corner.green() > 200 && corner.blue() < 60,
                 qPrintable(corner.name()));
        // Checked after both places have been shown, so tiles from the first view count if they
        // are still held.
        QVERIFY(p->tiles().bytes() <= PictureTiles::kBudget);
    }

    // At 100 %, a picture whose decode would pass the decode limit comes by tiles. For a turned
    // or mirrored picture the copy the turn makes beside its decode counts too, so one within the
    // limit only without that copy comes by tiles as well. Either way it shows upright.
    void wholeOrTiled_data() {
        QTest::addColumn<int>("orientation");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("tiled");
        // 4800 x 4800 pixels take 88 MiB: within the 128 MiB limit once, not twice.
        QTest::newRow("upright, within the limit") << 1 << QSize(4800, 4800) << false;
        QTest::newRow("turned, with its copy beyond") << 6 << QSize(4800, 4800) << true;
        QTest::newRow("mirrored, with its copy beyond") << 2 << QSize(4800, 4800) << true;
        // 4000 x 4000 pixels twice: 122 MiB.
        QTest::newRow("turned, with its copy within") << 8 << QSize(4000, 4000) << false;
    }
    void wholeOrTiled() {
        QFETCH(int, orientation);
        QFETCH(QSize, size);
        QFETCH(bool, tiled);
        TfrmPictureView* w = open(makeOrientedJpeg(orientation, size));
        ZoomPicture* p = w->Image1;
        p->actualSize();
        const QImage shown = grabDecoded(p);
        QVERIFY(p->isSharp());
        QCOMPARE(p->tiles().bytes() > 0, tiled);
        const QString problem = uprightCornersProblem(
            shown, QRectF(QRectF(p->rect()).center() - QPointF(40, 40), QSizeF(80, 80)));
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

    // While its picture is being decoded the window paints its background where the picture
    // will lie and answers its keys; the picture shows once decoded.
    void answersWhileDecoding() {
        main = StartViewer({});
        HeldDecodes held;
        TfrmPictureView* w =
            OpenPictureWindow(Picture::fromJpeg(makeJpeg(800, 600)), QStringLiteral("Кот"));
        w->resize(538, 408);
        settle();
        ZoomPicture* p = w->Image1;
        const QColor base = p->palette().color(QPalette::Base);
        QCOMPARE(p->grab().toImage().pixelColor(p->pictureRect().center()), base);
        QVERIFY(pictureDecodesInFlight() > 0);
        press(w, Qt::Key_1, Qt::ControlModifier);
        QCOMPARE(p->zoom(), 1.0);
        QVERIFY(p->zoomLabel()->isVisible());
        QCOMPARE(p->grab().toImage().pixelColor(p->rect().center()), base);
        press(w, Qt::Key_0, Qt::ControlModifier);
        QVERIFY(p->isFitted());
        QCOMPARE(p->grab().toImage().pixelColor(p->pictureRect().center()), base);
        held.release();
        const QColor middle = grabDecoded(p).pixelColor(p->pictureRect().center());
        QVERIFY2(middle.red() > 200 && middle.green() < 60 && middle.blue() < 60,
                 qPrintable(middle.name()));
    }

    // Just below 100 %, a picture whose pixels at that zoom exceed the decode limit is shown as
    // large as the limit allows, not as the fitted view's pixels enlarged.
    void largeJustBelowFullSize() {
        TfrmPictureView* w = open(makeJpeg(7680, 7200, Qt::darkCyan));
        ZoomPicture* p = w->Image1;
        p->actualSize();
        p->zoomOut();
        QVERIFY(p->zoom() < 1);
        QVERIFY(qint64(7680 * p->zoom()) * qint64(7200 * p->zoom()) * 4 >
                Picture::kMaxDecodedBytes);
        grabDecoded(p);
        QVERIFY(p->isSharp());
    }

    // The clipboard gets the upright picture and its stored bytes.
    void copy() {
        const QByteArray jpeg = makeOrientedJpeg(6, {120, 80});
        TfrmPictureView* w = open(jpeg);
        QApplication::clipboard()->clear();
        w->mnuCopy->trigger();
        QVERIFY(waitForPictureDecodes());
        checkCopied(jpeg, {120, 80});
    }

    // Ctrl+C decodes the picture on the decode threads: the window answers its keys meanwhile, a
    // second Ctrl+C starts no second decode, and the clipboard is filled once the pixels are made,
    // unless the window has been closed by then.
    void copyWhileDecoding_data() {
        QTest::addColumn<bool>("closed");
        QTest::newRow("window kept open") << false;
        QTest::newRow("window closed first") << true;
    }
    void copyWhileDecoding() {
        QFETCH(bool, closed);
        const QByteArray jpeg = makeOrientedJpeg(6, {120, 80});
        TfrmPictureView* w = open(jpeg);
        QApplication::clipboard()->clear();
        HeldDecodes held;
        const quint64 before = pictureDecodesStarted();
        press(w, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(pictureDecodesStarted(), before + 1);
        press(w, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(pictureDecodesStarted(), before + 1);
        QVERIFY(!clipboardHoldsPicture());
        press(w, Qt::Key_1, Qt::ControlModifier);
        QCOMPARE(w->Image1->zoom(), 1.0);
        if (closed)
            w->close();
        held.release();
        QVERIFY(waitForPictureDecodes());
        if (closed)
            QVERIFY(!clipboardHoldsPicture());
        else
            checkCopied(jpeg, {120, 80});
    }

    // Save as the picture dialog's export does: the caption proposed (made a possible file name),
    // ".jpg" appended, the replace question, the stored bytes written; a failure says so.
    void saveAs_data() {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("proposed");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("written");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<MsgAnswer>("replace");
        QTest::addColumn<QStringList>("errors");
        QTest::newRow("plain") << "Кот"
                               << "Кот.jpg"
                               << "out/Кот"
                               << "out/Кот.jpg" << false << MsgAnswer::Ok << QStringList();
        // An extension already there is recognised whatever its case, so no second ".jpg" is added
        // to the proposal or to the chosen name.
        QTest::newRow("own extension") << "Sea.JPG"
                                       << "Sea.JPG"
                                       << "out/Sea.JPG"
                                       << "out/Sea.JPG" << false << MsgAnswer::Ok << QStringList();
        // The colon, the slash and the question mark each become "_", while the blank stays. The
        // chosen name is a different one, so the proposal does not bind the result.
        QTest::newRow("characters no name holds")
            << "Карта: север/юг?"
            << "Карта_ север_юг_.jpg"
            << "out/map"
            << "out/map.jpg" << false << MsgAnswer::Ok << QStringList();
        QTest::newRow("replaced") << "Кот"
                                  << "Кот.jpg"
                                  << "out/old.jpg"
                                  << "out/old.jpg" << true << MsgAnswer::Yes << QStringList();
        // An empty "written" means that no new file is expected. In this row the old one must
        // survive.
        QTest::newRow("kept") << "Кот"
                              << "Кот.jpg"
                              << "out/old.jpg"
                              << "" << true << MsgAnswer::No << QStringList();
        QTest::newRow("cannot write") << "Кот"
                                      << "Кот.jpg"
                                      << "missing/x"
                                      << "" << false << MsgAnswer::Ok
                                      << QStringList{QStringLiteral("Не удалось сохранить файл")};
    }
    void saveAs() {
        QFETCH(QString, caption);
        QFETCH(QString, chosen);
        QFETCH(QString, written);
        QFETCH(bool, exists);
        QFETCH(MsgAnswer, replace);
        const QByteArray jpeg = makeOrientedJpeg(6);
        TfrmPictureView* w = open(jpeg, caption);
        QTemporaryDir dir;
        // Only "out" is made, so a save into "missing" fails for want of its folder.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("out")));
        if (exists)
            QVERIFY(writeAll(dir.filePath(QStringLiteral("out/old.jpg")), "old"));
        ScriptedInteraction ui;
        ui.answerSaveFile(dir.filePath(chosen));
        // An answer is queued only where a box will come: the replace question, or the report of
        // the failed write. In the other rows the Ok in the table is not used.
        if (exists || QTest::currentDataTag() == QByteArray("cannot write"))
            ui.answerMessage(replace);
        w->mnuSaveAsClick();
        QVERIFY2(ui.errors.isEmpty(), qPrintable(ui.errors.join(u'\n')));
        const Recorded save = ui.callsOf(Recorded::SaveFile).value(0);
        QTEST(save.file.proposedName, "proposed");
        QCOMPARE(save.file.filter, QStringLiteral("JPEG|*.jpg"));
        // The filter keeps the failure reports only, so each row's list of errors is compared
        // without other boxes.
        QTEST(errorBoxTexts(ui).filter(QStringLiteral("Не удалось")), "errors");
        if (!written.isEmpty())
            QCOMPARE(readAll(dir.filePath(written)), jpeg);
        else if (exists)
            QCOMPARE(readAll(dir.filePath(QStringLiteral("out/old.jpg"))), QByteArray("old"));
    }

    // A picture dragged out is a file of its stored bytes, named as a save proposes.
    void dragFile() {
        const QByteArray jpeg = makeOrientedJpeg(3);
        const Picture picture = Picture::fromJpeg(jpeg);
        // Asked for twice with the same caption: the second file must not overwrite the first,
        // which may still be in use by another drag. Both keep the plain proposed name, so it is
        // their folders that differ.
        const QString first = pictureDragFile(picture, QStringLiteral("Кот/1"));
        const QString second = pictureDragFile(picture, QStringLiteral("Кот/1"));
        QCOMPARE(QFileInfo(first).fileName(), QStringLiteral("Кот_1.jpg"));
        QVERIFY(first != second);
        // Read only after both files exist, so this also shows that the first was left whole.
        QCOMPARE(readAll(first), jpeg);
        QCOMPARE(readAll(second), jpeg);
        QVERIFY(first.startsWith(QDir::tempPath()));
    }
};

// The test object is declared after the application and so is destroyed before it, as widgets have
// to be.
int main(int argc, char** argv) {
    Application app(argc, argv, QStringLiteral("ЦРХ"));
    TestViewerPicture test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_viewer_picture.moc"
