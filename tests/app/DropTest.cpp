/*
 * Tests how the main window takes files from a drag, from the command line and from its add
 * dialog: which rows appear, in what order, which are refused as duplicates or earlier results,
 * and when a progress dialog shows. DropTest extends the window fixture with helpers that copy
 * media into the temporary folder, drop local file URLs onto the list's viewport through Drag, and
 * read a whole column back as text. Parameterised suites run one test body over tables of
 * settings, prompt answers and duplicate paths. A plain suite checks how command-line arguments
 * become paths against a fixed working folder.
 */
#include "MainWindowFixture.h"

#include "DragAndDrop.h"
#include "FileNames.h"
#include "ResizeRun.h"
#include "StartUp.h"
#include "TfrmYesNo.h"

#include <QAction>
#include <QFileInfo>
#include <QMimeData>
#include <QProgressDialog>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

class DropTest : public MainWindowTest
{
protected:
    /// Copies a test media file to `relative` under the temporary folder; returns its path.
    QString media(const std::string &relative, const char *source = "mpeg1.mp3")
    {
        // Parent folders are made first because copy_file does not create them; overwrite_existing
        // makes a repeat call replace the file instead of throwing.
        const fs::path path = dir / relative;
        fs::create_directories(path.parent_path());
        fs::copy_file(MediaFile(source), path, fs::copy_options::overwrite_existing);
        return PathText(path);
    }

    // Turns each path into a file URL and drags them all onto ListView1's viewport in one Drag, so
    // the list sees a single drop holding every path in the given order.
    DragAnswer drop(const QStringList &paths)
    {
        QList<QUrl> urls;
        for (const QString &path : paths)
            urls << QUrl::fromLocalFile(path);
        QMimeData data;
        data.setUrls(urls);
        return Drag(window->ListView1->viewport(), data);
    }

    // Reads cell index of every row, top to bottom; column 0 holds the source paths and column 1
    // the result paths, as the tests below compare them.
    QStringList column(int index) const
    {
        QStringList cells;
        for (int row = 0; row < window->ListView1->rowCount(); ++row)
            cells << cell(row, index);
        return cells;
    }
};

TEST_F(DropTest, DroppedFilesAndFoldersAreAddedWithTheirResultsBesideThem)
{
    // Gives the dialog a known starting folder so it can be told apart from the folder that a
    // later add saves.
    settings().WriteString("常规   ", "目录", "/start/");
    TfrmMain &w = open();
    const QString first = song("first.mp3");
    add({ first });
    const std::string savedFolder = settings().ReadString("常规   ", "目录", "none");
    // Adding through the dialog saves the music folder with a trailing slash, in the file-name
    // encoding; the drop below is then checked to leave this value alone.
    ASSERT_EQ(savedFolder, QFile::encodeName(QFile::decodeName(music.c_str()) + "/").toStdString());

    const QString single = media("other/single.mp3");
    const QString b = media("album/b.mp3");
    // An upper-case extension still counts as mp3. "CD 1/a.MP3" sorts before "b.mp3" because 'C'
    // (0x43) precedes 'b' (0x62) in byte order, which is why a comes before b in the rows.
    const QString a = media("album/CD 1/a.MP3", "mpeg2.mp3");
    // Not an mp3, so the folder drop leaves it out.
    media("album/cover.jpg");
    // Never created: a dropped path that does not exist is skipped, and no message appears.
    const QString vanished = PathText(dir / "other" / "vanished.mp3");

    // One drop mixes a file, a folder and a missing path; the rows follow the drop order, with the
    // folder's files expanded in its place.
    const DragAnswer answer = drop({ single, PathText(dir / "album"), vanished });

    EXPECT_TRUE(answer.enterAccepted);
    EXPECT_TRUE(answer.moveAccepted);
    EXPECT_TRUE(answer.dropAccepted);
    // The list settles on CopyAction although move and link were offered too.
    EXPECT_EQ(answer.action, Qt::CopyAction);
    // The rows are there when the drop returns.
    EXPECT_EQ(column(0), (QStringList { first, single, a, b }));
    EXPECT_EQ(column(1),
        (QStringList { QFile::decodeName(music.c_str()) + "/first.lite.mp3",
            PathText(dir / "other" / "single.lite.mp3"), PathText(dir / "album" / "CD 1" / "a.lite.mp3"),
            PathText(dir / "album" / "b.lite.mp3") }));
    // Column 3 holds the estimate; the second media file gets a real one, not the error mark.
    EXPECT_NE(cell(2, 3), "错误 ") << "each dropped file is estimated as the dialog's are";
    EXPECT_EQ(cell(3, 2), cell(0, 2));
    // Dropped rows come in checked, like those from the dialog.
    for (int row = 0; row < 4; ++row)
        EXPECT_TRUE(w.ListView1->isChecked(row));
    // Both panels and the label count the new rows: four in total, none done.
    EXPECT_EQ(panel(1), "总计文件：   4");
    EXPECT_EQ(panel(2), "文件完成： 0 /   4");
    EXPECT_EQ(w.lblDone->text(), "文件完成： 0 /   4");
    EXPECT_TRUE(w.Button1->isEnabled());
    EXPECT_TRUE(w.Removefile1->isEnabled());
    EXPECT_TRUE(desktop.messages.empty());

    // The dialog's folders stay as the dialog left them: the one saved, the one the next dialog opens
    // in, and the one of the latest batch.
    EXPECT_EQ(settings().ReadString("常规   ", "目录", "none"), savedFolder);
    // The latest batch folder is still the dialog's music folder, not one of the dropped folders.
    EXPECT_EQ(w.state().BatchFolder, QFile::decodeName(music.c_str()) + "/");
    // Adding with no files still goes through the dialog, which records a second entry whose start
    // folder can be read.
    add({});
    ASSERT_EQ(desktop.dialogs.size(), 2u);
    // Both dialogs open in the folder written before the window opened, so neither the earlier add
    // nor the drop moved it.
    EXPECT_EQ(desktop.dialogs[0].folder, "/start/");
    EXPECT_EQ(desktop.dialogs[1].folder, "/start/");
}

