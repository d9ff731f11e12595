/*
 * Keeps the file rows in a vector and shows them as a flat five-column table whose cell texts are
 * built on demand; the source column also carries each row's check box. A change to many rows is
 * told as one dataChanged range over a column, or as one layout change for scattered removals. Two
 * hash sets hold the rows' non-empty source and target keys, kept in step by appendRows,
 * removeRowNumbers and clear, so holds() answers without visiting rows. A run's statuses go from
 * Waiting, through setStatus, to Ended.
 */
#include "FileListModel.h"

#include "EstimateSize.h"
#include "FileNames.h"
#include "RunMessages.h"
#include "SizeText.h"

#include <QLocale>

#include <algorithm>

namespace {

QString Heading(int column)
{
    switch (column) {
    case FileListModel::SourceColumn:
        return QStringLiteral("源文件");
    case FileListModel::TargetColumn:
        return QStringLiteral("目标");
    case FileListModel::SizeColumn:
        return QStringLiteral("源文件大小");
    case FileListModel::EstimateColumn:
        return QStringLiteral("预计大小");
    case FileListModel::StatusColumn:
        return QStringLiteral("状态");
    default:
        return QString();
    }
}

QString StatusText(const RowStatus &status)
{
    switch (status.phase) {
    case RowStatus::Phase::None:
        return QString();
    case RowStatus::Phase::Waiting:
        return QStringLiteral("等待");
    case RowStatus::Phase::Encoding:
        return EncodingStatus(status.percent);
    case RowStatus::Phase::Ended:
        return status.outcome ? OutcomeStatus(*status.outcome) : QString();
    }
    return QString();
}

} // namespace

FileListModel::FileListModel(QObject *parent)
    : QAbstractTableModel(parent)
    , m_decimalSeparator(QString(QLocale().decimalPoint()).toStdString())
{ }

void FileListModel::setDecimalSeparator(const QString &separator)
{
    m_decimalSeparator = separator.toStdString();
    // Only the Size and Estimate columns use the separator, so the range spans those two columns
    // of every row; the guard avoids index(-1, ...) on an empty list.
    if (!m_rows.empty())
        emit dataChanged(index(0, SizeColumn), index(rowCount() - 1, EstimateColumn), { Qt::DisplayRole });
}

int FileListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int FileListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString FileListModel::text(int row, int column) const
{
    const FileRow &r = this->row(row);
    switch (column) {
    case SourceColumn:
        return PathText(r.source);
    case TargetColumn:
        return PathText(r.target);
    case SizeColumn:
        return QString::fromStdString(FileSizeText(r.sourceBytes, m_decimalSeparator));
    case EstimateColumn:
        return QString::fromStdString(EstimateText(r.estimate.outcome, r.estimate.size, m_decimalSeparator));
    case StatusColumn:
        return StatusText(r.status);
    default:
        return QString();
    }
}

QVariant FileListModel::data(const QModelIndex &index, int role) const
{
    // Rejects indexes from another model, indexes out of range, and indexes with a parent.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return QVariant();
    // Must come before the general tooltip case below, which would give the status cell's short
    // text instead of the whole message.
    if (role == Qt::ToolTipRole && index.column() == StatusColumn)
        return statusToolTip(index.row());
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return text(index.row(), index.column());
    if (role == Qt::CheckStateRole && index.column() == SourceColumn)
        return isChecked(index.row()) ? Qt::Checked : Qt::Unchecked;
    return QVariant();
}

bool FileListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Only the source column's check state can be set, and true is returned even when the state
    // was already the same.
    if (role != Qt::CheckStateRole || index.column() != SourceColumn
        || !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return false;
    // Any state but Checked, PartiallyChecked included, clears the box.
    setChecked(index.row(), value.value<Qt::CheckState>() == Qt::Checked);
    return true;
}

Qt::ItemFlags FileListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (index.column() == SourceColumn)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

