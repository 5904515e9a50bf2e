// Measures spelling in the designer's text dialog against the same work without it, in one run
// (offscreen, the dialog shown):
//   a keystroke, with its repaint, in a paragraph of 200 words and in one of 10,000 words, checking
//     on                                        vs the same keystroke with checking off, + 2 ms;
//   the context menu on a misspelt word, built and shown
//                                               vs enchant's own suggestions for that word + 20 ms.
// Usage: qorlith_bench_spelling
#include "bench/benchdoc.h"
#include "designer/dialogs/frmTextDialogUnit.h"
#include "designer/dialogs/spellmarks.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMenu>
#include <QTemporaryDir>
#include <enchant.h>

#include <cstdio>
#include <memory>

using namespace bench;
using namespace qorlith;

namespace {

constexpr int kRounds = 7;
// Two full passes through the 20-character string in typeKeys, so a round ends on its final space
// and the next starts a new word.
constexpr int kKeys = 40;

// A paragraph of `words` words, one in fifty misspelt.
QString paragraph(int words) {
    static const QStringList right{
        u"новый"_qs, u"раздел"_qs, u"текст"_qs,   u"рисунок"_qs, u"документ"_qs, u"и"_qs,
        u"для"_qs,   u"автор"_qs,  u"пишет"_qs,   u"слово"_qs,   u"каждый"_qs,   u"день"_qs,
        u"город"_qs, u"дом"_qs,    u"история"_qs, u"время"_qs,   u"работа"_qs,   u"вопрос"_qs};
    static const QStringList wrong{u"превет"_qs, u"раздил"_qs, u"докумнет"_qs, u"истоиря"_qs};
    QStringList out;
    unsigned seed = 12345;
    for (int i = 0; i < words; ++i) {
        seed = seed * 1103515245u + 12345u;
        // The low bits of such a generator repeat after a short cycle, so they are shifted out
        // before the pick. Unsigned overflow in the step above simply wraps.
        const unsigned pick = (seed >> 8) % 1000;
        // The 50th, 100th, 150th word and so on is a wrong one: 200 words hold 4 and 10,000 hold
        // 200. The check on the marks in keystrokes counts on this spacing.
        out.append(i % 50 == 49 ? wrong[pick % wrong.size()] : right[pick % right.size()]);
    }
    return out.join(QLatin1Char(' '));
}

struct Area {
    std::unique_ptr<TfrmTextDialog> dialog = std::make_unique<TfrmTextDialog>();
    PlainTextArea& area() { return *dialog->RichEdit; }
};

std::unique_ptr<Area> openArea(const QString& text, bool checking) {
    auto a = std::make_unique<Area>();
    // Set before the text arrives, so that the area takes it in already in the state to be
    // measured.
    a->area().spellMarks().setEnabled(checking);
    a->area().setPlainText(text);
    a->dialog->show();
    QTextCursor c = a->area().textCursor();
    c.setPosition(int(text.size() / 2));
    a->area().setTextCursor(c);
    // Handles the show and the first paint now; otherwise their cost would fall into the first
    // timed round.
    QApplication::processEvents();
    return a;
}

// Types `kKeys` characters in the middle of the text, each followed by its repaint.
bool typeKeys(Area& a) {
    static const QString typed = u"новый превет раздел "_qs;
    for (int k = 0; k < kKeys; ++k) {
        const QString c(typed[k % typed.size()]);
        // The character travels in the event's text, so no key code has to be found for a Cyrillic
        // letter. sendEvent delivers at once, and processEvents below then runs the repaint that
        // the edit has queued.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, c);
        QApplication::sendEvent(&a.area(), &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, c);
        QApplication::sendEvent(&a.area(), &release);
        QApplication::processEvents();
    }
    return true;
}

bool keystrokes(int words) {
    const QString text = paragraph(words);
    const std::unique_ptr<Area> off = openArea(text, false);
    const std::unique_ptr<Area> on = openArea(text, true);
    // At least as many words must be marked as were planted, 4 in 200, or the run fails: with
    // fewer marks the timing would not show the cost of checking.
    if (on->area().spellMarks().ranges().size() < words / 50)
        return false;
    // Each round types the same 40 characters into both areas, so the two texts grow in step and
    // stay comparable.
    const BestTimes t = bestOfAlternating(
        kRounds, [&] { return typeKeys(*off); }, [&] { return typeKeys(*on); });
    if (!t.ok)
        return false;
    const double offMs = t.plain * 1000 / kKeys;
    const double onMs = t.measured * 1000 / kKeys;
    // With 3 ms off and 4 ms on, the ratio is 4 / 5 = 0.80 and the target is met. A missed target
    // is only printed; the function still returns true.
    std::printf("keystroke, %5d words, checking on  %7.3f ms   off + 2 ms %7.3f ms   ratio %5.2f   "
                "target <= 1.00  %s   (off %.3f ms, %d words marked)\n",
                words, onMs, offMs + 2, onMs / (offMs + 2), onMs <= offMs + 2 ? "met" : "MISSED",
                offMs, int(on->area().spellMarks().ranges().size()));
    return true;
}

// Enchant's own suggestions for `word`, through a broker of its own.
double enchantSuggestionTime(const QString& word) {
    EnchantBroker* broker = enchant_broker_init();
    enchant_broker_set_ordering(broker, "ru_RU", "hunspell");
    EnchantDict* dict = enchant_broker_request_dict(broker, "ru_RU");
    double best = 1e9;
    const QByteArray utf8 = word.toUtf8();
    for (int round = 0; dict && round < kRounds; ++round) {
        QElapsedTimer t;
        t.start();
        size_t count = 0;
        char** list = enchant_dict_suggest(dict, utf8.constData(), utf8.size(), &count);
        best = std::min(best, seconds(t));
        // The list has to be given back through the dictionary that made it; this comes after the
        // time is taken.
        enchant_dict_free_string_list(dict, list);
    }
    if (dict)
        enchant_broker_free_dict(broker, dict);
    enchant_broker_free(broker);
    return best;
}

bool contextMenu() {
    const QString text = paragraph(200);
    const std::unique_ptr<Area> a = openArea(text, true);
    const QList<spell::WordRange> marks = a->area().spellMarks().ranges();
    if (marks.isEmpty())
        return false;
    // One past the start puts the position inside the word rather than on its boundary.
    const int at = int(marks.front().start + 1);
    const QString word = text.mid(marks.front().start, marks.front().length);
    const double plain = enchantSuggestionTime(word);
    double best = 1e9;
    for (int round = 0; round < kRounds; ++round) {
        QElapsedTimer t;
        t.start();
        std::unique_ptr<QMenu> menu(a->area().createContextMenuAt(at, QPoint(10, 10)));
        // popup returns at once where exec would wait for a choice; processEvents then lets the
        // menu paint within the measured time. Closing and deleting the menu fall outside it.
        menu->popup(a->area().viewport()->mapToGlobal(QPoint(10, 10)));
        QApplication::processEvents();
        best = std::min(best, seconds(t));
        menu->close();
    }
    std::printf("context menu on \"%s\"   %7.3f ms   enchant + 20 ms %7.3f ms   ratio %5.2f   "
                "target <= 1.00  %s   (enchant %.3f ms)\n",
                word.toUtf8().constData(), best * 1000, plain * 1000 + 20, best / (plain + 0.020),
                best <= plain + 0.020 ? "met" : "MISSED", plain * 1000);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    // Nothing of the user's: enchant's personal lists from an empty folder.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    qputenv("ENCHANT_CONFIG_DIR", (config.path() + QStringLiteral("/enchant")).toUtf8());
    // A platform chosen by the caller is kept. The variable has to be set before the QApplication,
    // which reads it when constructed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (!spell::SpellChecker::forThisThread().hasLanguage(spell::Language::Russian)) {
        std::fprintf(stderr, "the Russian dictionary is not installed\n");
        return 1;
    }
    // Stops at the first part that fails. A target printed as MISSED does not change the exit
    // code.
    if (!keystrokes(200) || !keystrokes(10000) || !contextMenu()) {
        std::fprintf(stderr, "the spelling benchmark failed\n");
        return 1;
    }
    return 0;
}
