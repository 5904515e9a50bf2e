// Pieces of the shared UI layer: the text prompt and the error report's text.
#include "app.h"
#include "fittedpicture.h"
#include "interaction.h"
#include "textprompt.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>
#include <QtTest>

using namespace qorlith;

class TestUi : public QObject {
    Q_OBJECT

private slots:
    void promptKeepsLongDefault() {
        // A title read from a file may be longer than what can be typed; OK must not cut it.
        const QString title(300, QLatin1Char('x'));
        TextPrompt prompt(
            {QStringLiteral("Ввод"), QStringLiteral("Введите название раздела"), title, 255});
        QCOMPARE(prompt.text(), title);
        QCOMPARE(prompt.edit()->selectedText(), title);
        QCOMPARE(prompt.windowTitle(), QStringLiteral("Ввод"));
    }

    void promptLimitsTyping() {
        TextPrompt prompt({QStringLiteral("Ввод"), QString(), QString(), 255});
        QTest::keyClicks(prompt.edit(), QString(300, QLatin1Char('a')));
        QCOMPARE(prompt.text().size(), 255);
    }

    void promptAdmitsOnlyCodePage() {
        TextPrompt prompt({QStringLiteral("Ввод"), QString(), QString(), 255});
        prompt.edit()->insert(QStringLiteral("Ёж日本€"));
        QCOMPARE(prompt.text(), QStringLiteral("Ёж€"));
    }

    // The real file dialogs: picture dialogs carry a preview, document dialogs do not.
    void filePreview_data() {
        QTest::addColumn<bool>("save");
        QTest::addColumn<bool>("preview");
        QTest::newRow("open picture") << false << true;
        QTest::newRow("save picture") << true << true;
        QTest::newRow("open document") << false << false;
    }
    void filePreview() {
        QFETCH(bool, save);
        QFETCH(bool, preview);
        int seen = 0;
        bool hasPreview = false;
        QTimer closer;
        closer.setInterval(20);
        connect(&closer, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<QFileDialog*>(w);
                if (dialog && dialog->isVisible()) {
                    ++seen;
                    hasPreview = dialog->findChild<FittedPicture*>() != nullptr;
                    dialog->reject();
                }
            }
        });
        closer.start();
        const FileDialogRequest request{QStringLiteral("JPEG|*.jpg"), QString(), preview,
                                        QString()};
        const auto chosen = save ? interaction().saveFileDialog(nullptr, request)
                                 : interaction().openFileDialog(nullptr, request);
        closer.stop();
        QVERIFY(!chosen);
        QCOMPARE(seen, 1);
        QCOMPARE(hasPreview, preview);
    }

    void errorReportText_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter") << "Ошибка"
                                << "Ошибка.";
        QTest::newRow("full stop") << "Done."
                                   << "Done.";
        QTest::newRow("comma sorts before") << "a,"
                                            << "a,";
        QTest::newRow("quote sorts before") << "\"x\""
                                            << "\"x\"";
        QTest::newRow("digit sorts after") << "code 5"
                                           << "code 5.";
        QTest::newRow("empty") << ""
                               << "";
    }
    void errorReportText() {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(qorlith::errorReportText(message), shown);
    }
};

QTEST_MAIN(TestUi)
#include "tst_ui.moc"
