// The help page as the build and the installation lay it out, read by the program's own lookup.
#include "BatchOptions.h"
#include "HelpFile.h"
#include "MainWindowFixture.h"
#include "RunMessages.h"

#include "TempDir.h"

#include <QAction>
#include <QFile>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QRegularExpression>
#include <QStringDecoder>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The page as kept in the source tree. Every other copy is compared byte for byte against it, and
// the text checks read it.
const fs::path SourcePage = fs::path(BRIM_SOURCE_DIR) / "resources" / "Help.html";

// An empty last component adds a trailing separator, which is the folder form HelpFilePath is
// given here; for example /x/bin becomes "/x/bin/".
QString Folder(const fs::path &folder)
{
    return QFile::decodeName((folder / "").c_str());
}

TEST(HelpPage, TheBuildPutsItBesideTheProgram)
{
    const fs::path built = fs::path(BRIM_PROGRAM_DIR) / "Help.html";
    // From the build's program folder, the lookup must land on the Help.html beside the program,
    // and that file must match the source page byte for byte.
    EXPECT_EQ(HelpFilePath(Folder(BRIM_PROGRAM_DIR)), QFile::decodeName(built.c_str()));
    EXPECT_EQ(ReadBytes(built), ReadBytes(SourcePage));
}

TEST(HelpPage, AnInstalledProgramFindsItInShare)
{
    // Installs the build into a fresh temporary prefix with cmake --install, waiting up to two
    // minutes. Standard error is shown if the install fails.
    TempDir prefix;
    QProcess install;
    install.start(QStringLiteral(BRIM_CMAKE_COMMAND),
        { "--install", BRIM_BUILD_DIR, "--prefix", QFile::decodeName(prefix.path().c_str()) });
    ASSERT_TRUE(install.waitForFinished(120000));
    ASSERT_EQ(install.exitCode(), 0) << install.readAllStandardError().toStdString();

    ASSERT_TRUE(fs::is_regular_file(prefix / "bin" / "brimtoller"));
    const fs::path installed = prefix / "share" / "brimtoller" / "Help.html";
    // Given the installed bin folder, the lookup must find the page under share/brimtoller rather
    // than beside the program.
    EXPECT_EQ(HelpFilePath(Folder(prefix / "bin")), QFile::decodeName(installed.c_str()));
    EXPECT_EQ(ReadBytes(installed), ReadBytes(SourcePage));

    // The desktop entry beside it lets file managers open MP3 files with the program.
    QProcess validate;
    // desktop-file-validate checks the installed entry; its output is shown on failure.
    validate.start(QStringLiteral("desktop-file-validate"),
        { QFile::decodeName((prefix / "share" / "applications" / "brimtoller.desktop").c_str()) });
    ASSERT_TRUE(validate.waitForFinished(30000));
    EXPECT_EQ(validate.exitCode(), 0) << validate.readAllStandardOutput().toStdString();
}

// QString::fromUtf8 replaces invalid bytes instead of failing, so this only reads the text.
// Validity is checked separately with a decoder.
QString PageText()
{
    const Bytes bytes = ReadBytes(SourcePage);
    return QString::fromUtf8(
        QByteArray(reinterpret_cast<const char *>(bytes.data()), static_cast<qsizetype>(bytes.size())));
}

TEST(HelpPage, IsChineseUtf8AndCoversTheSettings)
{
    const Bytes bytes = ReadBytes(SourcePage);
    // After decoding, the decoder's hasError reports invalid UTF-8, which fromUtf8 alone would
    // hide.
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString page = utf8(
        QByteArray(reinterpret_cast<const char *>(bytes.data()), static_cast<qsizetype>(bytes.size())));
    ASSERT_FALSE(utf8.hasError());
    EXPECT_TRUE(page.contains(QStringLiteral("<meta charset=\"utf-8\">")));
    EXPECT_TRUE(page.contains(QStringLiteral("<html lang=\"zh-CN\">")));
    // The captions a user looks for, as the windows show them.
    for (const char *caption :
        { "添加文件夹(A)...", "比特率与采样率", "品质", "模式", "优先级", "添加已调整大小的文件",
            "保留完整标签（封面、歌词等）", "同时编码的文件数", "按容量选择比特率...", "调整大小(R)！",
            "停止！", ".lite.mp3", "brimtoller.ini", "~/.config/brimtoller/brimtoller.ini" })
        EXPECT_TRUE(page.contains(QString::fromUtf8(caption))) << caption;
}

