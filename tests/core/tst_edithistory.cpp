// The undo history's document changes: the spans a change keeps take one state to the other and
// back exactly, and stay as small as the edit.
#include "core/editHistory.h"
#include "tests/support/jpegfixtures.h"

#include <QtTest>

using namespace qorlith;

namespace {

// One section per letter, with the letter both as title and as the section's only text item, so
// titles and items change in step. "ab" gives titles a and b, each over one item of the same
// letter.
DocumentModel titled(const QString& letters) {
    DocumentModel doc;
    for (QChar c : letters) {
        doc.SectionTitles.append(QByteArray(1, char(c.toLatin1())));
        doc.SectionItems.append({{ikText, QByteArray(1, char(c.toLatin1())), 0}});
    }
    return doc;
}

// Reads the titles back into the string titled() took. The items are not looked at, so roundTrip()
// compares them separately.
QString letters(const DocumentModel& doc) {
    QString out;
    for (const DocText& t : doc.SectionTitles)
        out += QString::fromLatin1(t);
    return out;
}

} // namespace

class TestEditHistory : public QObject {
    Q_OBJECT
private slots:
    void roundTrip_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("span"); // entries removed plus entries inserted
        QTest::newRow("unchanged") << "abcd"
                                   << "abcd" << 0;
        // The shared "a" and "d" stay out of the change: two entries removed ("bc") plus two
        // inserted ("cb") make 4.
        QTest::newRow("exchange in the middle") << "abcd"
                                                << "acbd" << 4;
        QTest::newRow("first removed") << "abcd"
                                       << "bcd" << 1;
        QTest::newRow("last removed") << "abcd"
                                      << "abc" << 1;
        QTest::newRow("appended to none") << ""
                                          << "a" << 1;
        QTest::newRow("all removed") << "abc"
                                     << "" << 3;
        QTest::newRow("one of two equal removed") << "aa"
                                                  << "a" << 1;
        // The shared start "aa" and the shared end "b" leave one "a" inserted. Matched
        // independently, start and end would claim 2 + 3 of the 3 old entries, so they must not
        // overlap.
        QTest::newRow("equal entries around an insert") << "aab"
                                                        << "aaab" << 1;
        QTest::newRow("renamed") << "abc"
                                 << "aXc" << 2;
    }
    void roundTrip() {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(int, span);
        const DocumentModel from = titled(before);
        const DocumentModel to = titled(after);
        const DocumentChange change = diffDocuments(from, to);
        QCOMPARE(int(change.titles.removed.size() + change.titles.inserted.size()), span);
        QCOMPARE(change.isEmpty(), span == 0);
        // The change is applied and then reverted on one copy, so reverting starts from what
        // applying left; `from` stays whole for the last comparison.
        DocumentModel doc = from;
        applyChange(doc, change);
        QCOMPARE(letters(doc), after);
        QCOMPARE(doc.SectionItems, to.SectionItems);
        revertChange(doc, change);
        QCOMPARE(letters(doc), before);
        QCOMPARE(doc.SectionItems, from.SectionItems);
    }

    // A picture counts as unchanged only when it is the very same bytes: equal bytes read again
    // are a change, and a released slot differs from a filled one.
    void pictures() {
        const QByteArray jpeg = qorlith::test::makeJpeg(4, 4);
        DocumentModel from;
        from.Pictures = {Picture::fromJpeg(jpeg), Picture()};
        from.PictureInUse = {true, false};
        DocumentModel same = from;
        QVERIFY(diffDocuments(from, same).isEmpty());
        DocumentModel reread = from;
        // Only the first slot gets a new picture; the null one after it stays equal, hence one
        // entry inserted.
        reread.Pictures[0] = Picture::fromJpeg(QByteArray(jpeg));
        QCOMPARE(diffDocuments(from, reread).pictures.inserted.size(), 1);
        DocumentModel released = from;
        released.Pictures[0] = Picture();
        released.PictureInUse[0] = false;
        const DocumentChange change = diffDocuments(from, released);
        revertChange(released, change);
        // The change has kept the old picture itself: reverting gives the slot the same shared
        // bytes, not an equal copy.
        QVERIFY(released.Pictures[0].jpegData().sharesWith(from.Pictures[0].jpegData()));
        QCOMPARE(released.PictureInUse, from.PictureInUse);
    }

    // Steps, focus and the clean state.
    void history() {
        EditHistory h;
        DocumentModel doc = titled("ab");
        QVERIFY(h.isClean());
        QVERIFY(!h.record(doc, doc, {0, 0}, {0, 0})); // no change, no step
        DocumentModel before = doc;
        doc.SectionTitles.swapItemsAt(0, 1);
        // The focus before the step comes first and the one after it second; undo below hands back
        // the first.
        QVERIFY(h.record(before, doc, {0, -1}, {1, -1}));
        // The clean state now lies one step into the history, at "ba".
        h.markClean();
        before = doc;
        doc.SectionTitles.removeLast();
        QVERIFY(h.record(before, doc, {1, 0}, {-1, -1}));
        QVERIFY(!h.isClean());
        QCOMPARE(h.undo(doc)->section, 1);
        QCOMPARE(letters(doc), QStringLiteral("ba"));
        QVERIFY(h.isClean());
        QCOMPARE(h.undo(doc)->section, 0);
        QCOMPARE(letters(doc), QStringLiteral("ab"));
        QVERIFY(!h.undo(doc));
        // A new change drops both steps that could have been redone, and the clean state with
        // them.
        before = doc;
        doc.SectionTitles.append("c");
        QVERIFY(h.record(before, doc, {}, {}));
        QVERIFY(!h.canRedo());
        QCOMPARE(h.count(), 1);
        h.undo(doc);
        // The letters are "ab" again with no step applied, but the clean state lay at "ba",
        // reachable only through a dropped step.
        QVERIFY(!h.isClean());
        h.clear();
        QVERIFY(h.isClean());
        QVERIFY(!h.canUndo());
    }
};

QTEST_GUILESS_MAIN(TestEditHistory)
#include "tst_edithistory.moc"
