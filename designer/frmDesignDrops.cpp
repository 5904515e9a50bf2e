// Drag and drop on the main window: a document dropped anywhere opens as Open does, picture files
// dropped on the item list become picture items, and rows dragged within a list move there.
#include "designer/frmDesignUnit.h"

#include "designer/picturecommands.h"
#include "ui/app.h"
#include "ui/filedrop.h"

#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QFrame>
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

std::optional<TfrmDesign::RowDrop> TfrmDesign::rowDropAt(const QMimeData* data,
                                                         const QPoint& pos) const {
    const std::optional<DraggedRow> dragged = draggedRow(data);
    if (!dragged)
        return std::nullopt;
    QAbstractItemView* list = nullptr;
    if (dragged->list == lstArticles1->objectName())
        list = lstArticles1;
    else if (dragged->list == ListView->objectName())
        list = ListView;
    const int rows = list ? list->model()->rowCount() : 0;
    const std::optional<QPoint> at = list ? inViewport(list, this, pos) : std::nullopt;
    if (!at || dragged->row < 0 || dragged->row >= rows)
        return std::nullopt;
    // The row under the point, or the last one below the rows.
    const QModelIndex under = list->indexAt(*at);
    return RowDrop{list, dragged->row, under.isValid() ? under.row() : rows - 1};
}

void TfrmDesign::showDropMark(const std::optional<RowDrop>& drop) {
    if (!drop) {
        hideDropMark();
        return;
    }
    if (!dropMark_) {
        dropMark_ = new QFrame(this);
        dropMark_->setObjectName(QStringLiteral("dropMark"));
        dropMark_->setFrameShape(QFrame::Box);
        dropMark_->setLineWidth(2);
        dropMark_->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    dropMark_->setParent(drop->list->viewport());
    dropMark_->setGeometry(drop->list->visualRect(drop->list->model()->index(drop->to, 0)));
    dropMark_->show();
    dropMark_->raise();
}

void TfrmDesign::hideDropMark() {
    if (dropMark_)
        dropMark_->hide();
}

bool TfrmDesign::acceptsDrop(const QMimeData* data, const QPoint& pos) const {
    // Nothing lands while a command waits for the user in a dialog or message box.
    if (editDepth_ > 0 || QApplication::activeModalWidget())
        return false;
    if (draggedRow(data)) // our own format, which carries no files
        return rowDropAt(data, pos).has_value();
    if (qorlith::droppedDocument(data))
        return true;
    return !qorlith::designer::droppedPictureFiles(data).isEmpty() && canAddItem() &&
           inViewport(ListView, this, pos);
}

void TfrmDesign::dragEnterEvent(QDragEnterEvent* event) {
    const QMimeData* data = event->mimeData();
    if (!qorlith::droppedDocument(data) && !draggedRow(data) &&
        qorlith::designer::droppedPictureFiles(data).isEmpty()) {
        event->ignore();
        return;
    }
    // Taken for the moves that follow, which say where a drop may land.
    event->accept();
    const QPoint pos = event->position().toPoint();
    const bool accepted = acceptsDrop(data, pos);
    if (accepted)
        event->acceptProposedAction();
    else
        event->setDropAction(Qt::IgnoreAction);
    showDropMark(accepted ? rowDropAt(data, pos) : std::nullopt);
}

void TfrmDesign::dragMoveEvent(QDragMoveEvent* event) {
    const QMimeData* data = event->mimeData();
    const QPoint pos = event->position().toPoint();
    const bool accepted = acceptsDrop(data, pos);
    if (accepted)
        event->acceptProposedAction();
    else
        event->ignore();
    showDropMark(accepted ? rowDropAt(data, pos) : std::nullopt);
}

void TfrmDesign::dragLeaveEvent(QDragLeaveEvent* event) {
    hideDropMark();
    QMainWindow::dragLeaveEvent(event);
}

void TfrmDesign::dropEvent(QDropEvent* event) {
    const QMimeData* data = event->mimeData();
    const QPoint pos = event->position().toPoint();
    hideDropMark();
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
    } else if (const std::optional<RowDrop> drop = rowDropAt(data, pos)) {
        if (drop->list == lstArticles1)
            lstArticles1DragMove(drop->from, drop->to);
        else
            ListViewDragMove(drop->from, drop->to);
    } else {
        QMetaObject::invokeMethod(
            this,
            [this, files = qorlith::designer::droppedPictureFiles(data)] {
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