TEST_F(DropTest, ADropOnAFreshWindowEnablesTheListCommandsAndSaves)
{
    TfrmMain &w = open();
    // A drop on an empty list enables Button4 and ToolButton3 and writes the settings file, yet
    // leaves the folder setting empty because no dialog has run.
    drop({ media("m/one.mp3") });
    ASSERT_EQ(w.ListView1->rowCount(), 1);
    EXPECT_TRUE(w.Button4->isEnabled());
    EXPECT_TRUE(w.ToolButton3->isEnabled());
    EXPECT_TRUE(fs::exists(environment.settingsFile));
    EXPECT_EQ(settings().ReadString("常规   ", "目录", "none"), "") << "no dialog has chosen a folder yet";
}

// One row of the table for DroppedResultsTest. mode is written to the AddFiles setting, answers
// are queued for the prompts in order, prompts is the number of questions expected, and rows holds
// the file names expected in the list.
struct ResizedCase
{
    const char *name;
    int mode;
    std::vector<int> answers;
    int prompts;
    QStringList rows; // names of the files added
};

// Lets gtest print a case by its name alone.
void PrintTo(const ResizedCase &c, std::ostream *os)
{
    *os << c.name;
}

class DroppedResultsTest : public DropTest, public testing::WithParamInterface<ResizedCase>
{
};

TEST_P(DroppedResultsTest, ResultsOfEarlierRunsInADroppedFolderFollowTheSetting)
{
    const ResizedCase &c = GetParam();
    settings().WriteInteger("设置", "AddFiles", c.mode);
    TfrmMain &w = open();
    desktop.promptAnswers.assign(c.answers.begin(), c.answers.end());
    // Two of these names end in ".lite.mp3" byte for byte and count as earlier results;
    // "c.LITE.mp3" does not, so every mode adds it without asking.
    for (const char *name : { "a.lite.mp3", "a.mp3", "b.lite.mp3", "c.LITE.mp3" })
        media(std::string("m/") + name);
    // The folder expands in byte order, so "a.lite.mp3" ('l') comes before "a.mp3" ('m') and is
    // the first earlier result asked about.
    drop({ PathText(dir / "m") });

    ASSERT_EQ(static_cast<int>(desktop.prompts.size()), c.prompts);
    if (c.prompts > 0) {
        // The prompt names the file without its folder and is owned by the main window.
        EXPECT_EQ(desktop.prompts[0].fileName, "a.lite.mp3");
        EXPECT_EQ(desktop.prompts[0].owner, &w);
    }
    QStringList names;
    for (const QString &source : column(0))
        names << QFileInfo(source).fileName();
    EXPECT_EQ(names, c.rows);
}

