// The recovery journal on its own: edit steps and history moves read back and replayed onto the
// base give the same document and the same undo steps, a record cut short is left out, a picture's
// bytes are held once, the base's identity tells a changed document, and only the journals of
// designers that no longer run are found.
#include "core/recoveryjournal.h"
#include "tests/support/journalfile.h"
#include "tests/support/jpegfixtures.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <fcntl.h>
#include <unistd.h>

using namespace qorlith;
using qorlith::test::readJournalFile;

namespace {

// One edit of a scripted session: a step (a change to the document) or a history move.
enum class Op { AddSection, Rename, AddPicture, ReleasePicture, ReaddPicture, Undo, Redo };

// Both where a session starts and what its journal is replayed onto: the two calls have to give
// the same document, or the replayed changes would not fit. Rename and the picture edits use the
// first section, which has to exist.
DocumentModel baseDocument() {
    DocumentModel doc;
    doc.SectionTitles = {"one", "two"};
    doc.SectionItems = {{{ikText, "a", 0}}, {}};
    return doc;
}

// Sends each edit to the undo history and the journal alike, keeping `doc` at the state both
// describe, so that a replay can be compared with it.
struct Session {
    DocumentModel doc = baseDocument();
    EditHistory history;
    RecoveryJournal journal;
    // Steps now applied, the position undo and redo write. AddSection, Rename, Undo leaves 1; a
    // new step makes it 2.
    qsizetype done = 0;
    // One picture for the whole session, so adding it again brings the same bytes, which
    // pictureBytesOnce() relies on.
    Picture picture = Picture::fromJpeg(test::makeNoiseJpeg(64, 64));

    bool step(const DocumentModel& after) {
        const EditFocus focus{int(after.SectionTitles.size()) - 1, 0};
        // Without a change the history takes no step, so the journal must get none either, or
        // positions would count differently in the two. Both calls need `doc` as it was before the
        // edit, so it is replaced only after them.
        if (!history.record(doc, after, {}, focus))
            return true;
        const bool ok = journal.appendStep(doc, after, {}, focus);
        doc = after;
        ++done;
        return ok;
    }
    bool run(Op op) {
        DocumentModel after = doc;
        switch (op) {
        case Op::AddSection:
            after.SectionTitles.append("new " + QByteArray::number(after.SectionTitles.size()));
            after.SectionItems.append(QList<DocumentItem>{{ikHeader, "h", 0}});
            return step(after);
        case Op::Rename:
            after.SectionTitles[0] = "renamed " + after.SectionTitles[0];
            return step(after);
        case Op::AddPicture:
        case Op::ReaddPicture:
            after.Pictures.append(picture);
            after.PictureInUse.append(true);
            // The item names the picture by its index, so the picture has to be appended first;
            // the first one gets 0.
            after.SectionItems[0].append({ikPicture, "p", int(after.Pictures.size() - 1)});
            return step(after);
        case Op::ReleasePicture:
            // Takes the last entry of each list, so the picture's item has to be the last one in
            // the first section.
            after.Pictures.removeLast();
            after.PictureInUse.removeLast();
            after.SectionItems[0].removeLast();
            return step(after);
        case Op::Undo:
            // With nothing to undo, the || stops early: no position is written, `done` stays as it
            // is, and the move counts as a success.
            return !history.undo(doc) || journal.appendPosition(--done);
        case Op::Redo:
            return !history.redo(doc) || journal.appendPosition(++done);
        }
        return false;
    }
};

bool sameDocument(const DocumentModel& a, const DocumentModel& b) {
    if (a.SectionTitles != b.SectionTitles || a.SectionItems != b.SectionItems ||
        a.PictureInUse != b.PictureInUse || a.Pictures.size() != b.Pictures.size())
        return false;
    // The pictures are compared by content, since those replayed come from the file and are not
    // the session's own objects.
    for (qsizetype k = 0; k < a.Pictures.size(); ++k)
        if (a.Pictures[k].isNull() != b.Pictures[k].isNull() ||
            a.Pictures[k].jpegData().view() != b.Pictures[k].jpegData().view())
            return false;
    return true;
}

} // namespace

