#pragma once

#include "FileRow.h"
#include "RowKeyMaker.h"

#include <QAbstractTableModel>

#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

/// The rows of the file list as a table of five columns (source, target, source size, estimated
/// size, status in the latest run) with a check box in the first. Every change that touches many rows is told
/// to the views in one signal, so that lists of tens of thousands of files stay fast.
class FileListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column {
        SourceColumn = 0,
        TargetColumn = 1,
        SizeColumn = 2,
        EstimateColumn = 3,
        StatusColumn = 4,
        ColumnCount = 5
    };

    explicit FileListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    /// Puts the rows in the order of a column, keeping the order of rows that are equal in it: the
    /// sources and targets by their text, the sizes by their bytes, the estimates by the estimated
    /// bytes (rows without an estimate before all others), the statuses by their text. Row numbers
    /// then follow the new order everywhere, selections and current rows with their rows. A column
    /// outside the table leaves the order as it is.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    const FileRow &row(int index) const { return m_rows[static_cast<std::size_t>(index)]; }
    /// The text of a cell as the list shows it: the sizes are written when they are shown.
    QString text(int row, int column) const;
    /// The decimal separator of the size texts; the user's locale's unless set.
    void setDecimalSeparator(const QString &separator);
    bool isChecked(int index) const { return row(index).checked; }
    void setChecked(int index, bool checked);
    /// Sets or clears every row's check box.
    void setAllChecked(bool checked);
    /// The number of rows whose check box is set.
    int checkedCount() const;

    /// Appends the rows at the end, in their order.
    void appendRows(std::vector<FileRow> rows);
    /// Removes the rows with these numbers (in any order; repeats and numbers outside the list are
    /// ignored); the other rows keep their order.
    void removeRowNumbers(std::vector<int> rows);
    void clear();
    /// Lets `estimate` renew every row's estimate, first row to last; the other columns stay.
    void updateEstimates(const std::function<void(FileRow &)> &estimate);
    /// Lets `target` renew every row's target, first row to last; the other columns stay.
    void updateTargets(const std::function<void(FileRow &)> &target);

    /// Whether a row has the same source or the same result as `keys`.
    bool holds(const RowKeys &keys) const;

    /// A run begins with these rows: they wait, every other row's status is cleared.
    void beginRun(const std::vector<int> &rows);
    void setStatus(int index, RowStatus status);
    /// A run ended early: the rows that still wait were stopped.
    void stopWaitingRows();
    /// The status cell's tooltip: the whole message of how the row's file ended.
    QString statusToolTip(int row) const;

private:
    void forgetKeys(const FileRow &row);
    /// Moves every persistent index to its row's new number, `newRow[old]`; -1 makes it invalid.
    void movePersistentIndexes(const std::vector<int> &newRow);
    void statusesChanged();

    std::vector<FileRow> m_rows;
    // Every row's keys, so that adding thousands of files asks no row whether it is the same file.
    std::unordered_set<std::string> m_sourceKeys;
    std::unordered_set<std::string> m_targetKeys;
    std::string m_decimalSeparator;
};
