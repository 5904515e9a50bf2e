// The viewer reads a picture's bytes from the document's file when it first shows it: once the
// file is cut short or written over meanwhile, the picture is the framed box, in the presentation
// and in a picture window opened then, and nothing breaks; a picture window opened before keeps
// its copy.
#include "core/cp1251.h"
#include "core/picturefile.h"
#include "tests/support/changewhileread.h"
#include "tests/support/testfiles.h"
#include "tests/viewer/viewerfixture.h"
#include "viewer/presentation/presentation.h"
#include "viewer/viewer.h"

using namespace qorlith;
using namespace qorlith::test;
using namespace viewertest;

namespace {

// How many pixels of `image` are near `colour`.
int pixelsNear(const QImage& image, QColor colour) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (qAbs(c.red() - colour.red()) + qAbs(c.green() - colour.green()) +
                    qAbs(c.blue() - colour.blue()) <
                40)
                ++count;
        }
    return count;
}

enum class Change { None, CutShort, WrittenOver, Emptied, Removed };

} // namespace

Q_DECLARE_METATYPE(Change)

class TestViewerFileChange : public ViewerTest {
    Q_OBJECT

    QString document_;
    QByteArray bytes_;

    // Opens a document of one section with a red picture; its file is backdated, so that a write
    // now changes its modification time however coarse the clock.
    void open() {
        document_ = folder.writeDocument(
            QStringLiteral("shown.qorlix"),
            {{toCp1251(QStringLiteral("Фото")), {{ikPicture, toCp1251(QStringLiteral("Кот")), 0}}}},
            {makeJpeg(320, 240, Qt::red)});
        bytes_ = readAll(document_);
        QVERIFY(backdate(QFile::encodeName(document_).constData()));
        main = StartViewer({});
        main->openDocumentFile(document_);
        settle();
        QCOMPARE(Pictures.size(), 1);
    }
    // Changes the file as another program would: in place, so the viewer's open file sees it.
    void change(Change how) {
        QByteArray now = bytes_;
        switch (how) {
        case Change::None:
            return;
        case Change::CutShort:
            now.chop(100);
            break;
        case Change::WrittenOver: // the same length, the picture's bytes garbage
            now.replace(now.size() - 500, 400, QByteArray(400, '\x5a'));
            break;
        case Change::Emptied:
            now.clear();
            break;
        case Change::Removed: // a removed file stays readable through the open one
            QVERIFY(QFile::remove(document_));
            return;
        }
        QVERIFY(writeAll(document_, now));
    }
    // The picture's screen in the presentation, grabbed once drawn.
    QImage presented() {
        main->startPresentation(false);
        settle();
        Presentation* show = main->presentation();
        if (!show)
            return {};
        show->goTo(show->plan().firstScreen(0));
        show->waitForScreen();
        const QImage shown = show->grab().toImage().convertToFormat(QImage::Format_RGB32);
        show->leave();
        settle();
        return shown;
    }

private slots:
    void pictureShownAfterAChange_data() {
        QTest::addColumn<Change>("change");
        QTest::addColumn<bool>("pictureShown");
        QTest::newRow("unchanged") << Change::None << true;
        QTest::newRow("removed") << Change::Removed << true;
        QTest::newRow("cut short") << Change::CutShort << false;
        QTest::newRow("written over") << Change::WrittenOver << false;
        QTest::newRow("emptied") << Change::Emptied << false;
    }
    void pictureShownAfterAChange() {
        QFETCH(Change, change);
        QFETCH(bool, pictureShown);
        open();
        this->change(change);
        const QImage shown = presented();
        QVERIFY(!shown.isNull());
        // The red picture, or the framed box in its grey where it was.
        QCOMPARE(pixelsNear(shown, Qt::red) > 1000, pictureShown);
        if (!pictureShown)
            QVERIFY(pixelsNear(shown, QColor(128, 128, 128)) > 100);
        // A picture window opened now shows it the same way.
        TfrmPictureView* window = OpenPictureWindow(Pictures[0], QStringLiteral("Кот"));
        window->resize(400, 300);
        const QImage inWindow = grabDecoded(window);
        QCOMPARE(pixelsNear(inWindow, Qt::red) > 1000, pictureShown);
        window->close();
        settle();
    }

    // A picture window holds its picture's bytes from when it opened: the file's change does not
    // reach it.
    void pictureWindowKeepsItsCopy() {
        open();
        TfrmPictureView* window = OpenPictureWindow(Pictures[0], QStringLiteral("Кот"));
        window->resize(400, 300);
        change(Change::Emptied);
        QVERIFY(pixelsNear(grabDecoded(window), Qt::red) > 1000);
        window->close();
        settle();
    }

    // A picture read before the change is kept in the small cache: shown again, it is the same
    // picture; the document's file is let go with the document.
    void readBeforeTheChange() {
        open();
        QVERIFY(pixelsNear(presented(), Qt::red) > 1000);
        change(Change::CutShort);
        QVERIFY(pixelsNear(presented(), Qt::red) > 1000);
        QVERIFY(pictureCacheBytes() > 0);
        main.reset();
        Document = DocumentModel();
        QCOMPARE(pictureCacheBytes(), 0);
    }
};

QTEST_MAIN(TestViewerFileChange)
#include "tst_viewer_filechange.moc"
