/*
 * Tests of the real QtDesktop: its message boxes, the resized-file prompt, the open-file dialog,
 * and starting xdg-open. Each dialog call blocks in a modal loop. WhenModalShown registers a
 * callback that inspects the modal widget and then presses, types or selects whatever closes it,
 * so that the blocking call returns with the answer under test. Launcher tests replace PATH with a
 * temporary folder holding a small shell script named xdg-open. The script records its argument
 * and ends as the case says, so the asynchronous answer can be checked against the exit.
 */
#include "QtDesktop.h"

#include "DialogDriver.h"
#include "TempDir.h"
#include "TfrmYesNo.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

namespace fs = std::filesystem;

namespace {

// ---- message boxes ------------------------------------------------------------------------------

struct MessageCase
{
    const char *name;
    // Owner stays null in the table because the owning widget only exists inside the test.
    MessageBoxSpec spec; // owner is filled in by the test
    QMessageBox::StandardButton pressed;
};

void PrintTo(const MessageCase &c, std::ostream *os)
{
    *os << c.name;
}

class QtDesktopMessage : public testing::TestWithParam<MessageCase>
{
};

TEST_P(QtDesktopMessage, ShowsTheBoxAsGivenAndAnswersWithTheButtonPressed)
{
    const MessageCase &c = GetParam();
    QWidget owner;
    MessageBoxSpec spec = c.spec;
    spec.owner = &owner;
    QtDesktop desktop;
    bool checked = false;

    // The callback runs while showMessage is still blocked. Without the click at its end the box
    // would stay open and the call would never return.
    WhenModalShown([&](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->parentWidget(), &owner);
        EXPECT_EQ(box->text(), spec.text);
        EXPECT_EQ(box->windowTitle(), spec.caption);
        EXPECT_EQ(box->icon(), spec.icon);
        EXPECT_EQ(box->standardButtons(), spec.buttons);
        // NoButton in a case means the box's default button is left unchecked.
        if (spec.defaultButton != QMessageBox::NoButton) {
            EXPECT_EQ(box->defaultButton(), box->button(spec.defaultButton));
        }
        checked = true;
        QTest::mouseClick(box->button(c.pressed), Qt::LeftButton);
    });
    EXPECT_EQ(desktop.showMessage(spec), c.pressed);
    EXPECT_TRUE(checked);
}

// QuestionAnsweredNo has Yes as its default but presses No, so the result must be the pressed
// button and not the default one.
const MessageCase messageCases[] = {
    { "WarningOk",
        { nullptr, QStringLiteral("对不起，该版本中帮助文件不可用：（"), QStringLiteral("Brimtoller"),
            QMessageBox::Warning, QMessageBox::Ok, QMessageBox::NoButton },
        QMessageBox::Ok },
    { "CriticalOk",
        { nullptr, QStringLiteral("无法写入到/x.ini\n可能该文件为只读属性或者不允许操作：（"),
            QStringLiteral("Brimtoller"), QMessageBox::Critical, QMessageBox::Ok, QMessageBox::NoButton },
        QMessageBox::Ok },
    { "QuestionAnsweredYes",
        { nullptr, QStringLiteral("确定要清除文件列表吗？"), QStringLiteral("Brimtoller"),
            QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No },
        QMessageBox::Yes },
    { "QuestionAnsweredNo",
        { nullptr, QStringLiteral("确定要停止处理吗？"), QStringLiteral("Brimtoller"), QMessageBox::Question,
            QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes },
        QMessageBox::No },
};

INSTANTIATE_TEST_SUITE_P(Boxes, QtDesktopMessage, testing::ValuesIn(messageCases),
    [](const auto &info) { return std::string(info.param.name); });

// Return activates the default button, here No, rather than the first button of the set.
TEST(QtDesktop, ReturnTakesTheDefaultButton)
{
    QtDesktop desktop;
    WhenModalShown([](QWidget *modal) { TypeKey(modal, Qt::Key_Return); });
    EXPECT_EQ(
        desktop.showMessage({ nullptr, QStringLiteral("确定要清除文件列表吗？"), QStringLiteral("Brimtoller"),
            QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No }),
        QMessageBox::No);
}

TEST(QtDesktop, MessageTextIsShownAsTypedEvenWhenItLooksLikeMarkup)
{
    // Messages carry file names and paths, which may contain anything but the slash.
    const QString text
        = QStringLiteral("无法写入到/home/u/<b>x</b>&lt;.ini\n可能该文件为只读属性或者不允许操作：（");
    QtDesktop desktop;
    bool checked = false;
    WhenModalShown([&](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        ASSERT_NE(box, nullptr);
        // qt_msgbox_label is the object name QMessageBox gives its text label.
        auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        ASSERT_NE(label, nullptr);
        // The <b>, </b> and &lt; must appear literally, so the box must treat the text as plain
        // text and not rich text.
        EXPECT_EQ(ShownText(label), text);
        checked = true;
    });
    desktop.showMessage({ nullptr, text, QStringLiteral("Brimtoller"), QMessageBox::Critical, QMessageBox::Ok,
        QMessageBox::NoButton });
    EXPECT_TRUE(checked);
}