// AskYesThenNo worked through: Yes adds a.lite.mp3 and No skips b.lite.mp3, giving two questions
// and three rows. NoToAll is asked once and then skips both results.
INSTANTIATE_TEST_SUITE_P(Modes, DroppedResultsTest,
    testing::Values(ResizedCase { "Never", 1, {}, 0, { "a.mp3", "c.LITE.mp3" } },
        ResizedCase { "Always", 2, {}, 0, { "a.lite.mp3", "a.mp3", "b.lite.mp3", "c.LITE.mp3" } },
        ResizedCase { "AskYesThenNo", 3, { TfrmYesNo::Yes, TfrmYesNo::No }, 2,
            { "a.lite.mp3", "a.mp3", "c.LITE.mp3" } },
        ResizedCase { "AskNoToAll", 3, { TfrmYesNo::NoToAll }, 1, { "a.mp3", "c.LITE.mp3" } }),
    [](const testing::TestParamInfo<ResizedCase> &info) { return info.param.name; });

TEST_F(DropTest, OnlyLocalFilesAreTakenAndNothingDuringARun)
{
    TfrmMain &w = open();
    const QString file = media("m/one.mp3");

    // Text naming an existing file is refused at enter, because the list takes file URLs, not
    // text.
    QMimeData text;
    text.setText(file);
    EXPECT_FALSE(Drag(w.ListView1->viewport(), text).enterAccepted) << "plain text is no file";
    QMimeData web;
    // A remote URL is refused at enter and at drop, and it adds no row.
    web.setUrls({ QUrl(QStringLiteral("https://example.org/song.mp3")) });
    const DragAnswer remote = Drag(w.ListView1->viewport(), web);
    EXPECT_FALSE(remote.enterAccepted);
    EXPECT_FALSE(remote.dropAccepted);
    EXPECT_EQ(w.ListView1->rowCount(), 0);

    // During a run the list is disabled and refuses drops; a drop that arrives all the same
    // changes nothing.
    add({ song("slow.mp3", "long.mp3") });
    // Button1Click starts a run, and isRunning is asserted so that the drops below happen during
    // it.
    w.Button1Click();
    ASSERT_TRUE(w.run().isRunning());
    const DragAnswer running = drop({ file });
    EXPECT_FALSE(running.enterAccepted);
    EXPECT_FALSE(running.dropAccepted);
    // Calls the drop handler directly, past the disabled list, to show that a drop arriving
    // mid-run still adds nothing.
    w.ListView1DragDrop({ LocalPath(file) });
    EXPECT_EQ(w.ListView1->rowCount(), 1);
    w.run().requestStop();
    // Waits at most 30 s for the stop to take effect; after that, the same file drops in as a
    // second row.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.run().isRunning(); }, 30000));
    EXPECT_TRUE(drop({ file }).dropAccepted);
    EXPECT_EQ(w.ListView1->rowCount(), 2);
}

TEST_F(DropTest, BadFoldersNeitherHangNorStopTheReadableFiles)
{
    open();
    media("m/good.mp3");
    const QString deep = media("m/sub/deep.mp3");
    // A link inside m that leads back to m. The expected rows hold deep.mp3 once, so the link is
    // not followed.
    fs::create_directory_symlink(dir / "m", dir / "m" / "sub" / "loop");
    // A named pipe with an mp3 name, both inside m and dropped directly; it appears in no row, and
    // the drop does not block on it.
    ASSERT_EQ(::mkfifo((dir / "m" / "pipe.mp3").c_str(), 0600), 0);
    // 5000 bytes with no usable header: the file is still added, with the error mark in its
    // estimate column.
    WriteBytes(dir / "m" / "noise.mp3", Fill(5000, 0x11));
    fs::create_directories(dir / "m" / "locked");
    media("m/locked/hidden.mp3");
    // With every permission removed, the folder is hidden except from the superuser, who reads it
    // anyway; the expected rows depend on which case applies.
    fs::permissions(dir / "m" / "locked", fs::perms::none);
    const bool superuser = ::geteuid() == 0;

    // "gone" does not exist; neither it nor the bad entries produce a message.
    drop({ PathText(dir / "gone"), PathText(dir / "m"), PathText(dir / "m" / "pipe.mp3") });

    // Byte order puts good < locked < noise < sub, so hidden.mp3, when it can be read, sits
    // between good and noise.
    QStringList expected { PathText(dir / "m" / "good.mp3") };
    if (superuser)
        expected << PathText(dir / "m" / "locked" / "hidden.mp3");
    expected << PathText(dir / "m" / "noise.mp3") << deep;
    EXPECT_EQ(column(0), expected);
    // noise.mp3 is row 1, or row 2 when hidden.mp3 was read.
    EXPECT_EQ(cell(superuser ? 2 : 1, 3), "错误 ") << "a file without a usable header is still added";
    EXPECT_TRUE(desktop.messages.empty());
}