QVariant FileListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < ColumnCount)
        return Heading(section);
    // Vertical headers and sections outside the table get the base class's answer.
    return QAbstractTableModel::headerData(section, orientation, role);
}

void FileListModel::setChecked(int index, bool checked)
{
    FileRow &r = m_rows[static_cast<std::size_t>(index)];
    if (r.checked == checked)
        return;
    r.checked = checked;
    const QModelIndex cell = this->index(index, SourceColumn);
    emit dataChanged(cell, cell, { Qt::CheckStateRole });
}

void FileListModel::setAllChecked(bool checked)
{
    if (m_rows.empty())
        return;
    for (FileRow &r : m_rows)
        r.checked = checked;
    // One signal covers the whole source column instead of one per row.
    emit dataChanged(index(0, SourceColumn), index(rowCount() - 1, SourceColumn), { Qt::CheckStateRole });
}

int FileListModel::checkedCount() const
{
    return static_cast<int>(
        std::count_if(m_rows.begin(), m_rows.end(), [](const FileRow &r) { return r.checked; }));
}

void FileListModel::appendRows(std::vector<FileRow> rows)
{
    if (rows.empty())
        return;
    const int first = rowCount();
    for (const FileRow &r : rows) {
        // Empty keys are never stored, so an empty key passed to holds() finds nothing.
        if (!r.sourceKey.empty())
            m_sourceKeys.insert(r.sourceKey);
        if (!r.targetKey.empty())
            m_targetKeys.insert(r.targetKey);
    }
    // The keys are recorded before the rows go in, and the new rows form one block: 3 rows added
    // to 10 become rows 10 to 12.
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(rows.size()) - 1);
    m_rows.insert(m_rows.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
    endInsertRows();
}

void FileListModel::removeRowNumbers(std::vector<int> rows)
{
    const int count = rowCount();
    std::vector<bool> removed(m_rows.size(), false);
    int removing = 0;
    int first = count;
    int last = -1;
    // Marks each valid row once: {7, 3, 5, 3, -1} in a 10-row list gives removing 3, first 3 and
    // last 7.
    for (int row : rows) {
        if (row < 0 || row >= count || removed[static_cast<std::size_t>(row)])
            continue;
        removed[static_cast<std::size_t>(row)] = true;
        ++removing;
        first = std::min(first, row);
        last = std::max(last, row);
    }
    if (removing == 0)
        return;

    // The marked rows are contiguous only when their span equals their count: {4, 5, 6} gives 6 -
    // 4 + 1 = 3, while {3, 5, 7} spans 5.
    if (last - first + 1 == removing) {
        // One block of rows: the plain removal signals.
        beginRemoveRows(QModelIndex(), first, last);
        for (int row = first; row <= last; ++row)
            forgetKeys(m_rows[static_cast<std::size_t>(row)]);
        m_rows.erase(m_rows.begin() + first, m_rows.begin() + last + 1);
        endRemoveRows();
        return;
    }

    // Rows scattered over the list. Removing them block by block would move the rows behind each
    // block and relayout the views once per block, which grows with the square of the list. Qt has no
    // signal for many blocks at once, so this is told as one change of layout in which every
    // persistent index (selection, current row) moves to its row's new place, or becomes invalid
    // when its row goes; views keep their scroll position and current row.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::NoLayoutChangeHint);
    // Compacts the rows in place, keeping their order, and maps each old row to its new number or
    // to -1: removing rows 1 and 3 of 5 gives newRow {0, -1, 1, -1, 2}.
    std::vector<int> newRow(m_rows.size(), -1);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        if (removed[i]) {
            forgetKeys(m_rows[i]);
            continue;
        }
        newRow[i] = static_cast<int>(kept);
        if (kept != i)
            m_rows[kept] = std::move(m_rows[i]);
        ++kept;
    }
    m_rows.resize(kept);
    // Persistent indexes still carry the old row numbers here, so they are bounded by the old
    // count and mapped through newRow.
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex &index : from) {
        const int row
            = index.row() >= 0 && index.row() < count ? newRow[static_cast<std::size_t>(index.row())] : -1;
        to.append(row >= 0 ? this->index(row, index.column()) : QModelIndex());
    }
    // This happens between layoutAboutToBeChanged and layoutChanged, so the views find the moved
    // indexes when they lay out again.
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::NoLayoutChangeHint);
}

