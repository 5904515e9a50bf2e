#include "ui/filedialoglook.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QListView>
#include <QLocale>
#include <QScreen>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeView>

namespace qorlith {

namespace {

// The file list's columns: name, size, kind, date modified.
constexpr int kSizeColumn = 1;
constexpr int kDateColumn = 3;

// A file size as Russian writes it: "500 байт", "12,06 кБ", "117,74 МБ" (the locale's own
// units, which Russian has for the powers of 1024 only in the traditional form).
QString sizeText(qint64 bytes) {
    const QLocale locale;
    if (bytes < 1024)
        return locale.toString(bytes) + QStringLiteral(" байт");
    return locale.formattedDataSize(bytes, 2, QLocale::DataSizeTraditionalFormat);
}

// Writes sizes and dates in the default locale: the toolkit's file model writes them in the
// system's, which may not be the program's language.
class LocalFileColumns : public QStyledItemDelegate {
public:
    LocalFileColumns(const QFileSystemModel* model, QObject* parent)
        : QStyledItemDelegate(parent), model_(model) {}

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        if (index.model() != model_ || option->text.isEmpty())
            return;
        if (index.column() == kSizeColumn)
            option->text = sizeText(model_->size(index));
        else if (index.column() == kDateColumn)
            option->text = QLocale().toString(model_->lastModified(index), QLocale::ShortFormat);
    }

private:
    const QFileSystemModel* model_;
};

} // namespace

void fitFileDialog(QFileDialog& dialog, bool picturePreview) {
    QSize size = picturePreview ? QSize(1000, 560) : QSize(840, 520);
    if (const QScreen* screen = dialog.screen())
        size = size.boundedTo(screen->availableGeometry().size());
    dialog.resize(size);
    auto* list = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    auto* model = dialog.findChild<QFileSystemModel*>();
    if (!list || !model)
        return; // a dialog of the platform's own
    list->setItemDelegate(new LocalFileColumns(model, list));
    QObject::connect(model, &QFileSystemModel::directoryLoaded, list, [list] {
        for (int column = 1; column < list->header()->count(); ++column)
            list->resizeColumnToContents(column);
    });
    // The side bar as wide as its entries, once the dialog is up (it restores its own widths
    // while it shows).
    auto* splitter = dialog.findChild<QSplitter*>(QStringLiteral("splitter"));
    auto* sidebar = dialog.findChild<QListView*>(QStringLiteral("sidebar"));
    if (splitter && sidebar && splitter->count() == 2)
        QTimer::singleShot(0, splitter, [splitter, sidebar] {
            const int total = splitter->sizes().value(0) + splitter->sizes().value(1);
            const int wanted = sidebar->sizeHintForColumn(0) + 2 * sidebar->frameWidth() +
                               sidebar->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
            if (splitter->sizes().value(0) < wanted && total > 2 * wanted)
                splitter->setSizes({wanted, total - wanted});
        });
}

} // namespace qorlith
