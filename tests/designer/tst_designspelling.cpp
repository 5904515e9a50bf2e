// The document check in the designer: "Проверка орфографии..." and F7, the "Орфография" dialog
// walking the document from the current section round to where it began with the window's lists
// following it, its buttons, each replacement one undo step, the end message and the boxes for
// missing dictionaries. Rows that need a real dictionary are skipped where it is not installed.
#include "core/cp1251.h"
#include "designer/dialogs/frmSpellingUnit.h"
#include "tests/designer/designertest.h"

#include <QAction>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTextBlock>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>

using namespace qorlith;
using namespace qorlith::test;
using designer::TfrmSpelling;
using spell::Language;

namespace {

DocText cp(const char* utf8) {
    return toCp1251(QString::fromUtf8(utf8));
}

// Three sections; the misspelt words: "ашибка" (0, header), "раздил" (1, title), "малако" and
// "вада" (1, text), "Рисунак" (1, caption), "Последнея" (2, text).
QList<SectionFixture> threeSections() {
    return {{cp("Введение"), {{ikHeader, cp("Хорошая ашибка"), 0}, {ikText, cp("Всё верно."), 0}}},
            {cp("Основной раздил"),
             {{ikText, cp("Текст с опечаткой: малако и вада."), 0}, {ikPicture, cp("Рисунак"), 0}}},
            {cp("Итоги"), {{ikHeader, cp("Конец"), 0}, {ikText, cp("Последнея строка"), 0}}}};
}

// A step of a script run in the dialog: a button, or a replacement typed then "Заменить".
using Step = std::function<void(TfrmSpelling&)>;
const Step kReplace = [](TfrmSpelling& d) { d.btnReplace->click(); };
const Step kReplaceAll = [](TfrmSpelling& d) { d.btnReplaceAll->click(); };
const Step kSkip = [](TfrmSpelling& d) { d.btnSkip->click(); };
const Step kSkipAll = [](TfrmSpelling& d) { d.btnSkipAll->click(); };
const Step kAdd = [](TfrmSpelling& d) { d.btnAddToDictionary->click(); };
const Step kClose = [](TfrmSpelling& d) { d.btnClose->click(); };

// What the dialog shows once it shows a word: "where | word | edit line | s.r" (the window's
// current section and row), or "closed".
QString shownLine(TfrmSpelling& d) {
    if (!QTest::qWaitFor([&] { return d.shown().has_value() || !d.isVisible(); }, 20000))
        return QStringLiteral("still searching");
    if (!d.isVisible())
        return QStringLiteral("closed");
    return QStringLiteral("%1 | %2 | %3 | %4.%5")
        .arg(d.lblWhere->text(), d.shown()->word, d.edtReplacement->text())
        .arg(frmDesign->currentSection())
        .arg(frmDesign->currentRow());
}

bool hasLanguages(bool russian, bool english) {
    const QList<Language> missing = designer::missingLanguages();
    return !(russian && missing.contains(Language::Russian)) &&
           !(english && missing.contains(Language::English));
}

const QString kDone = QStringLiteral("Проверка орфографии завершена.");

} // namespace

class TestDesignSpelling : public QObject {
    Q_OBJECT
    DesignerSandbox box;
    QTemporaryDir config; // XDG_CONFIG_HOME, enchant's personal lists in it
    QString docPath;
    std::unique_ptr<ScriptedInteraction> ui;
    QStringList seen; // what the dialog showed, shownLine by shownLine

