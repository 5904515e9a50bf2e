// The mark of a document open in a designer on its own: its text read back, what is no mark, and
// a mark that is removed only by the designer whose mark it still is.
#include "core/authorlock.h"
#include "core/fileio/processlock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <fcntl.h>
#include <unistd.h>

using namespace qorlith;

// Qt Test runs path_data and text_data before path and text, which then run once for each row and
// fetch its columns by name.
class TestAuthorLock : public QObject {
    Q_OBJECT

private slots:
    void path_data() {
        QTest::addColumn<QString>("document");
        QTest::addColumn<QString>("mark");
        QTest::newRow("absolute") << "/a/b/doc.qorlix"
                                  << "/a/b/.doc.qorlix.qorlith-lock";
        // The dot is added even to a name that starts with one, so "doc.qorlix" and ".doc.qorlix"
        // in one folder get different marks.
        QTest::newRow("hidden already") << "/a/.doc.qorlix"
                                        << "/a/..doc.qorlix.qorlith-lock";
        QTest::newRow("Cyrillic") << "/a/Отчёт.qorlix"
                                  << "/a/.Отчёт.qorlix.qorlith-lock";
    }
    void path() {
        QFETCH(QString, document);
        QFETCH(QString, mark);
        QCOMPARE(authorLockPath(document), mark);
    }

    void text_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("isMark");
        // text() compares each accepted row with these values, so a change here needs the same
        // change there.
        const QByteArray whole = "user=анна\nhost=h\npid=12\ntime=2026-03-05T09:07:00Z\n";
        QTest::newRow("whole") << whole << true;
        // A key the parser does not know must not spoil an otherwise whole mark.
        QTest::newRow("unknown key kept out") << whole + "colour=red\n" << true;
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("no host") << QByteArray("user=a\npid=1\ntime=2026-03-05T09:07:00Z\n")
                                 << false;
        // A key that is present but has no value is refused, just as a missing one is.
        QTest::newRow("empty user")
            << QByteArray("user=\nhost=h\npid=1\ntime=2026-03-05T09:07:00Z\n") << false;
        QTest::newRow("pid not a number")
            << QByteArray("user=a\nhost=h\npid=x\ntime=2026-03-05T09:07:00Z\n") << false;
        QTest::newRow("time not a time")
            << QByteArray("user=a\nhost=h\npid=1\ntime=today\n") << false;
    }
    void text() {
        QFETCH(QByteArray, text);
        QFETCH(bool, isMark);
        const std::optional<AuthorLockOwner> owner = parseAuthorLock(text);
        QCOMPARE(bool(owner), isMark);
        // Rows that are no mark end here, since there is no owner to look into.
        if (!owner)
            return;
        QCOMPARE(owner->user, QStringLiteral("анна"));
        QCOMPARE(owner->pid, qint64(12));
        QCOMPARE(owner->time, QDateTime(QDate(2026, 3, 5), QTime(9, 7), Qt::UTC));
        // Writing the owner out and parsing it again must give the same moment, which ties
        // authorLockText and parseAuthorLock to one time format.
        QCOMPARE(parseAuthorLock(authorLockText(*owner))->time, owner->time);
    }

    // A document reached through a symbolic link is marked beside the file it leads to.
    void linkedDocument() {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("real")));
        const QString real = dir.filePath(QStringLiteral("real/doc.qorlix"));
        QFile file(real);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QVERIFY(QFile::link(real, dir.filePath(QStringLiteral("link.qorlix"))));
        // The mark takes both folder and name from the target, so nothing of "link.qorlix"
        // remains. The expected folder is made canonical because the temporary path may itself run
        // through a link.
        QCOMPARE(authorLockPath(dir.filePath(QStringLiteral("link.qorlix"))),
                 QFileInfo(dir.filePath(QStringLiteral("real"))).canonicalFilePath() +
                     QStringLiteral("/.doc.qorlix.qorlith-lock"));
    }

    // A designer whose mark another one replaced leaves that one's mark where it is.
    void releaseKeepsAReplacedMark() {
        QTemporaryDir dir;
        const QString document = dir.filePath(QStringLiteral("d.qorlix"));
        // Two lock objects in one process stand for two designers, so ownership has to be told by
        // the lock and not by the process.
        AuthorLock first;
        AuthorLock second;
        QVERIFY(first.acquire(document));
        QVERIFY(otherAuthor(document, second));
        // The same mark is another author's to second but first's own to first.
        QVERIFY(!otherAuthor(document, first));
        // Acquiring takes the mark over although first has not released it.
        QVERIFY(second.acquire(document));
        QVERIFY(!first.holds(document));
        // A release that removed the file by its path alone would delete second's mark, and the
        // next two checks would fail.
        first.release();
        QVERIFY(QFile::exists(authorLockPath(document)));
        QVERIFY(second.holds(document));
        // The lock that still owns the mark does remove it, which shows that the file stayed above
        // because of its owner.
        second.release();
        QVERIFY(!QFile::exists(authorLockPath(document)));
    }
};

// The guiless main makes a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(TestAuthorLock)
#include "tst_authorlock.moc"
