#pragma once

#include "FileListModel.h"

#include <QTreeView>

#include <filesystem>
#include <vector>

/// The file list: a checkable row per MP3 file, with the five columns source, target, source size,
/// estimated size and status, over a FileListModel. Tells the window about every mouse click in it, on a row
/// or not, and about local files and folders dropped on it while it is enabled (it is not during a
/// run).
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
    /// Takes the parent's palette again, the grid lines' colours with it; for a palette change.
    void followPalette();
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

private:
    bool acceptsDrop(const QDropEvent *event) const;

    FileListModel *m_model;
};