class TestRecoveryJournal : public QObject {
    Q_OBJECT
    QTemporaryDir state_;

private slots:
    void initTestCase() {
        QVERIFY(state_.isValid());
        // Set before the first journal starts, so that journals go to the temporary folder and not
        // among the user's own.
        qputenv("XDG_STATE_HOME", QFile::encodeName(state_.path()));
    }

    void roundTrip_data() {
        QTest::addColumn<QList<Op>>("ops");
        using enum Op;
        QTest::newRow("nothing") << QList<Op>{};
        QTest::newRow("steps") << QList<Op>{AddSection, Rename, AddSection};
        QTest::newRow("picture") << QList<Op>{AddPicture, Rename};
        QTest::newRow("undo all") << QList<Op>{AddSection, Rename, Undo, Undo};
        QTest::newRow("undo, redo") << QList<Op>{AddSection, Rename, Undo, Undo, Redo};
        QTest::newRow("undo, new step drops redo")
            << QList<Op>{AddSection, Rename, Undo, AddSection};
        QTest::newRow("picture undone, redone")
            << QList<Op>{AddPicture, Undo, Redo, ReleasePicture, ReaddPicture};
    }
    void roundTrip() {
        QFETCH(QList<Op>, ops);
        Session session;
        QVERIFY(session.journal.start(*journalBase(QString(), session.doc)));
        for (Op op : ops)
            QVERIFY(session.run(op));
        const std::optional<JournalContents> read = readJournalFile(session.journal.path());
        QVERIFY(read);
        QVERIFY(!read->torn);
        // A document without a path has the default base.
        QCOMPARE(read->base, JournalBase());
        DocumentModel doc = baseDocument();
        EditHistory history;
        QVERIFY(replayJournal(*read, doc, history));
        QVERIFY(sameDocument(doc, session.doc));
        // Undo takes the same steps back, one by one, down to the base.
        while (session.history.canUndo()) {
            QVERIFY(history.undo(doc));
            session.history.undo(session.doc);
            QVERIFY(sameDocument(doc, session.doc));
        }
        QVERIFY(!history.canUndo());
        QCOMPARE(history.canRedo(), session.history.canRedo());
        // Takes the file away: leftJournalsFound() uses the same folder and counts on finding
        // exactly one.
        session.journal.remove();
    }

    // A record cut short or damaged by a kill ends the reading; the records before it are kept,
    // and a journal taken over goes on after them.
    void tornEnd_data() {
        // Above 0, the bytes taken off the file's end; below 0, the bytes kept past the first
        // record; unused when `flip` is set.
        QTest::addColumn<int>("cut");
        QTest::addColumn<bool>("flip");
        QTest::newRow("last byte missing") << 1 << false;
        QTest::newRow("only a length") << -4 << false;
        QTest::newRow("damaged checksum") << 0 << true;
    }
    void tornEnd() {
        QFETCH(int, cut);
        QFETCH(bool, flip);
        Session session;
        QVERIFY(session.journal.start(*journalBase(QString(), session.doc)));
        QVERIFY(session.run(Op::AddSection));
        // The end of the first record: with a cut of -4 the file is resized to whole + 4, leaving
        // four bytes of the second.
        const qint64 whole = QFileInfo(session.journal.path()).size();
        const DocumentModel first = session.doc;
        QVERIFY(session.run(Op::AddPicture));
        QFile file(session.journal.path());
        QVERIFY(file.open(QIODevice::ReadWrite));
        if (flip) {
            QVERIFY(file.seek(file.size() - 1));
            const char last = file.peek(1).at(0);
            // peek() leaves the position at the last byte, so the write replaces it instead of
            // adding one. The ^ 1 makes the byte differ whatever it was.
            QVERIFY(file.write(QByteArray(1, char(last ^ 1))) == 1);
        } else {
            QVERIFY(file.resize(cut > 0 ? file.size() - cut : whole - cut));
        }
        file.close();
        const int fd = ::open(QFile::encodeName(session.journal.path()).constData(), O_RDWR);
        std::optional<JournalContents> read = readJournal(fd);
        QVERIFY(read);
        QVERIFY(read->torn);
        QCOMPARE(read->records.size(), std::size_t(1));
        DocumentModel doc = baseDocument();
        EditHistory history;
        QVERIFY(replayJournal(*read, doc, history));
        QVERIFY(sameDocument(doc, first));
        RecoveryJournal adopted;
        QVERIFY(adopted.adopt(session.journal.path(), fd, *read));
        // Had the torn rest stayed in front of this record, reading would stop there; two whole
        // records show that it follows the first directly.
        QVERIFY(adopted.appendPosition(0));
        read = readJournalFile(session.journal.path());
        QVERIFY(read && !read->torn);
        QCOMPARE(read->records.size(), std::size_t(2));
        adopted.remove();
    }

