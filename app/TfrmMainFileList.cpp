// The file list of the main window: adding files, the commands on its rows and its counts.
#include "TfrmMain.h"

#include "AnalyseFile.h"
#include "Desktop.h"
#include "FileListView.h"
#include "FileNames.h"
#include "SizeText.h"
#include "TfrmYesNo.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace {

QString Text(const std::string &utf8) { return QString::fromStdString(utf8); }

} // namespace

void TfrmMain::Button2Click()
{
    const QStringList chosen
        = m_desktop.chooseFiles(this, m_dialogFolder, QStringLiteral("MP3 文件  (*.mp3)"));
    m_dialogFiles = chosen;
    if (chosen.isEmpty())
        return;
    m_state.BatchFolder = FolderOf(chosen.first());
    m_state.TargetFolder = m_state.BatchFolder;
    AddSelectedFiles(chosen);
    if (ListView1->rowCount() > 0) {
        setListCommandsEnabled(true);
        showCountTexts(QStringLiteral("总计文件：   "));
        SaveSettings();
    }
}

void TfrmMain::AddSelectedFiles(const QStringList &paths)
{
    bool remembered = false;
    int answer = 0;
    for (const QString &path : paths) {
        const QString name = QFileInfo(path).fileName();
        const QString fullPath = m_state.BatchFolder + name;
        if (!IsResizedFileName(name)) {
            addRow(fullPath);
            continue;
        }
        // A result of an earlier run.
        if (!remembered && m_state.AddFilesMode == 3) {
            answer = m_desktop.askAboutResizedFile(this, name, m_osVersionNumber);
            remembered = answer == TfrmYesNo::YesToAll || answer == TfrmYesNo::NoToAll;
        }
        if (m_state.AddFilesMode == 1)
            answer = TfrmYesNo::NoToAll;
        else if (m_state.AddFilesMode == 2)
            answer = TfrmYesNo::YesToAll;

        if (answer == TfrmYesNo::Yes || answer == TfrmYesNo::YesToAll) {
            addRow(fullPath);
        } else if (answer == TfrmYesNo::No || answer == TfrmYesNo::NoToAll) {
            if (ListView1->rowCount() == 0)
                Button1->setEnabled(false);
        }
        // Any other answer comes from a mode outside 1 to 3: the file is passed over.
    }
}

void TfrmMain::addRow(const QString &fullPath)
{
    EstimateContext context = estimateContext();
    const QString target = TargetPath(m_state.TargetFolder, QFileInfo(fullPath).fileName());
    const QString size = Text(FileSizeText(LocalPath(fullPath), context.decimalSeparator));
    // The row is added whatever the analysis says: a file without a usable header shows "错误 ".
    ListView1->appendRow(fullPath, target, size, Text(AnalyseFile(LocalPath(fullPath), 0, 0, context)));
}

void TfrmMain::ComboBox1Change()
{
    for (int i = 0; i < ListView1->rowCount(); ++i) {
        QTreeWidgetItem *row = ListView1->row(i);
        EstimateContext context = estimateContext();
        const std::uint8_t accumulate = ListView1->isChecked(i) ? 1 : 0;
        row->setText(FileListView::EstimateColumn,
                     Text(AnalyseFile(LocalPath(row->text(FileListView::SourceColumn)), 0, accumulate, context)));
    }
}

int TfrmMain::CountChecked()
{
    int count = 0;
    for (int i = 0; i < ListView1->rowCount(); ++i) {
        if (ListView1->isChecked(i))
            ++count;
    }
    m_state.CheckedCount = count;
    return count;
}

void TfrmMain::Removefile1Click()
{
    if (ListView1->rowCount() == 0)
        return;
    // Deletes the selected row with the lowest index until none is selected.
    do {
        const QList<QTreeWidgetItem *> selected = ListView1->selectedItems();
        if (selected.isEmpty())
            break;
        QTreeWidgetItem *first = *std::min_element(selected.begin(), selected.end(),
                                                   [this](QTreeWidgetItem *a, QTreeWidgetItem *b) {
                                                       return ListView1->indexOfTopLevelItem(a)
                                                           < ListView1->indexOfTopLevelItem(b);
                                                   });
        delete first;
    } while (!ListView1->selectedItems().isEmpty());
    if (ListView1->rowCount() == 0)
        setListCommandsEnabled(false);
    ListView1Click();
}

void TfrmMain::Button4Click()
{
    const auto answer = m_desktop.showMessage({ this, QStringLiteral("确定要清除文件列表吗？"), QStringLiteral("Brimtoller"),
                                                QMessageBox::Question, QMessageBox::Yes | QMessageBox::No,
                                                QMessageBox::Yes });
    if (answer == QMessageBox::Yes) {
        ListView1->clear();
        setListCommandsEnabled(false);
    }
    ListView1Click();
}

void TfrmMain::Checkall1Click()
{
    if (ListView1->rowCount() == 0)
        return;
    for (int i = 0; i < ListView1->rowCount(); ++i)
        ListView1->setChecked(i, true);
    ListView1Click();
}

void TfrmMain::Uncheckall1Click()
{
    if (ListView1->rowCount() == 0)
        return;
    for (int i = 0; i < ListView1->rowCount(); ++i)
        ListView1->setChecked(i, false);
    ListView1Click();
}

void TfrmMain::ListView1Click() { showCountTexts(QStringLiteral("总计文件：")); }

void TfrmMain::showCountTexts(const QString &totalPrefix)
{
    // lblDone, then panel 2, each with a fresh count; then the number of rows in panel 1.
    lblDone->setText(QStringLiteral("文件完成： 0 /   ") + QString::number(CountChecked()));
    StatusPanels[2]->setText(QStringLiteral("文件完成： 0 /   ") + QString::number(CountChecked()));
    StatusPanels[1]->setText(totalPrefix + QString::number(ListView1->rowCount()));
}

void TfrmMain::setListCommandsEnabled(bool enabled)
{
    for (QWidget *control : { static_cast<QWidget *>(Button1), static_cast<QWidget *>(Button4),
                              static_cast<QWidget *>(ToolButton5), static_cast<QWidget *>(ToolButton2),
                              static_cast<QWidget *>(ToolButton3) })
        control->setEnabled(enabled);
    for (QAction *item : { Clearfilelist2, Removefile1, Removeselected2, Checkall1, Uncheckall1 })
        item->setEnabled(enabled);
}