TEST_F(DropTest, CommandLineFilesAreAddedBeforeTheWindowShows)
{
    const QString one = media("work/one.mp3");
    const QString two = media("work/Music/two.mp3");
    const QString three = media("work/Music/a/three.mp3");
    // The window is built directly rather than through open, so nothing has shown it before the
    // paths are added.
    window = std::make_unique<TfrmMain>(environment, desktop);
    TfrmMain &w = *window;
    // "Music/" names a folder relative to work. Its files come sorted, and "Music/a/three.mp3"
    // precedes "Music/two.mp3" because 'a' < 't'.
    w.AddDroppedPaths(CommandLinePaths({ "one.mp3", "Music/" }, dir / "work"));
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(column(0), (QStringList { one, three, two }));
    EXPECT_EQ(cell(0, 1), PathText(dir / "work" / "one.lite.mp3"));
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // The count set before showing is what the first panel shows once the window is up.
    EXPECT_EQ(panel(1), "总计文件：   3");
}

// ---- no file twice ------------------------------------------------------------------------------

enum class Via { Dialog, Drop, CommandLine };

// A duplicate scenario: files added through the dialog first, then a second set added the way via
// says, and the file names expected in the list afterwards.
struct DuplicateCase
{
    const char *name;
    std::vector<std::string> first; // added through the dialog first; relative to the temporary folder
    Via via;
    std::vector<std::string> second; // then added this way
    QStringList names; // the rows' file names afterwards
};

void PrintTo(const DuplicateCase &c, std::ostream *os)
{
    *os << c.name;
}

class DuplicateTest : public DropTest, public testing::WithParamInterface<DuplicateCase>
{
};

TEST_P(DuplicateTest, AFileOrAResultIsInTheListOnce)
{
    const DuplicateCase &c = GetParam();
    media("music/a.mp3");
    media("music/b.mp3");
    // These two sources differ only in the case of the extension; whichever way both are added,
    // the expected rows keep only song.mp3.
    media("cases/song.mp3");
    media("cases/song.MP3", "mpeg2.mp3");
    fs::create_directories(dir / "links");
    // A file link and a folder link both lead to a.mp3; a path through either is the same file and
    // is listed once.
    fs::create_symlink(dir / "music" / "a.mp3", dir / "links" / "a-link.mp3");
    fs::create_directory_symlink(dir / "music", dir / "music-link");
    auto paths = [&](const std::vector<std::string> &relative) {
        QStringList full;
        for (const std::string &path : relative)
            full << PathText(dir / path);
        return full;
    };

    TfrmMain &w = open();
    // add is skipped when the first set is empty, since adding nothing still opens a dialog.
    if (!c.first.empty())
        add(paths(c.first));
    switch (c.via) {
    case Via::Dialog:
        add(paths(c.second));
        break;
    case Via::Drop:
        // The drop itself is accepted even when every path in it is a duplicate.
        ASSERT_TRUE(drop(paths(c.second)).dropAccepted);
        break;
    case Via::CommandLine:
        // Relative names resolve against the temporary folder, which plays the working folder.
        w.AddDroppedPaths(CommandLinePaths(c.second, dir.path()));
        break;
    }

    QStringList names;
    for (const QString &source : column(0))
        names << QFileInfo(source).fileName();
    EXPECT_EQ(names, c.names);
    // The first panel counts exactly the rows left, so a refused duplicate is never counted.
    EXPECT_EQ(panel(1), QStringLiteral("总计文件：   %1").arg(c.names.size()));
    EXPECT_TRUE(desktop.messages.empty());
}

