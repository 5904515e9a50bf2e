// Measures the designer's document check ("Проверка орфографии...", F7) in the real window
// (offscreen) on a document of 3,000 sections of 200 words with 30 misspelt words spread evenly,
// the last in the last section, beside the plain work of spelling in the same run:
//   F7 until the first word shows (target 300 ms), the first check of the process and a later one
//     vs checking the words before it and the dictionary's suggestions for it, on one thread;
//   each button until the next word shows with its suggestions (target 150 ms), the buttons
//     pressed in turn ("Пропустить", "Заменить", "Пропустить все", "Заменить все", "Добавить в
//     словарь") the moment each word shows (the worst case), then, in a second process, 250 ms
//     after it shows (a quick reader)
//                                                vs the dictionary's suggestions for that word.
// Usage: qorlith_bench_spellcheck
#include "designer/dialogs/frmSpellingUnit.h"
#include "designer/frmDesignUnit.h"
#include "spell/spelling.h"
#include "ui/app.h"
#include "ui/doctext.h"
#include "ui/interaction.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace qorlith;
using designer::TfrmSpelling;

namespace {

constexpr int kSections = 3000;
constexpr int kWords = 200; // per section: a header of 8, a text of 192
constexpr int kMisspelt = 30;

const char* const kRight[] = {"это",       "новый",   "текст",   "о",       "работе", "и",
                              "жизни",     "людей",   "в",       "большом", "городе", "где",
                              "много",     "домов",   "улиц",    "машин",   "парков", "школ",
                              "магазинов", "которые", "открыты", "каждый",  "день",   "с",
                              "утра",      "до",      "вечера",  "деревьев"};
const char* const kWrong[kMisspelt] = {
    "карова",   "дивчонка",   "здраствуйте", "сонце",       "лесница",   "чуство",
    "извените", "пожалуста",  "вообщем",     "симпотичный", "ищо",       "тожэ",
    "сдесь",    "щастье",     "жолтый",      "цыфра",       "превет",    "раздил",
    "ашибка",   "малако",     "вада",        "рисунак",     "последнея", "сабака",
    "кошька",   "аккуратнэй", "пачтальон",   "виласипед",   "тетрать",   "каридор"};

QString words(int count, unsigned& seed) {
    QStringList out;
    for (int i = 0; i < count; ++i) {
        seed = seed * 1103515245u + 12345u;
        out << QString::fromUtf8(kRight[(seed >> 16) % std::size(kRight)]);
    }
    return out.join(u' ');
}

// Misspelt word k stands in the text of section 99 + 100 k, among its right words.
DocumentModel document() {
    DocumentModel doc;
    unsigned seed = 1;
    for (int s = 0; s < kSections; ++s) {
        doc.SectionTitles.append(uiToDoc(QStringLiteral("Раздел %1").arg(s + 1)));
        QString text = words(kWords - 8, seed);
        if (s % (kSections / kMisspelt) == kSections / kMisspelt - 1)
            text.replace(text.indexOf(u' ', text.size() / 2), 1,
                         QStringLiteral(" %1 ").arg(QString::fromUtf8(kWrong[s / 100])));
        doc.SectionItems.append(
            {{ikHeader, uiToDoc(words(8, seed)), 0}, {ikText, uiToDoc(text), 0}});
    }
    return doc;
}

double ms(qint64 ns) {
    return double(ns) / 1e6;
}

// Waits for the dialog to show a word (or close), without sleeping.
void waitShown(const TfrmSpelling& d) {
    while (!d.shown() && d.isVisible())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
}

struct Run {
    double first = 0;        // ms from F7 to the first word
    QList<double> buttons;   // ms from each button to the next word
    QStringList shownWords;  // in order
    QStringList buttonNames; // the button pressed on each word
};

// Answers the dialog as a quick user would, and says OK to every box.
class BenchInteraction final : public Interaction {
public:
    QElapsedTimer sinceF7;
    Run run;
    bool pressButtons = true;
    int pause = 0; // ms a user takes to read the word before pressing

