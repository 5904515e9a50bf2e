// Drag and drop on the main window: a document dropped anywhere opens as Open does, JPEG files
// dropped on the item list become picture items, and rows dragged within a list move there.
#include "frmDesignUnit.h"

#include "app.h"
#include "filedrop.h"

#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QTreeWidget>

namespace {

// A row dragged within one of the lists: "process id, list, row", so that a drag from another
// designer's list is not taken for one of ours.
const QString kRowFormat = QStringLiteral("application/x-qorlith-designer-row");

struct DraggedRow {
    QString list; // the object name of the list
    int row = -1;
};

std::optional<DraggedRow> draggedRow(const QMimeData* data) {
    if (!data || !data->hasFormat(kRowFormat))
        return std::nullopt;
    const QList<QByteArray> parts = data->data(kRowFormat).split(' ');
    bool pidOk = false, rowOk = false;
    const qint64 pid = parts.value(0).toLongLong(&pidOk);
    const int row = parts.value(2).toInt(&rowOk);
    if (parts.size() != 3 || !pidOk || !rowOk || pid != QCoreApplication::applicationPid())
        return std::nullopt;
    return DraggedRow{QString::fromLatin1(parts[1]), row};
}

// Where in `list`'s viewport the window point `pos` lies; nothing when outside it.
std::optional<QPoint> inViewport(const QAbstractItemView* list, const QWidget* window,
                                 const QPoint& pos) {
    const QPoint at = list->viewport()->mapFrom(window, pos);
    if (!list->viewport()->rect().contains(at))
        return std::nullopt;
    return at;
}

// The row a dragged row lands on: the one under the point, or the last below the rows.
int targetRow(const QAbstractItemView* list, const QPoint& at, int rows) {
    const QModelIndex index = list->indexAt(at);
    return index.isValid() ? index.row() : rows - 1;
}

} // namespace

QMimeData* TfrmDesign::rowDragData(const QAbstractItemView* list, int row) {
    auto* data = new QMimeData();
    data->setData(kRowFormat, QByteArray::number(QCoreApplication::applicationPid()) + ' ' +
                                  list->objectName().toLatin1() + ' ' + QByteArray::number(row));
    return data;
}

bool TfrmDesign::startRowDrag(QObject* viewport, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        const auto* press = static_cast<QMouseEvent*>(event);
        dragList_ = press->button() == Qt::LeftButton ? viewport : nullptr;
        dragStart_ = press->position().toPoint();
        return false;
    }
    if (event->type() != QEvent::MouseMove || dragList_ != viewport)
        return false;
    const auto* move = static_cast<QMouseEvent*>(event);
    if (!(move->buttons() & Qt::LeftButton)) {
        dragList_ = nullptr;
        return false;
    }
    if ((move->position().toPoint() - dragStart_).manhattanLength() <
        QApplication::startDragDistance())
        return false;
    dragList_ = nullptr;
    QAbstractItemView* list = viewport == lstArticles1->viewport()
                                  ? static_cast<QAbstractItemView*>(lstArticles1)
                                  : static_cast<QAbstractItemView*>(ListView);
    const QModelIndex index = list->indexAt(dragStart_);
    if (!index.isValid())
        return false;
    auto* drag = new QDrag(list);
    drag->setMimeData(rowDragData(list, index.row()));
    drag->exec(Qt::MoveAction);
    return true;
}

bool TfrmDesign::acceptsDrop(const QMimeData* data, const QPoint& pos) const {
    // Nothing lands while a command waits for the user in a dialog or message box.
    if (editDepth_ > 0 || QApplication::activeModalWidget())
        return false;
    if (qorlith::droppedDocument(data))
        return true;
    if (const std::optional<DraggedRow> dragged = draggedRow(data)) {
        if (dragged->list == lstArticles1->objectName())
            return dragged->row < lstArticles1->count() && inViewport(lstArticles1, this, pos);
        if (dragged->list == ListView->objectName())
            return dragged->row < rowCount() && inViewport(ListView, this, pos);
        return false;
    }
    return !qorlith::droppedJpegFiles(data).isEmpty() && canAddItem() &&
           inViewport(ListView, this, pos);
}

void TfrmDesign::dragEnterEvent(QDragEnterEvent* event) {
    const QMimeData* data = event->mimeData();
    if (!qorlith::droppedDocument(data) && !draggedRow(data) &&
        qorlith::droppedJpegFiles(data).isEmpty()) {
        event->ignore();
        return;
    }
    // Taken for the moves that follow, which say where a drop may land.
    event->accept();
    if (acceptsDrop(data, event->position().toPoint()))
        event->acceptProposedAction();
    else
        event->setDropAction(Qt::IgnoreAction);
}

void TfrmDesign::dragMoveEvent(QDragMoveEvent* event) {
    if (acceptsDrop(event->mimeData(), event->position().toPoint()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TfrmDesign::dropEvent(QDropEvent* event) {
    const QMimeData* data = event->mimeData();
    const QPoint pos = event->position().toPoint();
    if (!acceptsDrop(data, pos)) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // The prompts and boxes of an open or a picture drop come after the drop has ended, so the
    // program the files came from is not kept waiting for them.
    if (const std::optional<QString> document = qorlith::droppedDocument(data)) {
        QMetaObject::invokeMethod(
            this,
            [this, path = *document] {
                qorlith::runReported([this, path] { openDocumentFile(path); });
            },
            Qt::QueuedConnection);
    } else if (const std::optional<DraggedRow> dragged = draggedRow(data)) {
        if (dragged->list == lstArticles1->objectName())
            lstArticles1DragMove(dragged->row,
                                 targetRow(lstArticles1, *inViewport(lstArticles1, this, pos),
                                           lstArticles1->count()));
        else
            ListViewDragMove(dragged->row,
                             targetRow(ListView, *inViewport(ListView, this, pos), rowCount()));
    } else {
        QMetaObject::invokeMethod(
            this,
            [this, files = qorlith::droppedJpegFiles(data)] {
                qorlith::runReported([this, files] { ListViewDropPictures(files); });
            },
            Qt::QueuedConnection);
    }
}

void TfrmDesign::lstArticles1DragMove(int from, int to) {
    if (from < 0 || from >= lstArticles1->count() || to < 0 || to >= lstArticles1->count())
        return;
    if (from != currentSection()) {
        selectSection(from);
        ShowSectionItems();
    }
    const EditStep step(*this);
    for (int i = from; i > to; --i)
        cmdSplashMoveUpClick();
    for (int i = from; i < to; ++i)
        cmdSplashMoveDownClick();
    lstArticles1->scrollToItem(lstArticles1->item(to));
}

void TfrmDesign::ListViewDragMove(int from, int to) {
    if (from < 0 || from >= rowCount() || to < 0 || to >= rowCount())
        return;
    selectRow(from);
    const EditStep step(*this);
    for (int r = from; r > to; --r)
        cmdListMoveUpClick();
    for (int r = from; r < to; ++r)
        cmdListMoveDownClick();
    ListView->scrollToItem(ListView->topLevelItem(to));
}
