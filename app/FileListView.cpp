#include "FileListView.h"

#include <QKeyEvent>

#include <QDropEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QUrl>

#include <algorithm>

namespace {

// The bytes a file:// URL names. QUrl::toLocalFile decodes them as UTF-8 and so turns a name that is
// not UTF-8 into U+FFFD; its encoded path keeps every byte ("caf%E9.mp3").
std::vector<std::filesystem::path> LocalPaths(const QMimeData *data)
{
    std::vector<std::filesystem::path> paths;
    if (data == nullptr || !data->hasUrls())
        return paths;
    for (const QUrl &url : data->urls()) {
        if (!url.isLocalFile())
            continue;
        QByteArray bytes = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
        // A host is kept as toLocalFile keeps it, in the form of a network share.
        if (!url.host().isEmpty())
            bytes.prepend("//" + url.host(QUrl::FullyEncoded).toLatin1());
        if (!bytes.isEmpty())
            paths.push_back(bytes.toStdString());
    }
    return paths;
}

} // namespace

FileListView::FileListView(QWidget *parent)
    : QTreeView(parent)
    , m_model(new FileListModel(this))
{
    setModel(m_model);
    const int widths[FileListModel::ColumnCount] = { 280, 280, 80, 80, 190 };
    for (int column = 0; column < FileListModel::ColumnCount; ++column)
        setColumnWidth(column, widths[column]);
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    // Every row is one line high: the view then lays out any number of rows without asking each.
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAllColumnsShowFocus(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Grid lines between rows and columns, in the palette's colours (see followPalette).
    setStyleSheet(QStringLiteral(
        "QTreeView::item { border-right: 1px solid palette(mid); border-bottom: 1px solid palette(mid); }"));
    setContextMenuPolicy(Qt::CustomContextMenu);
    // Files come from file managers; nothing is dragged out of or within the list.
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DropOnly);
    setDropIndicatorShown(false);
    viewport()->setAcceptDrops(true);
}

void FileListView::followPalette()
{
    // The style sheet fixes the list's palette when it is applied, and its palette(...) colours with
    // it: the list takes its parent's palette again and the style sheet is applied anew.
    const QString sheet = styleSheet();
    setStyleSheet(QString());
    setPalette(QPalette());
    setStyleSheet(sheet);
}

void FileListView::setRowSelected(int row, bool selected)
{
    selectionModel()->select(m_model->index(row, 0),
        (selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) | QItemSelectionModel::Rows);
}

std::vector<int> FileListView::selectedRowNumbers() const
{
    // Read from the selection's ranges: asking the selection model row by row costs the number of
    // ranges for every row, which grows with the square of a scattered selection.
    std::vector<bool> selected(static_cast<std::size_t>(rowCount()), false);
    for (const QItemSelectionRange &range : selectionModel()->selection()) {
        if (!range.isValid() || range.parent().isValid())
            continue;
        for (int row = std::max(range.top(), 0); row <= range.bottom() && row < rowCount(); ++row)
            selected[static_cast<std::size_t>(row)] = true;
    }
    std::vector<int> rows;
    for (std::size_t row = 0; row < selected.size(); ++row) {
        if (selected[row])
            rows.push_back(static_cast<int>(row));
    }
    return rows;
}

void FileListView::mouseReleaseEvent(QMouseEvent *event)
{
    QTreeView::mouseReleaseEvent(event); // toggles a check box first, so the counts see it
    emit mouseClicked();
}

bool FileListView::acceptsDrop(const QDropEvent *event) const
{
    return isEnabled() && !LocalPaths(event->mimeData()).empty();
}

// Space gives every selected row the opposite of the current row's check, as file managers and mail
// programs do, instead of toggling the current row alone.
void FileListView::keyPressEvent(QKeyEvent *event)
{
    const QModelIndex current = currentIndex();
    if (event->key() != Qt::Key_Space || event->modifiers() != Qt::NoModifier || !current.isValid()) {
        QTreeView::keyPressEvent(event);
        return;
    }
    const bool checked = !m_model->isChecked(current.row());
    std::vector<int> rows = selectedRowNumbers();
    if (rows.empty())
        rows.push_back(current.row());
    for (const int row : rows)
        m_model->setChecked(row, checked);
    event->accept();
    emit checksToggled();
}

void FileListView::dragEnterEvent(QDragEnterEvent *event)
{
    if (!acceptsDrop(event)) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void FileListView::dragMoveEvent(QDragMoveEvent *event)
{
    if (!acceptsDrop(event)) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void FileListView::dragLeaveEvent(QDragLeaveEvent *event)
{
    event->accept();
}

void FileListView::dropEvent(QDropEvent *event)
{
    if (!acceptsDrop(event)) {
        event->ignore();
        return;
    }
    const std::vector<std::filesystem::path> paths = LocalPaths(event->mimeData());
    event->setDropAction(Qt::CopyAction);
    event->accept();
    emit pathsDropped(paths);
}
