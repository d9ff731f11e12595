// The file list of the main window: adding files (from the dialog, a drop or the command line), the
// commands on its rows and its counts.
#include "TfrmMain.h"

#include "AddProgress.h"
#include "Desktop.h"
#include "DroppedFiles.h"
#include "EarlierResults.h"
#include "FileListView.h"
#include "FileNames.h"
#include "MountInfo.h"
#include "ResultPlacement.h"
#include "RowEstimate.h"
#include "RowKeyMaker.h"
#include "TfrmYesNo.h"

#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QToolButton>

#include <unordered_set>

namespace {

// Where results go into a result folder: below it, the deepest folder common to the checked sources
// is mirrored.
struct MirrorInto
{
    // The deepest folder common to all checked sources, found by CommonRoot; each source's path
    // below it is repeated below `folder`.
    std::filesystem::path root;
    std::filesystem::path folder;
    // The file system kind of the result folder, read once from the process's own mount table and
    // passed to MirroredTarget for every source.
    FileSystemKind kind;

    // Built once per pass, so every row's target is worked out against the same root, folder and
    // kind.
    MirrorInto(const std::vector<std::filesystem::path> &checked, std::filesystem::path resultFolder)
        : root(CommonRoot(checked))
        , folder(std::move(resultFolder))
        , kind(MountInfo::ReadOwn().KindOf(folder))
    { }
    std::filesystem::path operator()(const std::filesystem::path &source) const
    {
        return MirroredTarget(source, root, folder, kind);
    }
};

// Collects the checked rows' sources in list order. Only checked rows shape the common root, so
// checking or unchecking one row can move every target in a result folder.
std::vector<std::filesystem::path> CheckedSources(const FileListModel &rows)
{
    std::vector<std::filesystem::path> checked;
    for (int i = 0; i < rows.rowCount(); ++i)
        if (rows.row(i).checked)
            checked.push_back(rows.row(i).source);
    return checked;
}

// Maps the yes/no dialog's result onto EarlierResults' answers; any result other than the four
// buttons becomes Other, and EarlierResults decides what that means.
EarlierResults::Answer AnswerOf(int modalResult)
{
    switch (modalResult) {
    case TfrmYesNo::Yes:
        return EarlierResults::Answer::Yes;
    case TfrmYesNo::YesToAll:
        return EarlierResults::Answer::YesToAll;
    case TfrmYesNo::No:
        return EarlierResults::Answer::No;
    case TfrmYesNo::NoToAll:
        return EarlierResults::Answer::NoToAll;
    default:
        return EarlierResults::Answer::Other;
    }
}

// The message for files the add-files dialog named by a text that is not their name: the dialog can
// show a name that is not UTF-8 (with U+FFFD) but hands back only the text. A drop gives the bytes.
QString UnnamableFilesMessage(const QStringList &paths)
{
    // All the names go into one sentence, so several such files give a single warning; the pronoun
    // turns plural when there is more than one path.
    return QStringLiteral("文件“") + paths.join(QStringLiteral("”、“"))
        + QStringLiteral("”的名称不是有效的 UTF-8 文本，无法从文件对话框添加；请把")
        + (paths.size() > 1 ? QStringLiteral("它们") : QStringLiteral("它")) + QStringLiteral("拖到列表中。");
}

} // namespace

void TfrmMain::Button2Click()
{
    // Ignored while another add is under way: m_adding stays set for all of an add.
    if (m_adding)
        return;
    const QStringList chosen
        = m_desktop.chooseFiles(this, addDialogFolder(), QStringLiteral("MP3 文件  (*.mp3)"));
    // Kept even when empty, so it always holds what the latest dialog returned.
    m_dialogFiles = chosen;
    if (chosen.isEmpty())
        return;
    // AddSelectedFiles builds every full path from BatchFolder, so it must be set before that
    // call; the target folder follows the batch folder.
    m_state.BatchFolder = FolderOf(chosen.first());
    m_state.TargetFolder = m_state.BatchFolder;
    AddSelectedFiles(chosen);
    // afterAdding changes nothing if the list is still empty.
    afterAdding();
}