void FileListModel::clear()
{
    // A reset tells the views in one step that every row is gone; the key sets are emptied along
    // with the rows.
    beginResetModel();
    m_rows.clear();
    m_sourceKeys.clear();
    m_targetKeys.clear();
    endResetModel();
}

void FileListModel::updateEstimates(const std::function<void(FileRow &)> &estimate)
{
    for (FileRow &r : m_rows)
        estimate(r);
    // Only the Estimate column is reported as changed.
    if (!m_rows.empty())
        emit dataChanged(
            index(0, EstimateColumn), index(rowCount() - 1, EstimateColumn), { Qt::DisplayRole });
}

void FileListModel::updateTargets(const std::function<void(FileRow &)> &target)
{
    for (FileRow &r : m_rows)
        target(r);
    if (!m_rows.empty())
        emit dataChanged(index(0, TargetColumn), index(rowCount() - 1, TargetColumn), { Qt::DisplayRole });
}

void FileListModel::forgetKeys(const FileRow &row)
{
    if (!row.sourceKey.empty())
        m_sourceKeys.erase(row.sourceKey);
    if (!row.targetKey.empty())
        m_targetKeys.erase(row.targetKey);
}

bool FileListModel::holds(const RowKeys &keys) const
{
    // Either key alone matches: the same source file, or another source with the same result.
    return m_sourceKeys.contains(keys.source) || m_targetKeys.contains(keys.target);
}

void FileListModel::beginRun(const std::vector<int> &rows)
{
    // Every status is cleared first, so rows left out of this run show nothing in the status
    // column.
    for (FileRow &r : m_rows)
        r.status = RowStatus {};
    for (int row : rows) {
        if (row >= 0 && row < rowCount())
            m_rows[static_cast<std::size_t>(row)].status.phase = RowStatus::Phase::Waiting;
    }
    statusesChanged();
}

void FileListModel::setStatus(int index, RowStatus status)
{
    if (index < 0 || index >= rowCount())
        return;
    m_rows[static_cast<std::size_t>(index)].status = std::move(status);
    const QModelIndex cell = this->index(index, StatusColumn);
    // The tooltip role is reported too, since the status tooltip is built from the status.
    emit dataChanged(cell, cell, { Qt::DisplayRole, Qt::ToolTipRole });
}

void FileListModel::stopWaitingRows()
{
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        RowStatus &status = m_rows[i].status;
        if (status.phase != RowStatus::Phase::Waiting)
            continue;
        FileOutcome stopped;
        // The outcome's id is the row's current number.
        stopped.id = static_cast<int>(i);
        stopped.kind = FileOutcome::Kind::Stopped;
        // Ended with percent 0 and the stopped outcome, so the status cell shows that outcome's
        // text.
        status = RowStatus { RowStatus::Phase::Ended, 0, stopped };
    }
    statusesChanged();
}

QString FileListModel::statusToolTip(int row) const
{
    const FileRow &r = this->row(row);
    // Only an ended row with an outcome has a whole message; an empty message, or any other phase,
    // falls back to the status cell's text.
    if (r.status.phase == RowStatus::Phase::Ended && r.status.outcome) {
        const QString message = OutcomeMessage(*r.status.outcome, PathText(r.source), PathText(r.target));
        if (!message.isEmpty())
            return message;
    }
    return StatusText(r.status);
}

void FileListModel::statusesChanged()
{
    if (!m_rows.empty())
        emit dataChanged(index(0, StatusColumn), index(rowCount() - 1, StatusColumn),
            { Qt::DisplayRole, Qt::ToolTipRole });
}
