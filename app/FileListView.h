#pragma once

#include "FileListModel.h"

#include <QTreeView>

#include <array>
#include <filesystem>
#include <vector>

/// The file list: a checkable row per MP3 file, with the five columns source, target, source size,
/// estimated size and status, over a FileListModel; a click on a header sorts the rows by that
/// column, ascending, then descending. Tells the window about every mouse click in it, on a row
/// or not, and about local files and folders dropped on it while it is enabled (it is not during a
/// run). Every colour it paints comes from its palette: the grid lines in Mid, a hint in the middle of
/// an empty list in PlaceholderText, and a frame in Highlight while it would accept what is dragged
/// over it. The two path columns share whatever width the list gains or loses.
class FileListView : public QTreeView
{
    Q_OBJECT
public:
    enum Column {
        SourceColumn = FileListModel::SourceColumn,
        TargetColumn = FileListModel::TargetColumn,
        SizeColumn = FileListModel::SizeColumn,
        EstimateColumn = FileListModel::EstimateColumn,
        StatusColumn = FileListModel::StatusColumn
    };

    explicit FileListView(QWidget *parent = nullptr);

    FileListModel *rows() const { return m_model; }
    int rowCount() const { return m_model->rowCount(); }
    QString text(int row, int column) const { return m_model->text(row, column); }
    bool isChecked(int row) const { return m_model->isChecked(row); }
    void setChecked(int row, bool checked) { m_model->setChecked(row, checked); }
    /// The narrowest a path column gets when the list shrinks.
    static constexpr int MinPathColumnWidth = 100;
    using ColumnWidths = std::array<int, FileListModel::ColumnCount>;

    /// Gives the columns `widths`, meant for a list `listWidth` pixels wide: the path columns take
    /// their share of the difference once the list has another width.
    void setColumnWidths(const ColumnWidths &widths, int listWidth);
    /// The widths the columns would have in a list `listWidth` pixels wide.
    ColumnWidths columnWidthsFor(int listWidth) const;
    /// Selects or deselects a whole row, leaving the others as they are.
    void setRowSelected(int row, bool selected);
    /// The numbers of the selected rows, lowest first.
    std::vector<int> selectedRowNumbers() const;

signals:
    void mouseClicked();
    /// Space changed the check boxes of the selected rows.
    void checksToggled();
    /// Local files and folders dropped on the list, in the order the drop gave them, as the bytes
    /// their URLs name.
    void pathsDropped(const std::vector<std::filesystem::path> &paths);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void drawRow(
        QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void resizeEvent(QResizeEvent *event) override;

private:
    bool acceptsDrop(const QDropEvent *event) const;
    void showDragFrame(bool shown);
    ColumnWidths columnWidths() const;
    /// Gives the path columns their share of the list's growth since the columns were set.
    void fitColumns();

    FileListModel *m_model;
    bool m_dragFrame = false; // an acceptable drag is over the list
    // The list width the columns were set for (-1 before the list is first laid out or given widths), and
    // how much wider than that the path columns have been made since.
    int m_baseWidth = -1;
    int m_growth = 0;
};