QString TfrmMain::addDialogFolder() const
{
    return QString::fromStdString(m_state.settings.LastFolder);
}

void TfrmMain::AddFolder1Click()
{
    if (m_adding)
        return;
    const QString folder = m_desktop.chooseFolder(this, addDialogFolder());
    // An empty answer adds nothing; a chosen folder goes the way of a dropped one, so every MP3
    // file below it is added.
    if (!folder.isEmpty())
        AddDroppedPaths({ LocalPath(folder) });
}

void TfrmMain::AddSelectedFiles(const QStringList &paths)
{
    // The dialog's files all lie in the folder of the first one.
    std::vector<std::filesystem::path> fullPaths;
    fullPaths.reserve(static_cast<std::size_t>(paths.size()));
    QStringList unnamable;
    for (const QString &path : paths) {
        // Only the file name of each returned path is used; the folder always comes from
        // BatchFolder.
        const QString fullPath = m_state.BatchFolder + QFileInfo(path).fileName();
        std::filesystem::path local = LocalPath(fullPath);
        std::error_code error;
        // A name with U+FFFD that does exist on disk is kept, since the character is then really
        // part of its name. With the error_code, a failed check counts as not existing instead of
        // throwing.
        if (fullPath.contains(QChar::ReplacementCharacter) && !std::filesystem::exists(local, error))
            unnamable << fullPath;
        else
            fullPaths.push_back(std::move(local));
    }
    // The warning comes first; the files with usable names are still added after it.
    if (!unnamable.isEmpty())
        m_desktop.showMessage({ this, UnnamableFilesMessage(unnamable), m_state.ApplicationTitle,
            QMessageBox::Warning, QMessageBox::Ok, QMessageBox::NoButton });
    // Restored when the function returns, whether or not adding was cancelled.
    QScopedValueRollback adding(m_adding, true);
    std::vector<FileRow> pending;
    // The callback moves the gathered rows into the list; AddProgress decides when to call it.
    AddProgress progress(this, m_progressDelay, [&] { flushRows(pending); });
    addRows(fullPaths, progress, pending);
}

void TfrmMain::AddDroppedPaths(const std::vector<std::filesystem::path> &paths)
{
    // An empty drop, or one during another add, does nothing, not even afterAdding.
    if (m_adding || paths.empty())
        return;
    {
        // The inner scope ends the rollback and destroys the progress object before afterAdding,
        // so m_adding is false again when the settings are saved.
        QScopedValueRollback adding(m_adding, true);
        std::vector<FileRow> pending;
        AddProgress progress(this, m_progressDelay, [&] { flushRows(pending); });
        // Folder expansion reports how many files it has found, with a total of 0; the step's
        // answer goes back to ExpandDroppedPaths.
        const std::vector<std::filesystem::path> files
            = ExpandDroppedPaths(paths, [&](int found) { return progress.step(found, 0); });
        // Each file's result lies beside it; the dialog's folders stay as they were.
        addRows(files, progress, pending);
    }
    afterAdding();
}

void TfrmMain::ListView1DragDrop(const std::vector<std::filesystem::path> &paths)
{
    // Nothing is added while a run is in progress.
    if (runInProgress())
        return;
    AddDroppedPaths(paths);
}

void TfrmMain::afterAdding()
{
    // Only with rows in the list: the list commands come on, the counts show and the settings are
    // saved.
    if (ListView1->rowCount() > 0) {
        setListCommandsEnabled(true);
        showCountTexts(QStringLiteral("总计文件：   "));
        SaveSettings();
    }
}