    // A picture added, released and added again is written once.
    void pictureBytesOnce() {
        Session session;
        QVERIFY(session.journal.start(*journalBase(QString(), session.doc)));
        for (Op op : {Op::AddPicture, Op::ReleasePicture, Op::ReaddPicture, Op::Undo, Op::Redo})
            QVERIFY(session.run(op));
        const qint64 bytes = qint64(session.picture.jpegData().size());
        // Makes the limit below tell: a second copy of more than 1000 bytes would pass bytes +
        // 1000.
        QVERIFY(bytes > 1000);
        const qint64 size = QFileInfo(session.journal.path()).size();
        QVERIFY2(size < bytes + 1000, qPrintable(QString::number(size)));
        session.journal.remove();
    }

    void identity_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("same");
        QTest::newRow("untouched") << "" << true;
        QTest::newRow("rewritten, same size") << "rewrite" << false;
        QTest::newRow("grown") << "grow" << false;
        QTest::newRow("sections differ") << "sections" << false;
        QTest::newRow("vanished") << "remove" << false;
    }
    void identity() {
        QFETCH(QString, change);
        QFETCH(bool, same);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("doc.qorlix"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("0123456789") == 10);
        file.close();
        DocumentModel doc = baseDocument();
        const std::optional<JournalBase> before = journalBase(path, doc);
        QVERIFY(before);
        QCOMPARE(before->path, path);
        // A rewrite of the same length leaves the size alone; the wait puts its file time clear of
        // the first write's.
        QTest::qWait(20);
        if (change == QLatin1String("rewrite") || change == QLatin1String("grow")) {
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(change == QLatin1String("grow") ? "01234567890" : "9876543210");
            file.close();
        } else if (change == QLatin1String("sections")) {
            doc.SectionTitles[1] = "other";
        } else if (change == QLatin1String("remove")) {
            QVERIFY(QFile::remove(path));
        }
        const std::optional<JournalBase> now = journalBase(path, doc);
        // A vanished file may give no base at all; that too counts as not the same.
        QCOMPARE(now && *now == *before, same);
    }

    // Only the journals no running designer holds are found; each then held by the finder.
    void leftJournalsFound() {
        RecoveryJournal held;
        RecoveryJournal left;
        // Held until remove() at the end, and by this very process, so the search has to pass over
        // a journal its own process holds.
        QVERIFY(held.start(JournalBase()));
        QVERIFY(left.start(JournalBase()));
        const QString leftPath = left.path();
        // Lets go of the journal but leaves its file, as a designer that ended without removing it
        // would.
        left.close();
        std::vector<LeftJournal> found = leftJournals();
        QCOMPARE(found.size(), std::size_t(1));
        QCOMPARE(found[0].path, leftPath);
        QVERIFY(leftJournals().empty());
        // Moved while the finder still holds it, so that letting go of it does not put it back
        // among the left journals.
        QVERIFY(moveToFailed(found[0].path));
        ::close(found[0].fd);
        QVERIFY(QFile::exists(recoveryFolder() + QStringLiteral("/failed/") +
                              QFileInfo(leftPath).fileName()));
        QVERIFY(leftJournals().empty());
        held.remove();
        QVERIFY(leftJournals().empty());
    }
};

QTEST_GUILESS_MAIN(TestRecoveryJournal)
#include "tst_recoveryjournal.moc"
