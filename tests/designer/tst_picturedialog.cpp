// The picture dialog with pictures as people have them: files of other formats stored as JPEG,
// the label saying what will be stored, the refusals of files it cannot load, and the two turn
// buttons. Every file dialog and message box is answered by a ScriptedInteraction.
#include "designer/dialogs/frmPictureUnit.h"
#include "import/pictureimport.h"
#include "tests/support/decodedgrab.h"
#include "tests/support/jpegfixtures.h"
#include "tests/support/scriptedinteraction.h"
#include "tests/support/testfiles.h"
#include "ui/app.h"
#include "ui/doctext.h"
#include "ui/fittedpicture.h"

#include <QBuffer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

using namespace qorlith;
using namespace qorlith::test;

namespace {

QByteArray written(const QImage& image, const char* format) {
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return out;
}

QImage filled(int w, int h, QColor colour) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

QByteArray pngOf(int w, int h, QColor colour) {
    return written(filled(w, h, colour), "PNG");
}

quint32 crc32(QByteArrayView bytes) {
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= uchar(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// PNG data whose header claims `size`, its checksum made right.
QByteArray pngClaiming(QByteArray png, QSize size) {
    const auto put = [&png](int at, quint32 v) {
        for (int k = 0; k < 4; ++k)
            png[at + k] = char((v >> (24 - 8 * k)) & 0xFF);
    };
    put(16, quint32(size.width()));
    put(20, quint32(size.height()));
    put(29, crc32(QByteArrayView(png).sliced(12, 17)));
    return png;
}

bool converts() {
    return importPicture(pngOf(4, 4, Qt::red)).ok();
}
bool turns() {
    return !jpegWithOrientation(makeJpeg(8, 8), 6).isEmpty();
}

// The colour in the middle of the top left quarter of where the picture is shown.
QColor topLeftShown(FittedPicture* image) {
    const QImage shown = grabDecoded(image);
    const QRect area = image->pictureRect();
    return shown.pixelColor(area.left() + area.width() / 4, area.top() + area.height() / 4);
}

bool near(QColor a, QColor b) {
    return qAbs(a.red() - b.red()) < 40 && qAbs(a.green() - b.green()) < 40 &&
           qAbs(a.blue() - b.blue()) < 40;
}

} // namespace

class TestPictureFormats : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    std::unique_ptr<ScriptedInteraction> ui;

    QString file(const QString& name, const QByteArray& bytes) {
        const QString p = dir.filePath(name);
        writeAll(p, bytes);
        return p;
    }
    void loadVia(TfrmPicture& d, const QString& chosen, bool refused = false) {
        ui->answerOpenFile(chosen);
        if (refused)
            ui->answerMessage(MsgAnswer::Ok);
        QTest::mouseClick(d.cmdLoadPicture, Qt::LeftButton);
    }

private slots:
    void init() { ui = std::make_unique<ScriptedInteraction>(); }
    void cleanup() {
        const QStringList errors = ui->errors;
        const int pending = ui->pendingAnswers();
        ui.reset();
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QStringLiteral("; "))));
        QCOMPARE(pending, 0);
        for (QWidget* w : QApplication::topLevelWidgets())
            QVERIFY2(!w->isVisible(), w->metaObject()->className());
    }

    // The turn buttons: named by their tooltips for the eye and the screen reader, drawn icons,
    // usable once there is a picture, and then in the Tab order after "Загрузить".
    void turnButtons() {
        TfrmPicture d;
        const QList<std::pair<QPushButton*, QString>> buttons{
            {d.cmdTurnLeft, QStringLiteral("Повернуть влево")},
            {d.cmdTurnRight, QStringLiteral("Повернуть вправо")}};
        for (const auto& [button, text] : buttons) {
            QCOMPARE(button->toolTip(), text);
            QCOMPARE(button->accessibleName(), text);
            QVERIFY(button->text().isEmpty());
            QVERIFY(!button->icon().isNull());
            QVERIFY(!button->isEnabled());
        }
        d.show();
        loadVia(d, file(QStringLiteral("a.jpg"), makeJpeg(40, 20)));
        QVERIFY(d.cmdTurnLeft->isEnabled() && d.cmdTurnRight->isEnabled());
        d.Edit1->setFocus();
        QList<QWidget*> chain{d.focusWidget()};
        for (int k = 0; k < 5; ++k) {
            QTest::keyClick(chain.back(), Qt::Key_Tab);
            chain << d.focusWidget();
        }
        QCOMPARE(chain, (QList<QWidget*>{d.Edit1, d.cmdLoadPicture, d.cmdTurnLeft, d.cmdTurnRight,
                                         d.OKBtn, d.CancelBtn}));
        d.hide();
    }

    // A turn changes the stored JPEG's orientation tag alone; the dialog shows it turned, says
    // so, and gives the turned picture back on OK.
    void turn_data() {
        QTest::addColumn<int>("from");       // the picture's orientation tag
        QTest::addColumn<QString>("clicks"); // L, R
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("topLeft"); // which of kUprightCorners is shown top left
        QTest::addColumn<QString>("label");
        QTest::newRow("right") << 1 << "R" << 6 << 2 << "JPEG 48 × 64, 0,0 МБ";
        QTest::newRow("left") << 1 << "L" << 8 << 1 << "JPEG 48 × 64, 0,0 МБ";
        QTest::newRow("half round") << 1 << "RR" << 3 << 3 << "JPEG 64 × 48, 0,0 МБ";
        QTest::newRow("there and back") << 1 << "RL" << 1 << 0 << "JPEG 64 × 48, 0,0 МБ";
        QTest::newRow("a camera's tag set upright") << 6 << "L" << 1 << 1 << "JPEG 48 × 64, 0,0 МБ";
    }
    void turn() {
        QFETCH(int, from);
        QFETCH(QString, clicks);
        QFETCH(int, to);
        QFETCH(int, topLeft);
        QFETCH(QString, label);
        if (!turns())
            QSKIP("the orientation tag is not written yet");
        const QByteArray original = makeOrientedJpeg(from);
        TfrmPicture d;
        d.setCaption("p");
        d.setPicture(Picture::fromJpeg(original));
        d.setPictureLoaded(true);
        d.show();
        for (const QChar c : clicks)
            QTest::mouseClick(c == u'L' ? d.cmdTurnLeft : d.cmdTurnRight, Qt::LeftButton);
        const QByteArray turned = d.picture().jpegData().view().toByteArray();
        QCOMPARE(d.picture().orientation(), to);
        QCOMPARE(afterAppSegments(turned), afterAppSegments(original));
        QCOMPARE(d.Label2->text(), label);
        // The corner that started at `topLeft`'s place upright: the shown picture turned.
        const QColor shown = topLeftShown(d.Image1);
        QVERIFY2(near(shown, kUprightCorners[topLeft]), qPrintable(shown.name()));
        ui->answerDialog([&](QDialog&) {
            QTest::mouseClick(d.OKBtn, Qt::LeftButton);
            return d.result();
        });
        QCOMPARE(interaction().execDialog(d), 1);
        QCOMPARE(d.picture().jpegData().view(), QByteArrayView(turned));
    }

    // The label says what will be stored: a JPEG as it is, another format as converted.
    void label_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("converted");
        QTest::newRow("JPEG") << "sea.jpg" << makeJpeg(120, 80) << "JPEG 120 × 80, 0,0 МБ" << false;
        QTest::newRow("PNG") << "shot.png" << pngOf(40, 20, Qt::green)
                             << "PNG 40 × 20 → JPEG, 0,0 МБ" << true;
        QTest::newRow("BMP named .jpg") << "odd.jpg" << written(filled(30, 10, Qt::blue), "BMP")
                                        << "BMP 30 × 10 → JPEG, 0,0 МБ" << true;
        QTest::newRow("more than a megabyte")
            << "big.jpg" << makeNoiseJpeg(900, 700) << "JPEG 900 × 700, %1 МБ" << false;
    }
    void label() {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, label);
        QFETCH(bool, converted);
        if (converted && !converts())
            QSKIP("the picture import does not convert other formats yet");
        if (label.contains(QLatin1String("%1"))) { // МБ of 1,048,576 bytes, one decimal
            QVERIFY(content.size() > (1 << 20));
            label = label.arg(
                QString::number(content.size() / double(1 << 20), 'f', 1).replace(u'.', u','));
        }
        TfrmPicture d;
        d.show();
        loadVia(d, file(name, content));
        QVERIFY(d.pictureLoaded());
        QCOMPARE(d.Label2->text(), label);
        QCOMPARE(d.caption(), uiToDoc(name));
        JpegFacts facts;
        QVERIFY(readJpegFacts(d.picture().jpegData().view(), facts)); // JPEG data only
        if (!converted)
            QCOMPARE(d.picture().jpegData().view(), QByteArrayView(content));
        // An existing picture put in by the caller is described as the JPEG it is.
        TfrmPicture existing;
        existing.setPicture(d.picture());
        QCOMPARE(existing.Label2->text().section(u',', 0, 0),
                 QStringLiteral("JPEG %1 × %2").arg(facts.width).arg(facts.height));
        d.hide();
    }

    // A file the dialog cannot load is refused in a box naming it and why; the picture shown
    // before, its label and whether one is loaded stay; an empty caption takes the file's name.
    void refused_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("converted"); // the reason needs the import's conversion
        const QByteArray png = pngOf(40, 20, Qt::red);
        QTest::newRow("text") << "notes.png" << QByteArray("plain text")
                              << "файл не является рисунком" << false;
        QTest::newRow("cut short PNG")
            << "cut.png" << png.left(png.size() / 2) << "файл обрезан" << true;
        QTest::newRow("PNG claiming a huge size")
            << "huge.png" << pngClaiming(png, QSize(100000, 100000)) << "рисунок слишком велик"
            << true;
        QTest::newRow("JPEG beyond the decoding budget")
            << "costly.jpg"
            << withFrame(makeProgressiveJpeg(16, 16, 499), 0xC2, 8, QSize(11000, 11000))
            << "рисунок слишком велик" << false;
    }
    void refused() {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        QFETCH(bool, converted);
        if (converted && !converts())
            QSKIP("the picture import does not convert other formats yet");
        for (const bool before : {false, true}) {
            TfrmPicture d;
            d.show();
            QString label;
            if (before) {
                loadVia(d, file(QStringLiteral("good.jpg"), makeJpeg(12, 10)));
                d.Edit1->setText(QStringLiteral("Закат"));
                label = d.Label2->text();
            }
            const QByteArray shown = d.picture().jpegData().view().toByteArray();
            loadVia(d, file(name, content), true);
            const Recorded box = ui->callsOf(Recorded::Message).constLast();
            QCOMPARE(box.message.text,
                     QStringLiteral("Не удалось загрузить рисунок «%1»: %2.").arg(name, reason));
            QCOMPARE(box.message.caption, QStringLiteral("Ошибка"));
            QCOMPARE(box.message.icon, MsgIcon::Information);
            QCOMPARE(box.message.buttons, MsgButtons::Ok);
            QCOMPARE(d.pictureLoaded(), before);
            QCOMPARE(d.picture().jpegData().view(), QByteArrayView(shown));
            QCOMPARE(d.Label2->text(), label);
            QCOMPARE(d.Edit1->text(), before ? QStringLiteral("Закат") : name);
            QCOMPARE(d.cmdTurnLeft->isEnabled(), before);
            d.hide();
        }
    }
};

int main(int argc, char** argv) {
    qorlith::Application app(argc, argv, QStringLiteral("Qorlith Studio"));
    TestPictureFormats test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_picturedialog.moc"