void TfrmMain::addRows(
    const std::vector<std::filesystem::path> &fullPaths, AddProgress &progress, std::vector<FileRow> &pending)
{
    // Taken once, so every row of this add is estimated at the same bitrate, tag and channel mode.
    const RowEstimateChoices choices = estimateChoices();
    // Local to this call, so whatever it remembers from earlier answers lasts only for the files
    // of this add.
    EarlierResults earlier(m_state.settings.AddFilesMode);
    const FileListModel *rows = ListView1->rows();
    RowKeyMaker keyMaker;
    // The keys of the rows this call adds, which the list holds only once they are flushed.
    std::unordered_set<std::string> addedSources;
    std::unordered_set<std::string> addedTargets;
    const int total = static_cast<int>(fullPaths.size());
    // Read once; a settings change during the questions does not affect this add.
    const bool intoFolder = m_state.settings.ResultPlace == Settings::IntoFolder;
    const std::filesystem::path resultFolder = m_state.settings.ResultFolder;
    for (int i = 0; i < total; ++i) {
        const std::filesystem::path &fullPath = fullPaths[static_cast<std::size_t>(i)];
        // The results of a run into a folder are never sources of one.
        if (intoFolder && !resultFolder.empty() && IsInside(fullPath, resultFolder)) {
            // A skipped file still advances the progress; a false answer means the user cancelled,
            // and the loop ends.
            if (!progress.step(i + 1, total))
                break;
            continue;
        }
        const std::filesystem::path name = fullPath.filename();
        // A file the list holds, or one whose result another row makes, is passed over before
        // anything is asked about it.
        RowKeys keys = keyMaker.keysOf(fullPath, TargetPathOf(fullPath));
        // A duplicate is checked three ways: against the list, and against the sources and targets
        // already gathered in this call. For example, the same file dropped twice finds its source
        // key in addedSources on its second turn.
        if (rows->holds(keys) || addedSources.contains(keys.source) || addedTargets.contains(keys.target)) {
            if (!progress.step(i + 1, total))
                break;
            continue;
        }
        const EarlierResults::Decision decision = earlier.next(name, [&] {
            flushRows(pending); // the list shows every row added before the question
            // The user's answer goes through AnswerOf; EarlierResults asks only when its mode and
            // earlier answers leave the file undecided.
            return AnswerOf(m_desktop.askAboutResizedFile(this, PathText(name), m_osVersionNumber));
        });
        if (decision == EarlierResults::Decision::Add) {
            FileRow row = MakeRow(fullPath, choices);
            // The keys go into the sets before being moved into the row; moving first would insert
            // emptied strings.
            addedSources.insert(keys.source);
            addedTargets.insert(keys.target);
            row.sourceKey = std::move(keys.source);
            row.targetKey = std::move(keys.target);
            pending.push_back(std::move(row));
        } else if (decision == EarlierResults::Decision::Skip) {
            // With nothing in the list and nothing pending, a skipped file leaves the resize
            // button disabled.
            if (ListView1->rowCount() == 0 && pending.empty())
                Button1->setEnabled(false);
        }
        if (!progress.step(i + 1, total))
            break; // cancelled: what was added stays
    }
    // Whatever is still pending, including after a cancel, reaches the list here.
    flushRows(pending);
}

void TfrmMain::flushRows(std::vector<FileRow> &pending)
{
    ListView1->rows()->appendRows(std::move(pending));
    // Clearing after the move leaves the vector plainly empty for the next rows gathered.
    pending.clear();
}

void TfrmMain::ComboBox1Change()
{
    const RowEstimateChoices choices = estimateChoices();
    // Every row is estimated again with the new preset's choices.
    ListView1->rows()->updateEstimates([&choices](FileRow &row) { EstimateRow(row, choices); });
}

