// Files whose names are not UTF-8 (a Latin-1 "caf\xe9.mp3" from an old archive), through every way
// into the window: they keep their bytes up to the encoder and the result, and show with U+FFFD.
#include "MainWindowFixture.h"

#include "DragAndDrop.h"
#include "FileNames.h"
#include "ResizeRun.h"
#include "StartUp.h"
#include "TagTool.h"

#include <QMimeData>

#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string Latin1Name = "caf\xe9.mp3";
const QString ShownName = QStringLiteral("caf\uFFFD.mp3");

// A drop on the list of a URL list as a file manager sends it; true when the list took it.
bool DropUriList(QWidget *viewport, const QByteArray &uriList)
{
    QMimeData data;
    data.setData(QStringLiteral("text/uri-list"), uriList);
    return Drag(viewport, data).dropAccepted;
}

// A file:// URL for the bytes of a path: every byte that is not plain ASCII percent-encoded.
QByteArray FileUrl(const fs::path &path)
{
    return "file://" + QByteArray::fromStdString(path.native()).toPercentEncoding("/") + "\r\n";
}

class NamesNotUtf8Test : public MainWindowTest
{
protected:
    NamesNotUtf8Test() { fs::copy_file(MediaFile("mpeg1.mp3"), music / Latin1Name); }

    /// The paths the window's rows hold, as bytes.
    std::vector<std::string> sources() const
    {
        std::vector<std::string> paths;
        for (int row = 0; row < window->ListView1->rowCount(); ++row)
            paths.push_back(window->ListView1->rows()->row(row).source.native());
        return paths;
    }

    /// The one row is the Latin-1 file: held by its bytes, shown with U+FFFD, estimated as a file
    /// that was found and read.
    void expectTheLatin1Row(const fs::path &folder)
    {
        ASSERT_EQ(sources(), std::vector<std::string> { (folder / Latin1Name).native() });
        const FileRow &row = window->ListView1->rows()->row(0);
        EXPECT_EQ(row.target.native(), (folder / "caf\xe9.lite.mp3").native());
        EXPECT_EQ(cell(0, FileListView::SourceColumn), PathText(folder) + "/" + ShownName);
        EXPECT_EQ(
            cell(0, FileListView::TargetColumn), PathText(folder) + QStringLiteral("/caf\uFFFD.lite.mp3"));
        EXPECT_EQ(row.estimate.outcome, EstimateOutcome::Estimated) << "the file is read, not missing";
        EXPECT_EQ(row.sourceBytes, static_cast<std::int64_t>(fs::file_size(folder / Latin1Name)));
        EXPECT_TRUE(desktop.messages.empty());
    }
};

TEST_F(NamesNotUtf8Test, TheCommandLineGivesTheBytesOfArgv)
{
    open();
    // argv as main hands it on: a relative name from the working folder.
    char program[] = "brimtoller";
    std::string name = Latin1Name;
    char *argv[] = { program, name.data() };
    window->AddDroppedPaths(CommandLinePaths(std::vector<std::string>(argv + 1, argv + 2), music));
    expectTheLatin1Row(music);
}

TEST_F(NamesNotUtf8Test, ADroppedUrlGivesTheBytesItEncodes)
{
    open();
    ASSERT_TRUE(DropUriList(window->ListView1->viewport(), FileUrl(music / Latin1Name)));
    expectTheLatin1Row(music);
}

TEST_F(NamesNotUtf8Test, ADroppedFolderFindsSuchNamesInsideIt)
{
    // The folder's own name is no UTF-8 either.
    const fs::path folder = music / "alb\xfcm";
    fs::create_directories(folder);
    fs::rename(music / Latin1Name, folder / Latin1Name);
    open();
    ASSERT_TRUE(DropUriList(window->ListView1->viewport(), FileUrl(folder)));
    expectTheLatin1Row(folder);
}

TEST_F(NamesNotUtf8Test, TheSameFileByAnotherWayIsNotAddedTwice)
{
    open();
    ASSERT_TRUE(DropUriList(window->ListView1->viewport(), FileUrl(music / Latin1Name)));
    ASSERT_TRUE(DropUriList(window->ListView1->viewport(), FileUrl(music)));
    window->AddDroppedPaths(CommandLinePaths({ "./" + Latin1Name }, music));
    expectTheLatin1Row(music);
}

