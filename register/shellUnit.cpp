/*
 * Ties the rows, the platform's back end and the message box together. The folder of the running
 * executable gives the program paths, the back end chosen at compile time stores them, and the
 * single result of the writes picks the box to show. Outside Windows the folder comes from Qt's
 * applicationFilePath, which needs the application object to exist first.
 */
#include "register/shellUnit.h"

#include "ui/interaction.h"

#ifdef _WIN32
#include "register/winclassesroot.h"
#else
#include "register/xdgclassesroot.h"

#include <QCoreApplication>
#include <QFile>
#endif

namespace qorlith {

QString platformName() {
#ifdef _WIN32
    return QStringLiteral("Windows");
#else
    return QStringLiteral("Linux");
#endif
}

QString registrationSucceededText(const QString& platform) {
    return QStringLiteral("Регистрация файлов *.qorlix в %1 успешно завершена!").arg(platform);
}

QString registrationFailedText(const QString& platform) {
    return QStringLiteral("Не удалось зарегистрировать файлы слайдов в %1.\r\n"
                          "Возможно у вас недостаточно прав для записи информации в реестр.\r\n"
                          "Попробуйте обратиться к администратору.")
        .arg(platform);
}

std::unique_ptr<reg::ClassesRootWriter> platformWriter() {
#ifdef _WIN32
    return std::make_unique<reg::WinClassesRootWriter>();
#else
    // The icon is a Qt resource; if it cannot be opened the writer gets empty bytes, and its
    // DefaultIcon row then fails.
    QFile icon(QStringLiteral(":/register/qorlithShow.png"));
    return std::make_unique<reg::XdgClassesRootWriter>(
        reg::XdgFolders::fromEnvironment(),
        icon.open(QIODevice::ReadOnly) ? icon.readAll() : QByteArray());
#endif
}

std::wstring executablesFolder() {
#ifdef _WIN32
    return reg::folderOf(reg::runningExecutablePath());
#else
    return reg::folderOf(QCoreApplication::applicationFilePath().toStdWString());
#endif
}

bool RegisterFileType(reg::ClassesRootWriter& writer, const std::wstring& dir) {
    // The back end has already refreshed the desktop when this returns, so the box comes last.
    const bool ok = reg::writeRows(writer, reg::registrationRows(dir));
    if (ok)
        showMessage(nullptr, registrationSucceededText(platformName()),
                    QStringLiteral("Регистрация"), MsgIcon::Information);
    else
        showMessage(nullptr, registrationFailedText(platformName()), QStringLiteral("Ошибка"),
                    MsgIcon::Error);
    return ok;
}

} // namespace qorlith
