#include "FileListView.h"

#include "FileListDelegate.h"

#include <QDropEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QUrl>

#include <algorithm>
#include <cmath>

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

/// The path columns as the list's width grows by `to` pixels rather than by `from` from the width they were
/// set for. The source column takes the smaller half of an odd growth, the target column the rest, so that
/// the same growth always gives the same widths. A path column shrinks no further than MinPathColumnWidth,
/// or than it already is when it is narrower.
FileListView::ColumnWidths Grown(FileListView::ColumnWidths widths, int from, int to)
{
    const auto sourceShare = [](int growth) { return static_cast<int>(std::floor(growth / 2.0)); };
    const auto grow = [](int &width, int change) {
        width = std::max(width + change, std::min(width, FileListView::MinPathColumnWidth));
    };
    grow(widths[FileListView::SourceColumn], sourceShare(to) - sourceShare(from));
    grow(widths[FileListView::TargetColumn], (to - sourceShare(to)) - (from - sourceShare(from)));
    return widths;
}

} // namespace

FileListView::FileListView(QWidget *parent)
    : QTreeView(parent)
    , m_model(new FileListModel(this))
{
    setModel(m_model);
    for (int column = 0; const int width : { 280, 280, 80, 80, 190 })
        setColumnWidth(column++, width);
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);
    // A click on a header sorts the rows themselves (FileListModel::sort), so a row's number is its
    // place on screen, and a run goes top to bottom. The list starts in the order the files came,
    // without an indicator; the view disabled during a run takes no clicks on its header.
    header()->setSortIndicator(-1, Qt::AscendingOrder);
    setSortingEnabled(true);
    // Rows added later go at the end, so the list is no longer in the indicated order.
    connect(m_model, &QAbstractItemModel::rowsInserted, this,
        [this] { header()->setSortIndicator(-1, Qt::AscendingOrder); });
    setRootIsDecorated(false);
    setItemsExpandable(false);
    // Every row is one line high: the view then lays out any number of rows without asking each.
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The current row's outline is drawn by drawRow; the delegate leaves out the style's focus frame.
    setAllColumnsShowFocus(false);
    setItemDelegate(new FileListDelegate(this));
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setContextMenuPolicy(Qt::CustomContextMenu);
    // Files come from file managers; nothing is dragged out of or within the list.
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DropOnly);
    setDropIndicatorShown(false);
    viewport()->setAcceptDrops(true);
}

FileListView::ColumnWidths FileListView::columnWidths() const
{
    ColumnWidths widths;
    for (std::size_t column = 0; column < widths.size(); ++column)
        widths[column] = columnWidth(static_cast<int>(column));
    return widths;
}

void FileListView::setColumnWidths(const ColumnWidths &widths, int listWidth)
{
    for (std::size_t column = 0; column < widths.size(); ++column)
        setColumnWidth(static_cast<int>(column), widths[column]);
    m_baseWidth = listWidth;
    m_growth = 0;
    // A list not laid out yet fits them at its first resize.
    if (!testAttribute(Qt::WA_PendingResizeEvent))
        fitColumns();
}

FileListView::ColumnWidths FileListView::columnWidthsFor(int listWidth) const
{
    return m_baseWidth < 0 ? columnWidths() : Grown(columnWidths(), m_growth, listWidth - m_baseWidth);
}

void FileListView::fitColumns()
{
    if (m_baseWidth < 0) {
        m_baseWidth = width();
        m_growth = 0;
        return;
    }
    const int growth = width() - m_baseWidth;
    const ColumnWidths widths = Grown(columnWidths(), m_growth, growth);
    for (const Column column : { SourceColumn, TargetColumn })
        setColumnWidth(column, widths[column]);
    m_growth = growth;
}

void FileListView::resizeEvent(QResizeEvent *event)
{
    QTreeView::resizeEvent(event);
    fitColumns();
}

// Grid lines: a line under each row and one at the right of each cell. A style sheet could draw them
// too, but one on the items takes over painting them, selected rows included, from the style.
void FileListView::drawRow(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QTreeView::drawRow(painter, option, index);
    const QRect row = option.rect;
    painter->save();
    painter->setPen(palette().color(QPalette::Mid));
    painter->drawLine(row.left(), row.bottom(), row.right(), row.bottom());
    for (int column = 0; column < header()->count(); ++column) {
        const int right = columnViewportPosition(column) + columnWidth(column) - 1;
        painter->drawLine(right, row.top(), right, row.bottom());
    }
    painter->restore();
}

void FileListView::paintEvent(QPaintEvent *event)
{
    QTreeView::paintEvent(event);
    if (m_model->rowCount() > 0 && !m_dragFrame)
        return;
    QPainter painter(viewport());
    const QRect area = viewport()->rect();
    if (m_model->rowCount() == 0) {
        painter.setPen(palette().color(QPalette::PlaceholderText));
        painter.drawText(
            area, Qt::AlignCenter | Qt::TextWordWrap, QStringLiteral("将 MP3 文件或文件夹拖到这里"));
    }
    if (m_dragFrame) {
        const int thickness = 2;
        const QColor highlight = palette().color(QPalette::Highlight);
        painter.fillRect(area.left(), area.top(), area.width(), thickness, highlight);
        painter.fillRect(area.left(), area.bottom() - thickness + 1, area.width(), thickness, highlight);
        painter.fillRect(area.left(), area.top(), thickness, area.height(), highlight);
        painter.fillRect(area.right() - thickness + 1, area.top(), thickness, area.height(), highlight);
    }
}

void FileListView::showDragFrame(bool shown)
{
    if (m_dragFrame == shown)
        return;
    m_dragFrame = shown;
    viewport()->update();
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
    showDragFrame(true);
}

void FileListView::dragMoveEvent(QDragMoveEvent *event)
{
    if (!acceptsDrop(event)) {
        event->ignore();
        showDragFrame(false);
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void FileListView::dragLeaveEvent(QDragLeaveEvent *event)
{
    event->accept();
    showDragFrame(false);
}

void FileListView::dropEvent(QDropEvent *event)
{
    showDragFrame(false);
    if (!acceptsDrop(event)) {
        event->ignore();
        return;
    }
    const std::vector<std::filesystem::path> paths = LocalPaths(event->mimeData());
    event->setDropAction(Qt::CopyAction);
    event->accept();
    emit pathsDropped(paths);
}
