// The file list of the main window: adding files (from the dialog, a drop or the command line), the
// commands on its rows and its counts.
#include "TfrmMain.h"

#include "AddProgress.h"
#include "AnalyseFile.h"
#include "AnalysisTexts.h"
#include "Desktop.h"
#include "DroppedFiles.h"
#include "FileListView.h"
#include "FileNames.h"
#include "SizeText.h"
#include "SourceAnalysis.h"
#include "TfrmYesNo.h"

#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QToolButton>

namespace {

QString Text(const std::string &utf8)
{
    return QString::fromStdString(utf8);
}

// Estimates a row's file at the selected preset, as the list shows it, and keeps what the estimate
// at any other preset needs. The result's tag size is read only for a file that gets an estimate.
void Estimate(FileRow &row, std::uint8_t accumulate, EstimateContext &context)
{
    const std::filesystem::path source = LocalPath(row.source);
    const SourceAnalysis analysis = AnalyseSource(source);
    std::int64_t tagBytes = 0;
    const auto resultTagBytes = [&] {
        tagBytes = context.resultTagBytes ? context.resultTagBytes(source) : 0;
        return tagBytes;
    };
    const std::string text = AnalysisAnswer(analysis, 0, accumulate, context, resultTagBytes);
    row.estimateText = Text(text);
    const bool estimated = analysis.header && text != AnalysisTexts::Error && text != AnalysisTexts::NoFile;
    row.basis = estimated ? std::optional(analysis.basis()) : std::nullopt;
    row.resultTagBytes = tagBytes;
}

} // namespace

void TfrmMain::Button2Click()
{
    if (m_adding)
        return;
    const QStringList chosen = m_desktop.chooseFiles(
        this, QString::fromStdString(m_state.settings.LastFolder), QStringLiteral("MP3 文件  (*.mp3)"));
    m_dialogFiles = chosen;
    if (chosen.isEmpty())
        return;
    m_state.BatchFolder = FolderOf(chosen.first());
    m_state.TargetFolder = m_state.BatchFolder;
    AddSelectedFiles(chosen);
    afterAdding();
}

void TfrmMain::AddSelectedFiles(const QStringList &paths)
{
    // The dialog's files all lie in the folder of the first one.
    QStringList fullPaths;
    fullPaths.reserve(paths.size());
    for (const QString &path : paths)
        fullPaths << m_state.BatchFolder + QFileInfo(path).fileName();
    QScopedValueRollback adding(m_adding, true);
    std::vector<FileRow> pending;
    AddProgress progress(this, m_progressDelay, [&] { flushRows(pending); });
    addRows(fullPaths, progress, pending);
}

void TfrmMain::AddDroppedPaths(const QStringList &paths)
{
    if (m_adding || paths.isEmpty())
        return;
    {
        QScopedValueRollback adding(m_adding, true);
        std::vector<FileRow> pending;
        AddProgress progress(this, m_progressDelay, [&] { flushRows(pending); });
        std::vector<std::filesystem::path> dropped;
        dropped.reserve(static_cast<std::size_t>(paths.size()));
        for (const QString &path : paths)
            dropped.push_back(LocalPath(path));
        const std::vector<std::filesystem::path> files
            = ExpandDroppedPaths(dropped, [&](int found) { return progress.step(found, 0); });
        QStringList fullPaths;
        fullPaths.reserve(static_cast<qsizetype>(files.size()));
        for (const std::filesystem::path &file : files)
            fullPaths << PathText(file);
        // Each file's result lies beside it; the dialog's folders stay as they were.
        addRows(fullPaths, progress, pending);
    }
    afterAdding();
}

void TfrmMain::ListView1DragDrop(const QStringList &paths)
{
    if (runInProgress())
        return;
    AddDroppedPaths(paths);
}

void TfrmMain::afterAdding()
{
    if (ListView1->rowCount() > 0) {
        setListCommandsEnabled(true);
        showCountTexts(QStringLiteral("总计文件：   "));
        SaveSettings();
    }
}