// ---- the prompt ---------------------------------------------------------------------------------

TEST(QtDesktop, AsksThroughThePromptOverTheOwner)
{
    QWidget owner;
    QtDesktop desktop;
    bool checked = false;
    WhenModalShown([&](QWidget *modal) {
        auto *prompt = qobject_cast<TfrmYesNo *>(modal);
        ASSERT_NE(prompt, nullptr);
        EXPECT_EQ(prompt->parentWidget(), &owner);
        // The question shown is built by TfrmYesNo::QuestionText from the file name passed to
        // askAboutResizedFile.
        EXPECT_EQ(prompt->findChild<QLabel *>(QStringLiteral("Label1"))->text(),
            TfrmYesNo::QuestionText(QStringLiteral("take.lite.mp3")));
        // The icon is compared pixel by pixel with the :/ask32 resource, because two pixmaps with
        // equal pixels need not be the same object.
        EXPECT_EQ(Pixels(prompt->findChild<QLabel *>(QStringLiteral("Image1"))->pixmap()),
            Pixels(QImage(QStringLiteral(":/ask32"))));
        checked = true;
        // Clicking Button1 must come back from askAboutResizedFile as YesToAll.
        QTest::mouseClick(prompt->findChild<QPushButton *>(QStringLiteral("Button1")), Qt::LeftButton);
    });
    EXPECT_EQ(desktop.askAboutResizedFile(&owner, QStringLiteral("take.lite.mp3"), 51), TfrmYesNo::YesToAll);
    EXPECT_TRUE(checked);
}

// ---- the open-file dialog -----------------------------------------------------------------------

void ClickOpen(QFileDialog *dialog)
{
    // buttonBox is the child that Qt's own widget-based file dialog holds; without it the ASSERT
    // ends the helper.
    auto *buttons = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    ASSERT_NE(buttons, nullptr);
    QTest::mouseClick(buttons->button(QDialogButtonBox::Open), Qt::LeftButton);
}

class QtDesktopFiles : public testing::Test
{
protected:
    QtDesktopFiles()
    {
        // notes.txt lies in the folder but outside the *.mp3 filter.
        for (const char *name : { "a.mp3", "b.lite.mp3", "notes.txt" })
            WriteBytes(dir / name, TextBytes("ID3"));
    }

    QString folder() const { return QString::fromStdString(dir.path().string()); }
    QString file(const char *name) const { return QString::fromStdString((dir / name).string()); }

    TempDir dir;
    QWidget owner;
    QtDesktop desktop;
};

TEST_F(QtDesktopFiles, OpensInTheFolderAndReturnsTheChosenFiles)
{
    bool checked = false;
    WhenModalShown([&](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->parentWidget(), &owner);
        EXPECT_EQ(dialog->directory().absolutePath(), folder());
        // The dialog shows the filter with its blanks simplified; it still offers MP3 files only.
        ASSERT_EQ(dialog->nameFilters().size(), 1);
        EXPECT_TRUE(dialog->selectedNameFilter().startsWith(QStringLiteral("MP3 文件")));
        EXPECT_TRUE(dialog->selectedNameFilter().endsWith(QStringLiteral("(*.mp3)")));
        EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFiles);
        EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptOpen);
        checked = true;
        // A quoted, blank-separated list selects both files at once, which works only in
        // ExistingFiles mode.
        dialog->selectFile(QStringLiteral("\"a.mp3\" \"b.lite.mp3\""));
        ClickOpen(dialog);
    });
    const QStringList chosen = desktop.chooseFiles(&owner, folder(), QStringLiteral("MP3 文件  (*.mp3)"));
    EXPECT_TRUE(checked);
    // The files come back as full paths in the order they were selected.
    EXPECT_EQ(chosen, (QStringList { file("a.mp3"), file("b.lite.mp3") }));
}

TEST_F(QtDesktopFiles, CancelChoosesNothing)
{
    WhenModalShown([](QWidget *modal) { TypeKey(modal, Qt::Key_Escape); });
    EXPECT_TRUE(desktop.chooseFiles(&owner, folder(), QStringLiteral("MP3 文件  (*.mp3)")).isEmpty());
}

TEST_F(QtDesktopFiles, AFileThatDoesNotExistIsNotAccepted)
{
    bool stillOpen = false;
    WhenModalShown([&](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        ASSERT_NE(dialog, nullptr);
        // In ExistingFiles mode the dialog must refuse a name that does not exist and stay open.
        dialog->selectFile(QStringLiteral("missing.mp3"));
        // Should the dialog refuse with a message box of its own, answer it.
        QTimer::singleShot(0, dialog, [] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
                box->done(QMessageBox::Ok);
        });
        ClickOpen(dialog);
        stillOpen = dialog->isVisible();
    });
    EXPECT_TRUE(desktop.chooseFiles(&owner, folder(), QStringLiteral("MP3 文件  (*.mp3)")).isEmpty());
    EXPECT_TRUE(stillOpen);
}

// ---- the launcher -------------------------------------------------------------------------------