TEST_F(NamesNotUtf8Test, ARunWithTheEncoderWritesTheResultUnderTheSameBytes)
{
    // The tag is written under a UTF-8 name: the tag tool takes its path as text.
    const fs::path source = music / Latin1Name;
    fs::copy_file(source, music / "tagged.mp3");
    RunTagTool({ "write-v23", PathText(music / "tagged.mp3"),
        R"({"encoding":"utf16","TIT2":"Caf\u00e9","TPE1":"Artist","TALB":"Album"})" });
    fs::rename(music / "tagged.mp3", source);
    settings().WriteInteger("设置", "Jobs", 1);
    TfrmMain &w = open();
    w.AddDroppedPaths({ source });
    w.Button1Click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.run().isRunning(); }, 60000));

    for (const auto &message : desktop.messages)
        ADD_FAILURE() << message.text.toStdString();
    const fs::path result = music / "caf\xe9.lite.mp3";
    ASSERT_TRUE(fs::is_regular_file(result));
    EXPECT_LT(fs::file_size(result), fs::file_size(source));
    EXPECT_TRUE(cell(0, FileListView::StatusColumn).startsWith("完成：")) << cell(0, 4).toStdString();
    fs::copy_file(result, music / "check.mp3");
    const QJsonObject tag = RunTagTool({ "read", PathText(music / "check.mp3") })["v2"].toObject();
    EXPECT_EQ(tag["TIT2"].toString(), QStringLiteral("Caf\u00e9"));
    EXPECT_EQ(tag["TPE1"].toString(), "Artist");
}

TEST_F(NamesNotUtf8Test, TheFileDialogsTextForSuchANameIsRefusedAndTheOthersAdded)
{
    const QString good = song("good.mp3");
    open();
    // The dialog lists the Latin-1 file and can hand back only the text it shows.
    add({ PathText(music) + "/" + ShownName, good });

    ASSERT_EQ(desktop.messages.size(), 1u);
    const MessageBoxSpec &message = desktop.messages[0];
    EXPECT_EQ(message.text,
        "文件“" + PathText(music) + "/" + ShownName
            + "”的名称不是有效的 UTF-8 文本，无法从文件对话框添加；请把它拖到列表中。");
    EXPECT_EQ(message.icon, QMessageBox::Warning);
    EXPECT_EQ(message.owner, window.get());
    EXPECT_EQ(sources(), std::vector<std::string> { (music / "good.mp3").native() });
}

TEST_F(NamesNotUtf8Test, AFileTrulyNamedWithTheReplacementCharacterComesFromTheDialog)
{
    // U+FFFD is a character like any other in a UTF-8 name: that file exists under the text.
    const QString named = song("caf\xef\xbf\xbd.mp3");
    open();
    add({ named, PathText(music / "gone\xff.mp3"), PathText(music / "lost\xfe.mp3") });

    EXPECT_EQ(sources(), std::vector<std::string> { (music / "caf\xef\xbf\xbd.mp3").native() });
    ASSERT_EQ(desktop.messages.size(), 1u) << "one message for every such name of the add";
    EXPECT_EQ(desktop.messages[0].text,
        "文件“" + PathText(music) + QStringLiteral("/gone\uFFFD.mp3”、“") + PathText(music)
            + QStringLiteral(
                "/lost\uFFFD.mp3”的名称不是有效的 UTF-8 文本，无法从文件对话框添加；请把它们拖到列表中。"));
}

struct TextCase
{
    const char *name;
    const char *bytes;
    const char *text; // UTF-8
    bool valid;
};

void PrintTo(const TextCase &c, std::ostream *os)
{
    *os << c.name;
}

class PathTextTest : public testing::TestWithParam<TextCase>
{
};

TEST_P(PathTextTest, EveryByteThatIsNotPartOfUtf8BecomesOneReplacementCharacter)
{
    const TextCase &c = GetParam();
    bool valid = !c.valid;
    EXPECT_EQ(PathText(c.bytes, &valid), QString::fromUtf8(c.text));
    EXPECT_EQ(valid, c.valid);
}

INSTANTIATE_TEST_SUITE_P(Names, PathTextTest,
    testing::Values(TextCase { "Ascii", "/music/song.mp3", "/music/song.mp3", true },
        TextCase { "Chinese", "/音乐/歌 1.mp3", "/音乐/歌 1.mp3", true },
        TextCase { "FourByteCharacter", "\xf0\x9f\x8e\xb5.mp3", "\U0001F3B5.mp3", true },
        TextCase { "ReplacementCharacterItself", "caf\xef\xbf\xbd.mp3", "caf\uFFFD.mp3", true },
        TextCase { "Latin1", "/alb\xfcm/caf\xe9.mp3", "/alb\uFFFDm/caf\uFFFD.mp3", false },
        TextCase { "CutOffCharacter", "a\xe4\xb8 b", "a\uFFFD\uFFFD b", false },
        TextCase { "CutOffAtTheEnd", "a\xe4\xb8", "a\uFFFD\uFFFD", false },
        TextCase { "Overlong", "\xc0\xaf", "\uFFFD\uFFFD", false },
        TextCase { "Surrogate", "\xed\xa0\x80", "\uFFFD\uFFFD\uFFFD", false },
        TextCase { "PastTheLastCodePoint", "\xf4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD", false }),
    [](const testing::TestParamInfo<TextCase> &info) { return std::string(info.param.name); });

} // namespace