    MsgAnswer messageBox(QWidget*, const MessageBoxRequest&) override { return MsgAnswer::Ok; }
    QString inputBox(QWidget*, const InputBoxRequest& r) override { return r.defaultText; }
    std::optional<QString> openFileDialog(QWidget*, const FileDialogRequest&) override {
        return std::nullopt;
    }
    std::optional<QStringList> openFilesDialog(QWidget*, const FileDialogRequest&) override {
        return std::nullopt;
    }
    std::optional<QString> saveFileDialog(QWidget*, const FileDialogRequest&) override {
        return std::nullopt;
    }
    bool startDetached(const QString&, const QStringList&) override { return false; }
    std::unique_ptr<ProgressReport> beginProgress(QWidget*, const ProgressRequest&) override {
        return nullptr;
    }
    int execDialog(QDialog& dialog) override {
        auto& d = static_cast<TfrmSpelling&>(dialog);
        d.show();
        waitShown(d);
        run.first = ms(sinceF7.nsecsElapsed());
        QPushButton* const turn[] = {d.btnSkip, d.btnReplace, d.btnSkipAll, d.btnReplaceAll,
                                     d.btnAddToDictionary};
        for (int k = 0; d.isVisible() && d.shown(); ++k) {
            run.shownWords << d.shown()->word;
            if (!pressButtons) {
                d.btnClose->click();
                break;
            }
            QPushButton* button = turn[k % std::size(turn)];
            if (!button->isEnabled())
                button = d.btnSkip;
            run.buttonNames << button->text();
            for (QElapsedTimer reading; !reading.isValid() || reading.elapsed() < pause;) {
                if (!reading.isValid())
                    reading.start();
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            }
            QElapsedTimer t;
            t.start();
            button->click();
            waitShown(d);
            if (d.isVisible())
                run.buttons << ms(t.nsecsElapsed());
        }
        d.hide();
        return d.result();
    }
};

// The plain work on this thread: checking the words up to the first misspelt one, then its
// suggestions.
double plainFirst(const DocumentModel& doc) {
    spell::SpellChecker& checker = spell::SpellChecker::forThisThread();
    QElapsedTimer t;
    t.start();
    for (int s = 0; s < doc.SectionTitles.size(); ++s) {
        const QList<spell::WordRange> wrong =
            checker.misspelt(docToUi(doc.SectionItems[s][1].caption));
        checker.misspelt(docToUi(doc.SectionTitles[s]));
        checker.misspelt(docToUi(doc.SectionItems[s][0].caption));
        if (!wrong.isEmpty()) {
            const QString text = docToUi(doc.SectionItems[s][1].caption);
            checker.suggestions(QStringView(text).mid(wrong[0].start, wrong[0].length));
            break;
        }
    }
    return ms(t.nsecsElapsed());
}

double plainSuggestions(const QString& word) {
    QElapsedTimer t;
    t.start();
    spell::SpellChecker::forThisThread().suggestions(word);
    return ms(t.nsecsElapsed());
}

double median(QList<double> values) {
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values[values.size() / 2];
}

void printRun(const char* what, const Run& run, double plain) {
    std::printf("%-44s %8.1f ms   plain: words before it + its suggestions %7.1f ms   target <= "
                "300 ms  %s\n",
                what, run.first, plain, run.first <= 300 ? "met" : "MISSED");
}

bool runBench(int pause) {
    const DocumentModel doc = document();
    BenchInteraction ui;
    setInteraction(&ui);
    frmDesign = new TfrmDesign();
    Document = doc;
    frmDesign->ListSections();
    frmDesign->show();
    for (QElapsedTimer shown; !shown.isValid() || shown.elapsed() < 50;) {
        if (!shown.isValid())
            shown.start();
        QCoreApplication::processEvents();
    }

    // The first check of the process: the spelling thread started as the program starts it, its
    // dictionaries still loading.
    designer::prepareSpellingThread();
    ui.pressButtons = false;
    ui.sinceF7.start();
    frmDesign->cmdSpellingClick();
    const Run cold = ui.run;
    const double plainCold = plainFirst(doc); // this thread's dictionaries load here
    // A later check, every button pressed in turn.
    ui.run = {};
    ui.pressButtons = true;
    ui.pause = pause;
    frmDesign->selectSection(0);
    ui.sinceF7.start();
    frmDesign->cmdSpellingClick();
    const Run warm = ui.run;
    const double plainWarm = plainFirst(Document);

    std::printf("(%d sections of %d words, %d misspelt; %lld words found, %lld buttons, each "
                "pressed %d ms after its word showed)\n",
                kSections, kWords, kMisspelt, qlonglong(warm.shownWords.size()),
                qlonglong(warm.buttons.size()), pause);
    if (pause == 0) {
        printRun("F7 -> first word, first check (cold)", cold, plainCold);
        printRun("F7 -> first word, later check", warm, plainWarm);
    }
    double worst = 0;
    double plainWorst = 0;
    for (qsizetype k = 0; k < warm.buttons.size(); ++k) {
        const double plain = plainSuggestions(warm.shownWords.value(k + 1));
        std::printf("  %-22s -> %-14s %7.1f ms   plain: its suggestions %6.1f ms\n",
                    qPrintable(warm.buttonNames.value(k)), qPrintable(warm.shownWords.value(k + 1)),
                    warm.buttons[k], plain);
        worst = std::max(worst, warm.buttons[k]);
        plainWorst = std::max(plainWorst, plain);
    }
    std::printf("button after %3d ms -> next word, worst %8.1f ms   (median %.1f ms)   plain: "
                "suggestions, worst %6.1f ms   target <= 150 ms  %s\n",
                pause, worst, median(warm.buttons), plainWorst, worst <= 150 ? "met" : "MISSED");
    delete frmDesign;
    setInteraction(nullptr);
    return warm.shownWords.size() >= 2;
}

} // namespace

int main(int argc, char** argv) {
    // The designer's settings, journal and personal word lists in a folder of the run's own.
    QTemporaryDir home;
    for (const char* name :
         {"XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"})
        qputenv(name, home.filePath(QString::fromLatin1(name)).toLocal8Bit());
    qputenv("ENCHANT_CONFIG_DIR",
            home.filePath(QStringLiteral("XDG_CONFIG_HOME/enchant")).toLocal8Bit());
    qputenv("QORLITH_NO_RECENT", "1");
    qputenv("QORLITH_NO_RECOVERY", "1");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qorlith::Application app(argc, argv, QStringLiteral("Qorlith Studio"));
    // The words skipped and added stay so for the process: the run with a pause is a process of
    // its own, started after this one's figures.
    const QStringList args = QCoreApplication::arguments();
    const int pause = args.size() == 3 && args[1] == QLatin1String("--pause") ? args[2].toInt() : 0;
    if (!runBench(pause)) {
        std::fprintf(stderr, "the spelling benchmark failed\n");
        return 1;
    }
    std::fflush(stdout);
    if (pause == 0) {
        QProcess reading;
        reading.setProcessChannelMode(QProcess::ForwardedChannels);
        reading.start(QCoreApplication::applicationFilePath(), {"--pause", "250"});
        return reading.waitForFinished(-1) && reading.exitCode() == 0 ? 0 : 1;
    }
    return 0;
}