// One parameter: a named group of texts that must all appear on the page.
struct PageTextCase
{
    const char *name;
    std::vector<QString> texts; // each must be on the page, as the program shows it
};

// Lets gtest show a failing case by its name rather than dumping its bytes.
void PrintTo(const PageTextCase &c, std::ostream *os)
{
    *os << c.name;
}

// Every option the batch mode's usage lists.
std::vector<QString> BatchOptionNames()
{
    std::vector<QString> names;
    // Matches every "--" followed by lowercase letters and hyphens in the usage text, so an option
    // added to the usage must also appear on the page. Repeated options are kept as repeated
    // entries.
    const QRegularExpression option(QStringLiteral("--[a-z-]+"));
    for (const QRegularExpressionMatch &match : option.globalMatch(QString::fromStdString(BatchUsage())))
        names.push_back(match.captured());
    return names;
}

// The reason of every way a file can fail, as its status shows it.
std::vector<QString> FailureReasons()
{
    using Kind = FileOutcome::Kind;
    std::vector<QString> reasons;
    // Each listed failure kind is turned into the reason text the program shows, so the page must
    // match the program's wording.
    for (const Kind kind : { Kind::SourceMissing, Kind::SourceUnreadable, Kind::NoStream, Kind::EncoderFailed,
             Kind::TooShort, Kind::NoSpace, Kind::NotWritable, Kind::TargetCollision,
             Kind::ResultFolderMissing, Kind::NotReplaced })
        reasons.push_back(FailureReason(kind));
    return reasons;
}

QString StatusOf(FileOutcome::Kind kind)
{
    // A default outcome with only its kind set, so the status text depends on the kind alone.
    FileOutcome outcome;
    outcome.kind = kind;
    return OutcomeStatus(outcome);
}

class HelpPageText : public testing::TestWithParam<PageTextCase>
{
};

TEST_P(HelpPageText, IsOnThePage)
{
    const QString page = PageText();
    // An empty group would pass without checking anything, so it fails here instead, for example
    // if the usage listed no options.
    ASSERT_FALSE(GetParam().texts.empty());
    for (const QString &text : GetParam().texts)
        EXPECT_TRUE(page.contains(text)) << text.toStdString();
}

const PageTextCase pageTextCases[] = {
    { "BatchMode",
        { QStringLiteral("brimtoller --batch [选项] 文件或文件夹..."), QStringLiteral("id=\"batch\""),
            QStringLiteral("退出状态：0 没有文件失败，1 有文件失败") } },
    { "BatchOptions", BatchOptionNames() },
    { "StatusColumn",
        { QStringLiteral("“状态”列"), QStringLiteral("等待"), StatusOf(FileOutcome::Kind::Stopped),
            StatusOf(FileOutcome::Kind::SkippedNotSmaller), StatusOf(FileOutcome::Kind::SkippedExists),
            QStringLiteral("完成：节省 N%"), QStringLiteral("已跳过：只小 N%"), QStringLiteral("失败：") } },
    { "FailureReasons", FailureReasons() },
    { "ResultPlaces",
        { QStringLiteral("结果位置"), QStringLiteral("保存在原文件旁（*.lite.mp3）"),
            QStringLiteral("保存到文件夹，保持原目录结构"),
            QStringLiteral("替换原文件（原文件移到回收站）") } },
    { "NewSettings",
        { QStringLiteral("运行中遇到错误时不弹出提示，在状态列中显示"), QStringLiteral("跳过不会变小的文件"),
            QStringLiteral("至少节省"), QStringLiteral("结果保留原文件的修改时间") } },
    { "ButtonAfterARun", { QStringLiteral("按钮显示为“调整大小”") } },
};

// Each case is named after its name field, for example
// Texts/HelpPageText.IsOnThePage/BatchOptions.
INSTANTIATE_TEST_SUITE_P(Texts, HelpPageText, testing::ValuesIn(pageTextCases),
    [](const auto &info) { return std::string(info.param.name); });

