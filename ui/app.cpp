#include "ui/app.h"

#include "core/coreUnit.h"
#include "ui/interaction.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace qorlith {

namespace {

// The toolkit's Russian texts. Its catalogue keeps the kinds of the file list ("Folder",
// "Drive", "File") under the file dialog, while the toolkit asks for them under its icon
// provider; those are looked up under both.
class ToolkitTranslator : public QTranslator {
public:
    using QTranslator::QTranslator;
    QString translate(const char* context, const char* source, const char* disambiguation,
                      int n) const override {
        QString text = QTranslator::translate(context, source, disambiguation, n);
        if (text.isEmpty() && qstrcmp(context, "QAbstractFileIconProvider") == 0)
            text = QTranslator::translate("QFileDialog", source, disambiguation, n);
        return text;
    }
};

} // namespace

Application::Application(int& argc, char** argv, const QString& title) : QApplication(argc, argv) {
    // The title goes into the application name only: a display name would be appended to every
    // window title by the platform.
    setApplicationName(title);
    // The interface is Russian whatever the system's language: the toolkit's own texts, and the
    // dates, sizes and file kinds the file dialogs show.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    auto* translator = new ToolkitTranslator(this);
    if (translator->load(QLocale(QLocale::Russian), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(translator);
    setNotDocumentReporter([] {
        showMessage(nullptr, QStringLiteral("Файл не является файлом Qorlith files"),
                    QStringLiteral("Ошибка"), MsgIcon::Warning);
    });
}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        reportError(error);
        return false;
    }
}

QString errorReportText(const QString& message) {
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}

QString messageOf(const std::exception& error) {
    if (const auto* core = dynamic_cast<const CoreError*>(&error))
        return core->message();
    return QString::fromLocal8Bit(error.what());
}

void reportError(const std::exception& error) {
    showMessage(nullptr, errorReportText(messageOf(error)), QApplication::applicationName(),
                MsgIcon::Error);
}

void runReported(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& error) {
        reportError(error);
    }
}

void reportStartupError(const std::exception& error) {
    showMessage(nullptr, errorReportText(messageOf(error)), QStringLiteral("Application Error"),
                MsgIcon::Error);
}

} // namespace qorlith