// DropFolderHoldingAListedFile adds only b.mp3 from the folder. CommandLineFileAndItsLink keeps
// one row because the link leads to the same file.
INSTANTIATE_TEST_SUITE_P(Ways, DuplicateTest,
    testing::Values(DuplicateCase { "DialogSameFileAgain", { "music/a.mp3" }, Via::Dialog, { "music/a.mp3" },
                        { "a.mp3" } },
        DuplicateCase {
            "DialogSameFileTwiceAtOnce", {}, Via::Dialog, { "music/a.mp3", "music/a.mp3" }, { "a.mp3" } },
        DuplicateCase { "DialogOtherCaseOfTheExtension", { "cases/song.mp3" }, Via::Dialog,
            { "cases/song.MP3" }, { "song.mp3" } },
        DuplicateCase {
            "DialogLinkToAListedFile", { "music/a.mp3" }, Via::Dialog, { "links/a-link.mp3" }, { "a.mp3" } },
        DuplicateCase {
            "DropBothCasesAtOnce", {}, Via::Drop, { "cases/song.mp3", "cases/song.MP3" }, { "song.mp3" } },
        DuplicateCase { "DropThroughDotAndDotDot", { "music/a.mp3" }, Via::Drop, { "links/../music/./a.mp3" },
            { "a.mp3" } },
        DuplicateCase {
            "DropFolderHoldingAListedFile", { "music/a.mp3" }, Via::Drop, { "music" }, { "a.mp3", "b.mp3" } },
        DuplicateCase {
            "DropLinkToAListedFile", { "music/a.mp3" }, Via::Drop, { "links/a-link.mp3" }, { "a.mp3" } },
        DuplicateCase {
            "DropThroughALinkedFolder", { "music/a.mp3" }, Via::Drop, { "music-link/a.mp3" }, { "a.mp3" } },
        DuplicateCase { "CommandLineSameFile", { "music/a.mp3" }, Via::CommandLine,
            { "music/a.mp3", "music/b.mp3" }, { "a.mp3", "b.mp3" } },
        DuplicateCase { "CommandLineFileAndItsLink", {}, Via::CommandLine,
            { "music/a.mp3", "links/a-link.mp3" }, { "a.mp3" } }),
    [](const testing::TestParamInfo<DuplicateCase> &info) { return info.param.name; });

TEST_F(DropTest, AFileRemovedOrClearedCanBeAddedAgain)
{
    // Mode 3 asks about each earlier result; the single Yes queued answers the question for
    // a.lite.mp3 in the first add.
    settings().WriteInteger("设置", "AddFiles", 3);
    const QString a = song("a.mp3");
    const QString earlier = song("a.lite.mp3");
    TfrmMain &w = open();
    desktop.promptAnswers = { TfrmYesNo::Yes };
    add({ a, earlier });
    ASSERT_EQ(w.ListView1->rowCount(), 2);
    // a.lite.mp3 is already listed, so it is refused before any question and the prompt count
    // stays at one.
    add({ earlier });
    EXPECT_EQ(desktop.prompts.size(), 1u) << "no question about a file that is not added again";

    // Removing row 0 drops a.mp3 and its keys, so adding it again appends it after the remaining
    // row.
    w.ListView1->setRowSelected(0, true);
    w.Removefile1Click();
    add({ a });
    EXPECT_EQ(column(0), (QStringList { earlier, a }));

    // Button4Click clears the list once the queued message box answers Yes; after that, a.mp3 is
    // the only row.
    desktop.answers = { QMessageBox::Yes };
    w.Button4Click();
    add({ a });
    EXPECT_EQ(column(0), (QStringList { a }));
}

// One command-line case: the raw argv bytes and the native paths expected from them.
struct ArgumentCase
{
    const char *name;
    std::vector<std::string> arguments; // the bytes of argv
    std::vector<std::string> paths;
};

void PrintTo(const ArgumentCase &c, std::ostream *os)
{
    *os << c.name;
}

class CommandLineTest : public testing::TestWithParam<ArgumentCase>
{
};

TEST_P(CommandLineTest, NamesAreTakenFromTheWorkingFolder)
{
    std::vector<std::string> paths;
    // Paths are compared as native byte strings, so a name that is not UTF-8 has to come back
    // unchanged.
    for (const fs::path &path : CommandLinePaths(GetParam().arguments, "/w/d"))
        paths.push_back(path.native());
    EXPECT_EQ(paths, GetParam().paths);
}