// The process's PATH holds only a folder of the test's own, for as long as the object lives.
class PathGuard
{
public:
    explicit PathGuard(const fs::path &folder)
        : m_saved(qgetenv("PATH"))
        , m_hadPath(qEnvironmentVariableIsSet("PATH"))
    {
        // PATH then holds only this folder, so only the script can be found as xdg-open.
        qputenv("PATH", QFile::encodeName(QString::fromStdString(folder.string())));
    }
    ~PathGuard()
    {
        // An unset PATH is put back as unset and not as an empty value, since the two differ for a
        // program search.
        if (m_hadPath)
            qputenv("PATH", m_saved);
        else
            qunsetenv("PATH");
    }
    // Copying would restore PATH twice, from the same saved value.
    PathGuard(const PathGuard &) = delete;
    PathGuard &operator=(const PathGuard &) = delete;

private:
    QByteArray m_saved;
    bool m_hadPath;
};

// A stand-in "xdg-open" that notes its argument in `note` and then does what `ending` says. Only the
// shell's own commands are used, as the PATH holds nothing else.
void WriteLauncher(const fs::path &folder, const fs::path &note, const char *ending)
{
    const fs::path script = folder / "xdg-open";
    WriteBytes(
        script, TextBytes("#!/bin/sh\nprintf '%s' \"$1\" > '" + note.string() + "'\n" + ending + "\n"));
    // owner_all gives the execute bit, so the script can run.
    fs::permissions(script, fs::perms::owner_all);
}

struct LauncherCase
{
    const char *name;
    // nullptr leaves the bin folder empty, so no xdg-open can be found at all.
    const char *ending; // the script's last line; nullptr: there is no launcher on the PATH
    bool ok;
};

void PrintTo(const LauncherCase &c, std::ostream *os)
{
    *os << c.name;
}

class QtDesktopLauncher : public testing::TestWithParam<LauncherCase>
{
};

TEST_P(QtDesktopLauncher, RunsXdgOpenWithTheTargetAndAnswersOnceWhenItHasEnded)
{
    const LauncherCase &c = GetParam();
    TempDir dir;
    fs::create_directory(dir / "bin");
    const fs::path note = dir / "target";
    if (c.ending != nullptr)
        WriteLauncher(dir / "bin", note, c.ending);
    const QString target = QString::fromStdString((dir / "帮助 页.html").string());
    PathGuard path(dir / "bin");
    QtDesktop desktop;

    int answers = 0;
    // Starts opposite to the expected result, so a callback that never sets it cannot pass by
    // accident.
    bool answer = !c.ok;
    QEventLoop loop;
    desktop.openWithLauncher(target, [&](bool ok) {
        ++answers;
        answer = ok;
        loop.quit();
    });
    // openWithLauncher must return before the script has ended and leave the answer to the event
    // loop.
    EXPECT_EQ(answers, 0) << "the call does not wait for the launcher";
    // Only a guard against a launcher that never ends.
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    // If the answer already came, the loop's quit happened before exec, and exec would wait for
    // the guard timer.
    if (answers == 0)
        loop.exec();
    // Lets any second answer arrive, so `answers` also catches a double call.
    QCoreApplication::processEvents();

    EXPECT_EQ(answers, 1);
    EXPECT_EQ(answer, c.ok);
    if (c.ending != nullptr) {
        const Bytes noted = ReadBytes(note);
        // The note is read as UTF-8, which shows the path with Chinese characters and a blank
        // reached the script intact as its first argument.
        EXPECT_EQ(QString::fromUtf8(
                      reinterpret_cast<const char *>(noted.data()), static_cast<qsizetype>(noted.size())),
            target);
    }
}

// Only exit 0 counts as success. Any other exit status, death by signal (kill -KILL $$ kills the
// script's own shell), or no launcher on PATH must answer false.
const LauncherCase launcherCases[] = {
    { "ExitsZero", "exit 0", true },
    { "ExitsOne", "exit 1", false },
    { "ToolMissing", "exit 3", false },
    { "Killed", "kill -KILL $$", false },
    { "NotOnThePath", nullptr, false },
};

INSTANTIATE_TEST_SUITE_P(Endings, QtDesktopLauncher, testing::ValuesIn(launcherCases),
    [](const auto &info) { return std::string(info.param.name); });

TEST(QtDesktop, ALauncherStillRunningWhenTheProgramEndsAnswersNobody)
{
    TempDir dir;
    fs::create_directory(dir / "bin");
    const fs::path note = dir / "target";
    // Waits for a line that never comes.
    WriteLauncher(dir / "bin", note, "read line");
    PathGuard path(dir / "bin");
    int answers = 0;
    {
        QtDesktop desktop;
        desktop.openWithLauncher(QStringLiteral("/srv/Help.html"), [&](bool) { ++answers; });
        // Until the launcher has noted its argument, so that it is surely running.
        for (int wait = 0; wait < 3000 && (!fs::exists(note) || fs::file_size(note) == 0); ++wait)
            QTest::qWait(20);
        ASSERT_TRUE(fs::exists(note) && fs::file_size(note) > 0) << "the launcher did not start";
    }
    // Runs any answer that destroying the desktop might have queued, before the count is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(answers, 0);
}

} // namespace
