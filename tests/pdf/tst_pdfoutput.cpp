// The final file's own syntax: numbers, and the cross-reference table that says where each object
// lies.
#include "pdf/pdfoutput.h"

#include <QtTest>
#include <stdexcept>

using namespace qorlith::pdf;

// Checks the PDF writer's low-level syntax by comparing the bytes it produces with literal
// expectations or by reading them back. Number and string cases are table-driven: each _data slot
// supplies rows to the slot of the same name, which runs once per row. The object tests drive a
// PdfOutput through a sink: numbers are reserved, bodies written, then finish called. One collects
// the output and follows its offsets; the other expects finish to throw.
class TestPdfOutput : public QObject {
    Q_OBJECT
private slots:
    void numbers_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("whole") << 100.0 << QByteArray("[100]");
        QTest::newRow("zero") << 0.0 << QByteArray("[0]");
        QTest::newRow("half") << 0.5 << QByteArray("[0.5]");
        // Two decimals are kept and trailing zeros dropped, so 595.2756 gives 595.28 and 841.998
        // gives 842, not 842.00.
        QTest::newRow("rounded") << 595.2756 << QByteArray("[595.28]");
        QTest::newRow("rounded up to whole") << 841.998 << QByteArray("[842]");
        QTest::newRow("negative") << -3.1 << QByteArray("[-3.1]");
        QTest::newRow("tens kept") << 20.0 << QByteArray("[20]");
    }
    void numbers() {
        QFETCH(double, value);
        QFETCH(QByteArray, text);
        QCOMPARE(realArray({value}), text);
        // Dropping the closing bracket lets the same row check the separator: "[0.5]" becomes
        // "[0.5 1.25]".
        QCOMPARE(realArray({value, 1.25}), text.chopped(1) + " 1.25]");
    }

    // Any text, read back by the rule PDF readers follow: UTF-16BE after its byte order mark.
    void textStrings_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("Latin") << QStringLiteral("Contents");
        QTest::newRow("Cyrillic") << QStringLiteral("Раздел «Ёлка» № 5");
        QTest::newRow("PDF syntax") << QStringLiteral("a) (b \\ <c> /d %e");
        QTest::newRow("beyond the first plane") << QString::fromUtf8("\xF0\x9F\x93\x97 книга");
        QTest::newRow("control characters") << QStringLiteral("\r\n\t") + QChar(0);
    }
    void textStrings() {
        QFETCH(QString, text);
        const QByteArray written = textString(text.toUtf8());
        QVERIFY(written.startsWith("<FEFF") && written.endsWith('>'));
        // Skips the five characters "<FEFF" and drops the closing bracket, leaving only the hex
        // digits.
        const QByteArray bytes = QByteArray::fromHex(written.mid(5).chopped(1));
        // Sizes count UTF-16 units, so a character beyond the first plane is a surrogate pair and
        // takes four bytes.
        QCOMPARE(bytes.size(), 2 * text.size());
        QString read;
        // The uchar casts stop sign extension where char is signed: the low byte AB of « would
        // otherwise turn 00AB into FFAB.
        for (qsizetype k = 0; k + 1 < bytes.size(); k += 2)
            read += QChar(char16_t((uchar(bytes[k]) << 8) | uchar(bytes[k + 1])));
        QCOMPARE(read, text);
    }

    // Objects written in any order, some large enough to pass the gathering: each line of the
    // table is 20 bytes and gives where its object starts; startxref gives where the table does.
    void tableFindsEveryObject_data() {
        QTest::addColumn<QList<int>>("sizes"); // of the objects' bodies, numbered 1, 2, ...
        QTest::newRow("one") << QList<int>{10};
        QTest::newRow("small ones") << QList<int>{3, 700, 1, 44};
        QTest::newRow("beyond the gathering") << QList<int>{5, 300 << 10, 7, 600 << 10, 2};
    }
    void tableFindsEveryObject() {
        QFETCH(QList<int>, sizes);
        QByteArray file;
        const SinkFn sink = [&file](QByteArrayView bytes) {
            file += bytes;
            return true;
        };
        PdfOutput out(sink);
        out.write("%PDF-1.5\n");
        const int first = out.reserve(int(sizes.size()));
        // Reverse order makes file positions run against object numbers, so a table filled in
        // writing order would fail.
        for (qsizetype k = sizes.size() - 1; k >= 0; --k) // the last first
            out.object(first + int(k), QByteArray(sizes[k], 'x'));
        out.finish(first, 0);
        // The leading newline keeps the search from matching inside "startxref"; adding 1 steps
        // past it, and turns a failed search (-1) into 0.
        const qsizetype table = file.lastIndexOf("\nxref\n") + 1;
        QVERIFY(table > 0);
        QVERIFY(file.endsWith("startxref\n" + QByteArray::number(table) + "\n%%EOF\n"));
        const QByteArray head = "xref\n0 " + QByteArray::number(sizes.size() + 1) + "\n";
        QVERIFY(file.mid(table).startsWith(head));
        const qsizetype lines = table + head.size();
        QCOMPARE(file.mid(lines, 20), QByteArray("0000000000 65535 f \n"));
        for (qsizetype k = 0; k < sizes.size(); ++k) {
            const QByteArray line = file.mid(lines + 20 * (k + 1), 20);
            QVERIFY2(line.endsWith(" 00000 n \n"), line.constData());
            const qsizetype at = line.left(10).toLongLong();
            const QByteArray start = QByteArray::number(first + k) + " 0 obj\n";
            QCOMPARE(file.mid(at, start.size()), start);
            // The 8 is the length of "\nendobj\n".
            QCOMPARE(file.mid(at + start.size(), sizes[k] + 8),
                     QByteArray(sizes[k], 'x') + "\nendobj\n");
        }
        QVERIFY(file.mid(lines + 20 * (sizes.size() + 1)).startsWith("trailer\n<< /Size "));
    }

    void objectNumberedButNotWrittenFails() {
        const SinkFn sink = [](QByteArrayView) { return true; };
        PdfOutput out(sink);
        out.object(out.reserve(), "1");
        // The second number never gets a body, which finish must refuse.
        out.reserve();
        QVERIFY_THROWS_EXCEPTION(std::logic_error, out.finish(1, 0));
    }
};

QTEST_GUILESS_MAIN(TestPdfOutput)
#include "tst_pdfoutput.moc"
