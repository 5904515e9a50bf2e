#pragma once
// The application object of the two GUI programs, with the default error report: an error raised
// inside an event handler is shown in a message box and the program goes on.
#include <QApplication>
#include <exception>
#include <functional>

namespace qorlith {

class Application : public QApplication {
    Q_OBJECT
public:
    // Sets the title the system shows for the program, loads the toolkit's Russian texts and makes
    // the loader's not-a-document report a message box.
    Application(int& argc, char** argv, const QString& title);
    bool notify(QObject* receiver, QEvent* event) override;
};

// The error's message, with a full stop appended when its last character sorts after the full stop.
QString errorReportText(const QString& message);
QString messageOf(const std::exception& error);
// Shows the default error report for an error raised inside an event handler.
void reportError(const std::exception& error);
// Runs an event handler and shows the default error report for an error it raises. Handlers that
// can raise run through this rather than letting the error cross the toolkit's event delivery,
// which does not release the event's data on the way out.
void runReported(const std::function<void()>& handler);
// Shows the start-up error report, titled "Application Error".
void reportStartupError(const std::exception& error);

// Runs the program's start-up and message loop; an error raised during start-up is reported and
// ends the program with exit code 1.
template <typename StartUp> int runGuarded(StartUp&& startUp) {
    try {
        startUp();
    } catch (const std::exception& error) {
        reportStartupError(error);
        return 1;
    }
    return QApplication::exec();
}

} // namespace qorlith