// Every menu and menu item of the window under the caption it shows, its access key in brackets as
// the page writes captions, and every key a menu item names.
using HelpPageMenus = MainWindowTest;

TEST_F(HelpPageMenus, NameEveryItemAndItsKey)
{
    const QString page = PageText();
    TfrmMain &w = open();
    // The pop-up menu first, then each menu bar title's menu. A title without a menu gives a null
    // entry, which the loop asserts against.
    std::vector<QMenu *> menus { w.PopupMenu1 };
    for (QAction *title : w.MenuBar1->actions())
        menus.push_back(title->menu());
    int items = 0;
    for (QMenu *menu : menus) {
        ASSERT_NE(menu, nullptr);
        // Each menu's own action carries its title, so titles are checked along with the items.
        std::vector<QAction *> actions { menu->menuAction() };
        for (QAction *action : menu->actions())
            actions.push_back(action);
        for (QAction *action : actions) {
            // Separators have no caption. The pop-up menu's own action is skipped because the
            // pop-up has no title in the menu bar.
            if (action->isSeparator() || (action == menu->menuAction() && menu == w.PopupMenu1))
                continue;
            // A caption is the text before a tab, with its & removed; a key is the text after it.
            // For example "添加文件夹(&A)..." becomes "添加文件夹(A)...", as the page writes it.
            const QStringList parts = action->text().split(QLatin1Char('\t'));
            const QString caption = QString(parts[0]).remove(QLatin1Char('&'));
            EXPECT_TRUE(page.contains(caption)) << caption.toStdString();
            if (parts.size() > 1) {
                EXPECT_TRUE(page.contains("<kbd>" + parts[1] + "</kbd>")) << parts[1].toStdString();
            }
            ++items;
        }
    }
    // Guards against a pass with no menus read at all.
    EXPECT_GT(items, 10) << "the menus were read";
}

// The desktop entry's keys as a file manager reads them: "key=value" lines of its one group.
QMap<QString, QString> DesktopEntryKeys(const fs::path &entry)
{
    const Bytes bytes = ReadBytes(entry);
    const QString text = QString::fromUtf8(
        QByteArray(reinterpret_cast<const char *>(bytes.data()), static_cast<qsizetype>(bytes.size())));
    QMap<QString, QString> keys;
    // Splits on newlines and keeps lines with '=' after their first character. Group headers,
    // comments and lines starting with '=' are skipped. A repeated key keeps its last value, and
    // "Name[zh_CN]" stays separate from "Name".
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals > 0 && !line.startsWith(QLatin1Char('#')))
            keys.insert(line.left(equals), line.mid(equals + 1));
    }
    return keys;
}

struct EntryKeyCase
{
    const char *name;
    const char *key;
    const char *value;
};

void PrintTo(const EntryKeyCase &c, std::ostream *os)
{
    *os << c.name;
}

class DesktopEntryKey : public testing::TestWithParam<EntryKeyCase>
{
};

TEST_P(DesktopEntryKey, NamesTheProgramInEnglishAndChinese)
{
    const EntryKeyCase &c = GetParam();
    const QMap<QString, QString> keys
        = DesktopEntryKeys(fs::path(BRIM_SOURCE_DIR) / "resources" / "brimtoller.desktop");
    // Asserted first, so a missing key fails with its name rather than as a mismatched value.
    ASSERT_TRUE(keys.contains(QString::fromUtf8(c.key))) << c.key;
    EXPECT_EQ(keys.value(QString::fromUtf8(c.key)), QString::fromUtf8(c.value));
}

const EntryKeyCase entryKeyCases[] = {
    { "Name", "Name", "Brimtoller" },
    { "ChineseName", "Name[zh_CN]", "Brimtoller" },
    { "GenericName", "GenericName", "MP3 Resizer" },
    { "ChineseGenericName", "GenericName[zh_CN]", "MP3 压缩工具" },
    { "Comment", "Comment", "Make MP3 files smaller by re-encoding them" },
    { "ChineseComment", "Comment[zh_CN]", "重新编码 MP3 文件，使其变小" },
};

// Each case is named after its name field, so each key has its own test.
INSTANTIATE_TEST_SUITE_P(Keys, DesktopEntryKey, testing::ValuesIn(entryKeyCases),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