int TfrmMain::CountChecked()
{
    // Stored in the state as well; the run's done count is shown against it.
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
    // Refreshes the counts, and the targets with them.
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
    // Runs whatever the answer, so the counts always match the list.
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

int TfrmMain::currentRow() const
{
    const QModelIndex current = ListView1->currentIndex();
    // -1 when the list has no current row; the commands below treat that as nothing to act on.
    return current.isValid() ? current.row() : -1;
}

void TfrmMain::PopupMenu1Popup()
{
    const int row = currentRow();
    OpenFolder1->setEnabled(row >= 0);
    std::error_code error;
    // Open result is enabled only when the row's target exists as a regular file; an error in the
    // check counts as no file.
    OpenResult1->setEnabled(row >= 0
        && std::filesystem::is_regular_file(
            LocalPath(ListView1->text(row, FileListView::TargetColumn)), error));
}

void TfrmMain::OpenFolder1Click()
{
    const int row = currentRow();
    if (row < 0)
        return;
    const QString source = rowSource(row);
    // Opens the folder of the row's source; if that fails, OpenOrWarn warns with the given text.
    OpenOrWarn(
        this, m_desktop, FolderOf(source), QStringLiteral("无法打开文件“%1”所在的文件夹：（").arg(source));
}

void TfrmMain::OpenResult1Click()
{
    const int row = currentRow();
    if (row < 0)
        return;
    const QString target = ListView1->text(row, FileListView::TargetColumn);
    OpenOrWarn(this, m_desktop, target, QStringLiteral("无法打开文件“%1”：（").arg(target));
}

void TfrmMain::updateTargets()
{
    const Settings &settings = m_state.settings;
    FileListModel *rows = ListView1->rows();
    // Beside their sources the targets never change once made; only a change of place renews them.
    if (settings.ResultPlace == Settings::Beside && m_targetsPlace == Settings::Beside)
        return;
    m_targetsPlace = settings.ResultPlace;
    if (settings.ResultPlace == Settings::Replace) {
        // Replacing means each result overwrites its own source.
        rows->updateTargets([](FileRow &row) { row.target = row.source; });
    } else if (settings.ResultPlace == Settings::IntoFolder) {
        // The common root comes from the checked rows only, but every row gets a mirrored target.
        // These targets are rebuilt on every call, since checks may have changed.
        const MirrorInto mirror(CheckedSources(*rows), settings.ResultFolder);
        rows->updateTargets([&mirror](FileRow &row) { row.target = mirror(row.source); });
    } else {
        rows->updateTargets([](FileRow &row) { row.target = TargetPathOf(row.source); });
    }
}

QString TfrmMain::targetsOverSources(const Settings &chosen) const
{
    // An empty text means no checked result would land on its own source.
    if (chosen.ResultPlace != Settings::IntoFolder)
        return {};
    const std::vector<std::filesystem::path> checked = CheckedSources(*ListView1->rows());
    const MirrorInto mirror(checked, chosen.ResultFolder);
    for (const std::filesystem::path &source : checked) {
        // Both sides go through RealPath, so links and relative parts do not hide a clash.
        // Example: with the result folder equal to the common root, a source directly in that
        // folder mirrors onto itself.
        if (RealPath(mirror(source)) == RealPath(source))
            return QStringLiteral("结果会覆盖原文件：结果文件夹“")
                + QString::fromStdString(chosen.ResultFolder) + QStringLiteral("”就是原文件所在的文件夹");
    }
    return {};
}

void TfrmMain::showCountTexts(const QString &totalPrefix)
{
    // Targets are refreshed first, since the checked rows that the counts read also decide the
    // common root.
    updateTargets();
    // lblDone, then panel 2, each with a fresh count; then the number of rows in panel 1.
    lblDone->setText(QStringLiteral("文件完成： 0 /   ") + QString::number(CountChecked()));
    StatusPanels[2]->setText(QStringLiteral("文件完成： 0 /   ") + QString::number(CountChecked()));
    StatusPanels[1]->setText(totalPrefix + QString::number(ListView1->rowCount()));
}

void TfrmMain::setListCommandsEnabled(bool enabled)
{
    // These controls need rows in the list: they turn on after an add and off when the list
    // empties.
    for (QWidget *control : { static_cast<QWidget *>(Button1), static_cast<QWidget *>(Button4),
             static_cast<QWidget *>(ToolButton5), static_cast<QWidget *>(ToolButton2),
             static_cast<QWidget *>(ToolButton3) })
        control->setEnabled(enabled);
    for (QAction *item : { Clearfilelist2, Removefile1, Removeselected2, Checkall1, Uncheckall1 })
        item->setEnabled(enabled);
}