    // The designer on `sections` (with one picture for their captions), `section` and `row`
    // current; false when the document could not be written.
    [[nodiscard]] bool start(const QList<SectionFixture>& sections, int section, int row = -1) {
        if (!writeDocument(docPath, sections, 1))
            return false;
        StartDesigner({docPath});
        frmDesign->selectSection(section);
        frmDesign->ShowSectionItems();
        frmDesign->selectRow(row);
        return frmDesign != nullptr;
    }
    // Answers the dialog with `steps`, noting what it shows before each and after the last.
    void answerSpelling(QList<Step> steps) {
        ui->answerDialog([this, steps](QDialog& dialog) {
            auto& d = dynamic_cast<TfrmSpelling&>(dialog);
            for (const Step& step : steps) {
                seen << shownLine(d);
                if (d.isVisible())
                    step(d);
            }
            seen << shownLine(d);
            return d.result();
        });
    }
    QStringList texts() const {
        QStringList out;
        for (int s = 0; s < SectionTitles.size(); ++s) {
            out << docToUi(SectionTitles.at(s));
            for (const DocumentItem& item : SectionItems.at(s))
                out << docToUi(item.caption);
        }
        return out;
    }

private slots:
    void initTestCase() {
        // Enchant's personal lists in the test's own folder, set before its first use.
        QVERIFY(qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit()));
        QVERIFY(qputenv("ENCHANT_CONFIG_DIR",
                        config.filePath(QStringLiteral("enchant")).toLocal8Bit()));
        docPath = box.path(QStringLiteral("doc.qorlix"));
        designer::setFirstWaitForTesting(20000); // slow builds find the first word late
    }
    void init() {
        QVERIFY(box.reset());
        ui = std::make_unique<ScriptedInteraction>();
        seen.clear();
        designer::setMissingLanguagesForTesting({});
        designer::forgetMissingReportedForTesting();
    }
    void cleanup() {
        QVERIFY2(ui->errors.isEmpty(), qPrintable(ui->errors.join('\n')));
        QCOMPARE(ui->pendingAnswers(), 0);
        ui.reset();
        closeDesigner();
    }

    // From the current section through its title and items, on to the last section, round from
    // the first to where it began; the window's lists show each word's section and item.
    void walksRoundFromCurrentSection() {
        if (!hasLanguages(true, false))
            QSKIP("no Russian dictionary");
        QVERIFY(start(threeSections(), 1));
        answerSpelling({kSkip, kSkip, kSkip, kSkip, kSkip, kSkip});
        ui->answerMessage(MsgAnswer::Ok);
        frmDesign->cmdSpellingClick();
        QCOMPARE(seen, (QStringList{
                           "Раздел «Основной раздил»: название | раздил | раздел | 1.-1",
                           "Раздел «Основной раздил»: текст | малако | макало | 1.0",
                           "Раздел «Основной раздил»: текст | вада | вода | 1.0",
                           "Раздел «Основной раздил»: подпись рисунка | Рисунак | Рисунок | 1.1",
                           "Раздел «Итоги»: текст | Последнея | Последнее | 2.1",
                           "Раздел «Введение»: заголовок | ашибка | ошибка | 0.0",
                           "closed",
                       }));
        QCOMPARE(boxes(*ui), (QStringList{boxLine(kDone, "Орфография", MsgIcon::Information)}));
        QVERIFY(!frmDesign->IsModified());
        QCOMPARE(frmDesign->History.count(), 0);
    }

    // The title is cut to 40 characters; the sentence is shown as plain text, the word marked.
    void showsPlaceAndSentence() {
        if (!hasLanguages(true, false))
            QSKIP("no Russian dictionary");
        const QString title =
            QStringLiteral("Очень длинное название раздела для проверки орфографии");
        QVERIFY(start({{toCp1251(title),
                        {{ikText, cp("Первое. <b>Второе</b> &amp; малако тут! Третье."), 0}}}},
                      0));
        QString sentence;
        bool bold = false;
        bool plainAround = false;
        ui->answerDialog([&](QDialog& dialog) {
            auto& d = dynamic_cast<TfrmSpelling&>(dialog);
            seen << shownLine(d);
            sentence = d.txtSentence->toPlainText();
            QTextCursor at(d.txtSentence->document());
            at.setPosition(int(sentence.indexOf(u"малако")) + 1);
            bold = at.charFormat().fontWeight() == QFont::Bold;
            at.setPosition(1);
            plainAround = at.charFormat().fontWeight() != QFont::Bold;
            d.btnClose->click();
            return d.result();
        });
        frmDesign->cmdSpellingClick();
        QCOMPARE(
            seen,
            QStringList{
                QStringLiteral("Раздел «%1…»: текст | малако | макало | 0.0").arg(title.left(40))});
        QCOMPARE(sentence, QStringLiteral("<b>Второе</b> &amp; малако тут!"));
        QVERIFY(bold);
        QVERIFY(plainAround);
        QVERIFY(boxes(*ui).isEmpty()); // closed: no end message
    }

    // "Заменить" puts the edit line's text in place of the word, as one undo step each; the edit
    // line holds the first suggestion, "Заменить" enabled only while the line differs.
    void replaceAndUndo() {
        if (!hasLanguages(true, false))
            QSKIP("no Russian dictionary");
        QVERIFY(start(threeSections(), 1));
        bool sameDisables = false;
        ui->answerDialog([&](QDialog& dialog) {
            auto& d = dynamic_cast<TfrmSpelling&>(dialog);
            seen << shownLine(d);  // раздил
            d.btnReplace->click(); // → раздел
            seen << shownLine(d);  // малако
            d.edtReplacement->setText(QStringLiteral("малако"));
            sameDisables = !d.btnReplace->isEnabled() && !d.btnReplaceAll->isEnabled();
            d.edtReplacement->setText(QStringLiteral("молоко"));
            d.btnReplace->click();
            seen << shownLine(d); // вада
            d.btnClose->click();
            return d.result();
        });
        frmDesign->cmdSpellingClick();
        QVERIFY(sameDisables);
        QCOMPARE(seen.value(2),
                 QStringLiteral("Раздел «Основной раздел»: текст | вада | вода | 1.0"));
        QCOMPARE(docToUi(SectionTitles.at(1)), QStringLiteral("Основной раздел"));
        QCOMPARE(docToUi(SectionItems.at(1).at(0).caption),
                 QStringLiteral("Текст с опечаткой: молоко и вада."));
        QCOMPARE(listedSections().value(1), QStringLiteral("Основной раздел"));
        QCOMPARE(listedRows().value(0), QStringLiteral("Текст с опечаткой: молоко и вада."));
        QVERIFY(frmDesign->IsModified());
        QCOMPARE(frmDesign->History.count(), 2);
        // Each undo takes one replacement back and shows its place.
        frmDesign->mnuEditUndo->trigger();
        QCOMPARE(docToUi(SectionItems.at(1).at(0).caption),
                 QStringLiteral("Текст с опечаткой: малако и вада."));
        QCOMPARE(docToUi(SectionTitles.at(1)), QStringLiteral("Основной раздел"));
        QCOMPARE(frmDesign->currentSection(), 1);
        QCOMPARE(frmDesign->currentRow(), 0);
        frmDesign->mnuEditUndo->trigger();
        QCOMPARE(listedSections().value(1), QStringLiteral("Основной раздил"));
        QCOMPARE(frmDesign->currentRow(), -1);
        QVERIFY(!frmDesign->IsModified());
    }

    // "Заменить все": every whole word equal but for case, in every field, its case adapted, as
    // one step whose undo shows the first section it changed.
    void replaceAllWithCase() {
        if (!hasLanguages(true, false))
            QSKIP("no Russian dictionary");
        QVERIFY(
            start({{cp("Превет всем"), {{ikHeader, cp("ПРЕВЕТ"), 0}}},
                   {cp("Обзор"),
                    {{ikText, cp("Сказал превет и Превет."), 0}, {ikPicture, cp("Преветы"), 0}}},
                   {cp("Итоги"), {{ikText, cp("Всё верно."), 0}}}},
                  1));
        answerSpelling({kReplaceAll, kClose});
        frmDesign->cmdSpellingClick();
        QCOMPARE(seen, (QStringList{"Раздел «Обзор»: текст | превет | привет | 1.0",
                                    "Раздел «Обзор»: подпись рисунка | Преветы | Приветы | 1.1",
                                    "closed"}));
        QCOMPARE(texts(), (QStringList{"Привет всем", "ПРИВЕТ", "Обзор", "Сказал привет и Привет.",
                                       "Преветы", "Итоги", "Всё верно."}));
        QCOMPARE(listedSections().value(0), QStringLiteral("Привет всем"));
        QCOMPARE(frmDesign->History.count(), 1);
        frmDesign->selectSection(2);
        frmDesign->ShowSectionItems();
        frmDesign->mnuEditUndo->trigger();
        QCOMPARE(texts(), (QStringList{"Превет всем", "ПРЕВЕТ", "Обзор", "Сказал превет и Превет.",
                                       "Преветы", "Итоги", "Всё верно."}));
        QCOMPARE(frmDesign->currentSection(), 0);
        QCOMPARE(listedSections().value(0), QStringLiteral("Превет всем"));
        QVERIFY(!frmDesign->IsModified());
    }

    // "Пропустить" goes on to the next word; "Пропустить все" leaves the word alone in this
    // process, in this check and the next; nothing changes.
    void skipAndSkipAll() {
        if (!hasLanguages(true, false))
            QSKIP("no Russian dictionary");
        QVERIFY(start(
            {{cp("Звери"), {{ikText, cp("Сабака лает. Сабака спит. Кошька тоже, кошька."), 0}}}},
            0));
        answerSpelling({kSkip, kSkipAll, kSkipAll});
        ui->answerMessage(MsgAnswer::Ok);
        frmDesign->cmdSpellingClick();
        // "кошька" is skipped with "Кошька".
        QCOMPARE(seen, (QStringList{"Раздел «Звери»: текст | Сабака | Собака | 0.0",
                                    "Раздел «Звери»: текст | Сабака | Собака | 0.0",
                                    "Раздел «Звери»: текст | Кошька | Колька | 0.0", "closed"}));
        // The next check finds nothing: the end message without the dialog.
        ui->answerMessage(MsgAnswer::Ok);
        frmDesign->cmdSpellingClick();
        QCOMPARE(ui->callsOf(Recorded::Dialog).size(), 1);
        QCOMPARE(messageTexts(*ui), (QStringList{kDone, kDone}));
        QCOMPARE(frmDesign->History.count(), 0);
    }

    // "Добавить в словарь": the word is right from now on and goes into the personal list, which
    // lives in the test's own folder.
    void addToDictionary() {
        if (!hasLanguages(true, false))
            QSKIP("no Russian dictionary");
        QVERIFY(start({{cp("Звери"), {{ikText, cp("Зюзябра и Зюзябра, потом ашибка."), 0}}}}, 0));
        answerSpelling({kAdd, kClose});
        frmDesign->cmdSpellingClick();
        QCOMPARE(seen, (QStringList{"Раздел «Звери»: текст | Зюзябра | Зюзя | 0.0",
                                    "Раздел «Звери»: текст | ашибка | ошибка | 0.0", "closed"}));
        QByteArray lists;
        QDirIterator it(config.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            lists += readAll(it.next());
        QVERIFY2(lists.contains("Зюзябра"), lists.constData());
    }

    // The end message, and no dialog for a document without a misspelt word (or without any).
    void endMessage_data() {
        QTest::addColumn<QList<SectionFixture>>("sections");
        QTest::newRow("all right")
            << QList<SectionFixture>{{cp("Итоги"), {{ikText, cp("Всё верно."), 0}}}};
        QTest::newRow("no sections") << QList<SectionFixture>{};
    }
    void endMessage() {
        QFETCH(QList<SectionFixture>, sections);
        if (!hasLanguages(true, false))
            QSKIP("no Russian dictionary");
        QVERIFY(start(sections, 0));
        ui->answerMessage(MsgAnswer::Ok);
        frmDesign->cmdSpellingClick();
        QCOMPARE(boxes(*ui), (QStringList{boxLine(kDone, "Орфография", MsgIcon::Information)}));
        QVERIFY(ui->callsOf(Recorded::Dialog).isEmpty());
    }

    // One box per missing dictionary at the first check of the process; the check goes on with
    // the other language, and ends after the boxes with neither.
    void missingDictionaries_data() {
        QTest::addColumn<QList<Language>>("missing");
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("words");
        const QString ru = QStringLiteral("Словарь для языка «русский» не установлен.");
        const QString en = QStringLiteral("Словарь для языка «английский» не установлен.");
        QTest::newRow("Russian") << QList<Language>{Language::Russian} << QStringList{ru}
                                 << QStringList{"Helo"};
        QTest::newRow("English") << QList<Language>{Language::English} << QStringList{en}
                                 << QStringList{"Превет"};
        QTest::newRow("both") << QList<Language>{Language::Russian, Language::English}
                              << QStringList{ru, en} << QStringList{};
    }
    void missingDictionaries() {
        QFETCH(QList<Language>, missing);
        QFETCH(QStringList, before);
        QFETCH(QStringList, words);
        if (!hasLanguages(true, true))
            QSKIP("a dictionary is missing");
        designer::setMissingLanguagesForTesting(missing);
        QVERIFY(start({{cp("Обзор"), {{ikText, cp("Превет, Helo."), 0}}}}, 0));
        for (qsizetype i = 0; i < before.size(); ++i)
            ui->answerMessage(MsgAnswer::Ok);
        QStringList found;
        if (!words.isEmpty()) {
            ui->answerDialog([&](QDialog& dialog) {
                auto& d = dynamic_cast<TfrmSpelling&>(dialog);
                while (d.isVisible() && shownLine(d) != "closed") {
                    found << d.shown()->word;
                    d.btnSkip->click();
                }
                return d.result();
            });
            ui->answerMessage(MsgAnswer::Ok);
        }
        frmDesign->cmdSpellingClick();
        QCOMPARE(found, words);
        QStringList expected;
        for (const QString& text : before)
            expected << boxLine(text, "Орфография", MsgIcon::Information);
        if (!words.isEmpty())
            expected << boxLine(kDone, "Орфография", MsgIcon::Information);
        QCOMPARE(boxes(*ui), expected);
        // Only the first check of the process says so.
        if (words.isEmpty()) {
            frmDesign->cmdSpellingClick();
            QCOMPARE(boxes(*ui), expected);
        }
    }

    // F7 runs the check wherever the focus is in the window; both menus end with the entry.
    void f7Anywhere_data() {
        QTest::addColumn<QString>("focus");
        QTest::newRow("section list") << "lstArticles1";
        QTest::newRow("item list") << "ListView";
        QTest::newRow("toolbar button") << "cmdFileSave";
    }
    void f7Anywhere() {
        QFETCH(QString, focus);
        QVERIFY(start({{cp("Итоги"), {{ikText, cp("Всё верно."), 0}}}}, 0, 0));
        frmDesign->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(frmDesign));
        QWidget* target =
            focus == "cmdFileSave" ? frmDesign->cmdFileSave : frmDesign->findChild<QWidget*>(focus);
        QVERIFY(target);
        target->setFocus(Qt::TabFocusReason);
        ui->answerMessage(MsgAnswer::Ok);
        QTest::keyClick(target, Qt::Key_F7);
        QCOMPARE(messageTexts(*ui), QStringList{kDone});
    }
    void menuEntries_data() {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("entry");
        QTest::newRow("sections") << "PopupMenuSections"
                                  << "mnuSplashSpelling";
        QTest::newRow("items") << "PopupMenuItems"
                               << "mnuListSpelling";
    }
    void menuEntries() {
        QFETCH(QString, menu);
        QFETCH(QString, entry);
        QVERIFY(start({{cp("Итоги"), {{ikText, cp("Всё верно."), 0}}}}, 0));
        auto* popup = frmDesign->findChild<QMenu*>(menu);
        QVERIFY(popup);
        const QList<QAction*> actions = popup->actions();
        const qsizetype at = actions.indexOf(frmDesign->findChild<QAction*>(entry));
        QVERIFY(at >= 1);
        QVERIFY(actions.at(at - 1)->isSeparator());
        QVERIFY(actions.at(at + 1)->isSeparator());
        QCOMPARE(actions.at(at + 2), frmDesign->mnuEditUndo);
        QCOMPARE(actions.at(at)->text(), QStringLiteral("Проверка орфографии..."));
        ui->answerMessage(MsgAnswer::Ok);
        actions.at(at)->trigger();
        QCOMPARE(messageTexts(*ui), QStringList{kDone});
    }
};

QORLITH_DESIGNER_TEST_MAIN(TestDesignSpelling)
#include "tst_designspelling.moc"