// DotsAreResolved worked through: "./x/../b.mp3" becomes /w/d/b.mp3 and "../up.mp3" climbs to
// /w/up.mp3. A trailing slash is dropped, an empty argument yields no path, and "-x.mp3" is taken
// as a name.
INSTANTIATE_TEST_SUITE_P(Arguments, CommandLineTest,
    testing::Values(ArgumentCase { "None", {}, {} },
        ArgumentCase { "RelativeFileAndFolder", { "song.mp3", "Music/" }, { "/w/d/song.mp3", "/w/d/Music" } },
        ArgumentCase { "Absolute", { "/srv/a.mp3" }, { "/srv/a.mp3" } },
        ArgumentCase { "DotsAreResolved", { "./x/../b.mp3", "../up.mp3" }, { "/w/d/b.mp3", "/w/up.mp3" } },
        ArgumentCase { "BlanksAndChinese", { "我的 音乐/歌 1.mp3" }, { "/w/d/我的 音乐/歌 1.mp3" } },
        ArgumentCase { "DashNames", { "-x.mp3" }, { "/w/d/-x.mp3" } },
        ArgumentCase { "EmptyIsLeftOut", { "" }, {} },
        ArgumentCase { "NameNotUtf8KeepsItsBytes", { "caf\xe9.mp3", "/x/\xff\xfe/" },
            { "/w/d/caf\xe9.mp3", "/x/\xff\xfe" } },
        ArgumentCase { "CurrentFolder", { ".", "/" }, { "/w/d", "/" } }),
    [](const testing::TestParamInfo<ArgumentCase> &info) { return info.param.name; });

// ---- progress -----------------------------------------------------------------------------------

TEST_F(DropTest, CancellingALongAddKeepsWhatWasAdded)
{
    TfrmMain &w = open();
    // A zero delay makes the progress dialog appear as soon as the add starts, so the timer can
    // find it.
    w.setProgressDelay(0);
    QStringList files;
    // Four-digit names from 1000 on keep text order equal to creation order, so sorting by name
    // would not change their order.
    for (int i = 0; i < 300; ++i)
        files << media("many/" + std::to_string(1000 + i) + ".mp3");
    bool shown = false;
    // A zero timer runs only when the event loop turns, so it fires inside add while the progress
    // dialog processes events, and it cancels partway.
    QTimer::singleShot(0, &w, [&] {
        auto *progress = w.findChild<QProgressDialog *>(QStringLiteral("AddProgress"));
        ASSERT_NE(progress, nullptr);
        shown = progress->isVisible();
        EXPECT_EQ(progress->windowModality(), Qt::WindowModal);
        EXPECT_LT(w.ListView1->rowCount(), 300);
        progress->cancel();
    });
    add(files);

    EXPECT_TRUE(shown);
    const int kept = w.ListView1->rowCount();
    EXPECT_GT(kept, 0);
    EXPECT_LT(kept, 300);
    // Cancelling keeps the files added so far, in order, and drops the rest.
    EXPECT_EQ(column(0), files.mid(0, kept)) << "the first files, in order";
    EXPECT_EQ(panel(1), "总计文件：   " + QString::number(kept));
    EXPECT_TRUE(w.Button1->isEnabled());
    EXPECT_TRUE(fs::exists(environment.settingsFile));
    // After the add, the dialog no longer exists as a child of the window.
    EXPECT_EQ(w.findChild<QProgressDialog *>(QStringLiteral("AddProgress")), nullptr) << "the dialog is gone";
}

TEST_F(DropTest, CancellingTheSearchOfADroppedFolderAddsNothing)
{
    TfrmMain &w = open();
    w.setProgressDelay(0);
    for (int i = 0; i < 50; ++i)
        media("many/" + std::to_string(i) + ".mp3");
    QTimer::singleShot(0, &w, [&] {
        // The check guards against the timer firing when no dialog exists. A cancel during the
        // folder search leaves the list empty and Button1 disabled.
        if (auto *progress = w.findChild<QProgressDialog *>(QStringLiteral("AddProgress")))
            progress->cancel();
    });
    drop({ PathText(dir / "many") });
    EXPECT_EQ(w.ListView1->rowCount(), 0);
    EXPECT_FALSE(w.Button1->isEnabled());
}

TEST_F(DropTest, AQuickAddShowsNoProgress)
{
    TfrmMain &w = open();
    bool seen = false;
    // If add never turns the event loop, the timer runs during qWait afterwards; either way, a
    // progress dialog existing at that moment is caught.
    QTimer::singleShot(0, &w, [&] { seen = w.findChild<QProgressDialog *>() != nullptr; });
    add({ song("a.mp3"), song("b.mp3") });
    QTest::qWait(20);
    EXPECT_FALSE(seen);
    EXPECT_EQ(w.ListView1->rowCount(), 2);
}

} // namespace
