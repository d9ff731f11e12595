#pragma once

#include <QTreeWidget>

/// The file list: a checkable row per MP3 file, with the four columns source, target, source size
/// and estimated size. Tells the window about every mouse click in it, on a row or not.
class FileListView : public QTreeWidget
{
    Q_OBJECT
public:
    enum Column { SourceColumn = 0, TargetColumn = 1, SizeColumn = 2, EstimateColumn = 3 };

    explicit FileListView(QWidget *parent = nullptr);

    /// Appends a checked row.
    QTreeWidgetItem *appendRow(const QString &source, const QString &target, const QString &size,
                               const QString &estimate);
    int rowCount() const { return topLevelItemCount(); }
    QTreeWidgetItem *row(int index) const { return topLevelItem(index); }
    bool isChecked(int index) const;
    void setChecked(int index, bool checked);

signals:
    void mouseClicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
};
