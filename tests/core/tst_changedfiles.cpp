// Files that another program writes while ours reads them: cut short, grown, or rewritten to other
// content of the same length between the reader's taking of their identity and its reading. The
// reader takes none of their bytes: the document load fails and leaves the model as it was, and
// the picture dialog's load of a JPEG file raises its error.
#include "core/bytes.h"
#include "core/coreUnit.h"
#include "tests/support/changewhileread.h"
#include "tests/support/documentbytes.h"
#include "tests/support/jpegfixtures.h"
#include "tests/support/testfiles.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace qorlith;
using namespace qorlith::test;

namespace {

const QString kChanged = QStringLiteral("Файл изменился во время чтения");

// Bytes in which every position differs from its neighbours, so that misplaced bytes show.
QByteArray pattern(qsizetype size, int seed) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 251 + seed) & 0xFF);
    return bytes;
}

// The ways a file changes, each as content replacing `old`.
void addChangeRows(const QByteArray& old, const QByteArray& sameLength, const char* what) {
    QTest::addRow("%s cut short", what) << old << old.left(old.size() / 2);
    QTest::addRow("%s emptied", what) << old << QByteArray();
    QTest::addRow("%s grown", what) << old << old + QByteArray(4096, 'x');
    QTest::addRow("%s rewritten, same length", what) << old << sameLength;
}

bool writeOld(const QString& path, const QByteArray& bytes) {
    return writeAll(path, bytes) && backdate(QFile::encodeName(path).constData());
}

} // namespace

class TestChangedFiles : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(dir_.isValid()); }

    // Small files are read in one go, large ones in two halves at once.
    void wholeFileRead_data() {
        QTest::addColumn<QByteArray>("oldContent");
        QTest::addColumn<QByteArray>("newContent");
        addChangeRows(pattern(5000, 0), pattern(5000, 1), "small file");
        const qsizetype large = (qsizetype(32) << 20) + 4097;
        addChangeRows(pattern(large, 0), pattern(large, 1), "file read in halves");
    }
    void wholeFileRead() {
        QFETCH(QByteArray, oldContent);
        QFETCH(QByteArray, newContent);
        const QString file = dir_.filePath(QStringLiteral("whole.bin"));
        QVERIFY(writeOld(file, oldContent));
        QString why;
        {
            const ChangeWhileRead change(newContent.toStdString());
            QVERIFY(!readWholeFile(file, &why));
            QVERIFY(change.changed());
        }
        QCOMPARE(why, kChanged);
        // Read again once it stays as it is: its new content, whole.
        const auto again = readWholeFile(file, &why);
        QVERIFY2(again, qPrintable(why));
        QVERIFY(QByteArrayView(again->data(), qsizetype(again->size())) == newContent);
    }

    void documentLoad_data() {
        QTest::addColumn<QByteArray>("oldContent");
        QTest::addColumn<QByteArray>("newContent");
        const DocumentItem header{ikHeader, "H", 0};
        addChangeRows(documentFile({"Old"}, {{header}}, {}), documentFile({"New"}, {{header}}, {}),
                      "document");
    }
    void documentLoad() {
        QFETCH(QByteArray, oldContent);
        QFETCH(QByteArray, newContent);
        Document = DocumentModel();
        SectionTitles = {"Loaded before"};
        SectionItems = {{}};
        const QString file = dir_.filePath(QStringLiteral("changing.qorlix"));
        QVERIFY(writeOld(file, oldContent));
        {
            const ChangeWhileRead change(newContent.toStdString());
            QVERIFY(!LoadDocument(file));
            QVERIFY(change.changed());
        }
        QCOMPARE(SectionTitles, QList<DocText>{"Loaded before"});
        Document = DocumentModel();
    }

    void pictureFile() {
        const QString file = dir_.filePath(QStringLiteral("changing.jpg"));
        const QByteArray jpeg = makeJpeg(40, 30);
        QVERIFY(writeOld(file, jpeg));
        const ChangeWhileRead change(jpeg.left(jpeg.size() / 2).toStdString());
        try {
            Picture::fromFile(file);
            QFAIL("a picture file cut short while it was read was taken");
        } catch (const CoreError& e) {
            QCOMPARE(e.message(),
                     QStringLiteral("Не удаётся открыть файл \"%1\". %2").arg(file, kChanged));
        }
        QVERIFY(change.changed());
    }

private:
    QTemporaryDir dir_;
};

QTEST_GUILESS_MAIN(TestChangedFiles)
#include "tst_changedfiles.moc"
