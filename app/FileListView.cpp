#include "FileListView.h"

#include <QHeaderView>

FileListView::FileListView(QWidget *parent)
    : QTreeWidget(parent)
{
    setColumnCount(4);
    setHeaderLabels({ QStringLiteral("源文件"), QStringLiteral("目标"), QStringLiteral("源文件大小"),
                      QStringLiteral("预计大小") });
    const int widths[] = { 280, 280, 80, 80 };
    for (int column = 0; column < 4; ++column)
        setColumnWidth(column, widths[column]);
    header()->setStretchLastSection(false);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAllColumnsShowFocus(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Grid lines between rows and columns.
    setStyleSheet(QStringLiteral("QTreeView::item { border-right: 1px solid #d8d8d8; border-bottom: 1px solid #d8d8d8; }"));
    setContextMenuPolicy(Qt::CustomContextMenu);
}

QTreeWidgetItem *FileListView::appendRow(const QString &source, const QString &target, const QString &size,
                                         const QString &estimate)
{
    auto *item = new QTreeWidgetItem(this, { source, target, size, estimate });
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(SourceColumn, Qt::Checked);
    return item;
}

bool FileListView::isChecked(int index) const { return row(index)->checkState(SourceColumn) == Qt::Checked; }

void FileListView::setChecked(int index, bool checked)
{
    row(index)->setCheckState(SourceColumn, checked ? Qt::Checked : Qt::Unchecked);
}

void FileListView::mouseReleaseEvent(QMouseEvent *event)
{
    QTreeWidget::mouseReleaseEvent(event); // toggles a check box first, so the counts see it
    emit mouseClicked();
}