void TfrmMain::addRows(const QStringList &fullPaths, AddProgress &progress, std::vector<FileRow> &pending)
{
    EstimateContext context = estimateContext();
    bool remembered = false;
    int answer = 0;
    const int total = static_cast<int>(fullPaths.size());
    for (int i = 0; i < total; ++i) {
        const QString &fullPath = fullPaths[i];
        const QString name = QFileInfo(fullPath).fileName();
        if (!IsResizedFileName(name)) {
            pending.push_back(makeRow(fullPath, context));
        } else {
            // A result of an earlier run.
            if (!remembered && m_state.settings.AddFilesMode == 3) {
                flushRows(pending); // the list shows every row added before the question
                answer = m_desktop.askAboutResizedFile(this, name, m_osVersionNumber);
                remembered = answer == TfrmYesNo::YesToAll || answer == TfrmYesNo::NoToAll;
            }
            if (m_state.settings.AddFilesMode == 1)
                answer = TfrmYesNo::NoToAll;
            else if (m_state.settings.AddFilesMode == 2)
                answer = TfrmYesNo::YesToAll;

            if (answer == TfrmYesNo::Yes || answer == TfrmYesNo::YesToAll) {
                pending.push_back(makeRow(fullPath, context));
            } else if (answer == TfrmYesNo::No || answer == TfrmYesNo::NoToAll) {
                if (ListView1->rowCount() == 0 && pending.empty())
                    Button1->setEnabled(false);
            }
            // Any other answer comes from a mode outside 1 to 3: the file is passed over.
        }
        if (!progress.step(i + 1, total))
            break; // cancelled: what was added stays
    }
    flushRows(pending);
}

FileRow TfrmMain::makeRow(const QString &fullPath, EstimateContext &context)
{
    FileRow row;
    row.source = fullPath;
    row.target = TargetPath(FolderOf(fullPath), QFileInfo(fullPath).fileName());
    const std::filesystem::path local = LocalPath(fullPath);
    row.sizeText = Text(FileSizeText(local, context.decimalSeparator));
    // The row is added whatever the analysis says: a file without a usable header shows "错误 ".
    Estimate(row, 0, context);
    return row;
}

void TfrmMain::flushRows(std::vector<FileRow> &pending)
{
    ListView1->rows()->appendRows(std::move(pending));
    pending.clear();
}

void TfrmMain::ComboBox1Change()
{
    EstimateContext context = estimateContext();
    ListView1->rows()->updateEstimates(
        [&context](FileRow &row) { Estimate(row, row.checked ? 1 : 0, context); });
}

int TfrmMain::CountChecked()
{
    m_state.CheckedCount = ListView1->rows()->checkedCount();
    return m_state.CheckedCount;
}

void TfrmMain::Removefile1Click()
{
    if (ListView1->rowCount() == 0)
        return;
    // Every selected row goes, the others keep their order.
    ListView1->rows()->removeRowNumbers(ListView1->selectedRowNumbers());
    if (ListView1->rowCount() == 0)
        setListCommandsEnabled(false);
    ListView1Click();
}

void TfrmMain::Button4Click()
{
    const auto answer = m_desktop.showMessage(
        { this, QStringLiteral("确定要清除文件列表吗？"), QStringLiteral("Brimtoller"), QMessageBox::Question,
            QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes });
    if (answer == QMessageBox::Yes) {
        ListView1->rows()->clear();
        setListCommandsEnabled(false);
    }
    ListView1Click();
}

void TfrmMain::Checkall1Click()
{
    if (ListView1->rowCount() == 0)
        return;
    ListView1->rows()->setAllChecked(true);
    ListView1Click();
}

void TfrmMain::Uncheckall1Click()
{
    if (ListView1->rowCount() == 0)
        return;
    ListView1->rows()->setAllChecked(false);
    ListView1Click();
}

void TfrmMain::ListView1Click()
{
    showCountTexts(QStringLiteral("总计文件："));
}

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
