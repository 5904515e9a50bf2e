#include "ui/recentdocuments.h"

#include "core/coreUnit.h"
#include "core/mnemonics.h"
#include "ui/desktoprecent.h"
#include "ui/filenamepart.h"
#include "ui/plaintext.h"
#include "ui/previewcopy.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QMouseEvent>
#include <QSettings>
#include <QStyleOptionToolButton>
#include <QStylePainter>

namespace qorlith {

QSettings suiteSettings() {
    const QString name = QStringLiteral("Qorlith");
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, name, name);
}

namespace {

const QString kListKey = QStringLiteral("RecentDocuments/Files");

QStringList capped(QStringList list) {
    list.removeAll(QString());
    list.removeDuplicates();
    if (list.size() > kRecentDocumentsMax)
        list.resize(kRecentDocumentsMax);
    return list;
}

QString fullPath(const QString& path) {
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

// Runs `change` on the stored list and writes the result, holding the list's lock file so that
// the other program's change in between is read first rather than written over (QSettings merges
// whole keys, and the list is one key). The desktop's list is updated under the same lock. False
// when the lock could not be had.
bool changeList(const std::function<void(QStringList&)>& change,
                const std::function<void()>& alsoLocked = {}) {
    const QString settingsFile = suiteSettings().fileName();
    const QFileInfo info(settingsFile);
    if (!QDir().mkpath(info.absolutePath()))
        return false;
    QLockFile lock(info.dir().filePath(QStringLiteral("recent-documents.lock")));
    if (!lock.tryLock(5000))
        return false;
    {
        QSettings settings = suiteSettings(); // reads the file as it is now
        QStringList list = settings.value(kListKey).toStringList();
        const QStringList before = list;
        change(list);
        list = capped(list);
        if (list != before) {
            settings.setValue(kListKey, list);
            settings.sync();
        }
    }
    if (alsoLocked)
        alsoLocked();
    return true;
}

} // namespace

QStringList recentDocuments() {
    return capped(suiteSettings().value(kListKey).toStringList());
}

void addRecentDocument(const QString& path) {
    if (path.isEmpty() || isPreviewCopy(path) || !recentRecordingOn())
        return;
    const QString full = fullPath(path);
    changeList(
        [&](QStringList& list) {
            list.removeAll(full);
            list.prepend(full);
        },
        [&] { addToDesktopRecent(full); });
}

void removeRecentDocument(const QString& path) {
    const QString full = fullPath(path);
    // Nothing is written (not even the lock) for a document the list does not hold.
    if (!recentDocuments().contains(full))
        return;
    changeList([&](QStringList& list) { list.removeAll(full); });
}

void clearRecentDocuments() {
    if (recentDocuments().isEmpty())
        return;
    changeList([](QStringList& list) { list.clear(); });
}

bool recentRecordingOn() {
    return !qEnvironmentVariableIsSet("QORLITH_NO_RECENT") && desktopRemembersRecent();
}

RecentDocumentsMenu::RecentDocumentsMenu(std::function<void(const QString&)> open, QWidget* parent)
    : QMenu(QStringLiteral("Последние документы"), parent), open_(std::move(open)) {
    setToolTipsVisible(true);
    refresh();
}

QList<QAction*> RecentDocumentsMenu::entryActions() const {
    QList<QAction*> entries;
    for (QAction* action : actions())
        if (action->data().isValid())
            entries << action;
    return entries;
}

void RecentDocumentsMenu::refresh() {
    // The old entries go later: refresh may run from one of their own triggers.
    for (QAction* old : actions()) {
        removeAction(old);
        old->deleteLater();
    }
    const QStringList list = recentDocuments();
    for (int i = 0; i < list.size(); ++i) {
        const QString& path = list[i];
        // The name shows as it is: "&" is no mnemonic, and a tab no shortcut column.
        QString name = escapeMnemonics(fileNamePart(path));
        name.replace(QLatin1Char('\t'), QLatin1Char(' '));
        QAction* entry = addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(name));
        entry->setData(path);
        entry->setToolTip(plainToolTip(path));
        connect(entry, &QAction::triggered, this, [this, path] { open_(path); });
    }
    addSeparator();
    clear_ = addAction(QStringLiteral("Очистить список"));
    connect(clear_, &QAction::triggered, this, [this] {
        clearRecentDocuments();
        refresh();
    });
    setEnabled(!list.isEmpty());
    emit refreshed();
}

RecentDocumentsButton::RecentDocumentsButton(std::function<void(const QString&)> open,
                                             QWidget* parent)
    : QToolButton(parent), menu_(new RecentDocumentsMenu(std::move(open), this)) {
    setMenu(menu_);
    setPopupMode(QToolButton::MenuButtonPopup);
    connect(menu_, &RecentDocumentsMenu::refreshed, this, qOverload<>(&QWidget::update));
}

QRect RecentDocumentsButton::arrowRect() const {
    QStyleOptionToolButton option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_ToolButton, &option, QStyle::SC_ToolButtonMenu, this);
}

void RecentDocumentsButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && arrowRect().contains(event->position().toPoint())) {
        menu_->refresh(); // the other program may have changed the list
        if (!menu_->isEnabled()) {
            event->accept();
            return;
        }
    }
    QToolButton::mousePressEvent(event);
}

void RecentDocumentsButton::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    if (menu_->isEnabled()) {
        painter.drawComplexControl(QStyle::CC_ToolButton, option);
        return;
    }
    // The button as it is, but its arrow as a disabled one.
    const QRect arrow = arrowRect();
    painter.save();
    painter.setClipRegion(QRegion(rect()).subtracted(arrow));
    painter.drawComplexControl(QStyle::CC_ToolButton, option);
    painter.restore();
    option.state &= ~QStyle::State_Enabled;
    option.palette.setCurrentColorGroup(QPalette::Disabled);
    painter.setClipRect(arrow);
    painter.drawComplexControl(QStyle::CC_ToolButton, option);
}

} // namespace qorlith
