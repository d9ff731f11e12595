/*
 * Checks how ReadSettings turns an IniFile's text into a Settings value and how the four write
 * functions store their groups of keys. Each read case pairs a file's text with the Settings
 * expected from it, built as the defaults with one or a few fields changed, so a case shows one
 * rule: clamping, falling back to a default, keeping an out-of-range index, or dropping a
 * half-stored window value. Write cases give each group's exact text on a new file, then check
 * over an old file that the group reads back and other groups keep their values. Further tests
 * cover unreadable and read-only files, a write stopped by a bad value, and IsPresetIndex.
 */
#include "Settings.h"

#include "IniFile.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

#include <unistd.h>

namespace fs = std::filesystem;

// Lets gtest show a whole Settings when EXPECT_EQ fails; an unset window corner prints as -1, and
// AddFilesMode is cast to int so it prints as a number.
void PrintTo(const Settings &s, std::ostream *os)
{
    *os << "{ LastFolder \"" << s.LastFolder << "\", Quality " << s.Quality << ", PresetIndex "
        << s.PresetIndex << ", ChannelMode " << s.ChannelMode << ", PriorityIndex " << s.PriorityIndex
        << ", AddFilesMode " << int(s.AddFilesMode) << ", KeepTag " << s.KeepTag << ", Jobs " << s.Jobs
        << ", FitMegabytes " << s.FitMegabytes << ", Window " << s.WindowLeft.value_or(-1) << ","
        << s.WindowTop.value_or(-1) << " " << s.WindowWidth << "x" << s.WindowHeight << " maximized "
        << s.WindowMaximized << ", Columns";
    for (const int width : s.ColumnWidths)
        *os << " " << width;
    *os << " }";
}

namespace {

/// The defaults with one value changed.
template<class T, class V> Settings With(T Settings::*field, V value)
{
    Settings settings;
    // The member pointer lets one helper change any field, and the value converts to that field's
    // type, so With(&Settings::ResultPlace, 2) stores 2.
    settings.*field = value;
    return settings;
}

/// The defaults as `change` leaves them.
template<class F> Settings Changed(F change)
{
    Settings settings;
    // The change runs on a default-constructed Settings, so a case can alter several fields and
    // leave the rest at their defaults.
    change(settings);
    return settings;
}

std::string ReadText(const fs::path &path)
{
    // Built from raw bytes, so the comparison sees the file exactly as stored, UTF-8 names and
    // line ends included.
    const Bytes bytes = ReadBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

void WriteText(const fs::path &path, std::string_view text)
{
    WriteBytes(path, TextBytes(text));
}

// Every test gets its own temporary folder and an IniFile bound to a path there; the file itself
// exists only once a test writes it.
class SettingsFileTest : public testing::Test
{
protected:
    TempDir dir;
    fs::path path = dir / "brimtoller.ini";
    // Declared after path, which it is built from; members initialise in declaration order, so
    // moving this above path would bind an empty path.
    IniFile file { path };
};

// ---- reading ------------------------------------------------------------------------------------

struct ReadCase
{
    const char *name;
    const char *text; // the settings file; none when null
    Settings expected;
};

void PrintTo(const ReadCase &c, std::ostream *os)
{
    *os << c.name;
}

class ReadSettingsTest : public SettingsFileTest, public testing::WithParamInterface<ReadCase>
{
};

TEST_P(ReadSettingsTest, ReadsEveryValueByItsRule)
{
    const ReadCase &c = GetParam();
    // A null text leaves the file absent, which the NoFile case needs.
    if (c.text != nullptr)
        WriteText(path, c.text);
    EXPECT_EQ(ReadSettings(file), c.expected);
    EXPECT_EQ(fs::exists(path), c.text != nullptr) << "reading creates no file";
}

// Defaults seen in the cases: Quality 0, PresetIndex 5, ChannelMode 0, PriorityIndex 1,
// AddFilesMode 3, Jobs 0, FitMegabytes 700, MinSaving 10. Quality is clamped to 0..9 (15 gives 9,
// -3 gives 0), and only decimal text counts (0x5 gives 0). AddFiles keeps its low byte: 258 gives
// 2, -1 gives 255. Jobs above 16, negative or past 32 bits becomes 0. FitMB outside 1..1000000 and
// MinSaving outside 0..90 give their defaults. A flag is true only for 1 or +1, and a key under
// the wrong section is not read.
const ReadCase readCases[] = {
    { "NoFile", nullptr, {} },
    { "EmptyFile", "", {} },
    { "EveryKeyStored",
        "[常规]\n目录=/srv/music/live/\n品质=7\n比特率=12\n模式=2\n优先级=3\n"
        "[设置]\nAddFiles=1\nKeepTag=1\nJobs=4\nFitMB=650\nQuietErrors=1\nSkipNotSmaller=1\nMinSaving=25\n"
        "ResultPlace=1\nResultFolder=/media/card/Music\nKeepTimes=1\n",
        { .LastFolder = "/srv/music/live/",
            .Quality = 7,
            .PresetIndex = 12,
            .ChannelMode = 2,
            .PriorityIndex = 3,
            .AddFilesMode = 1,
            .KeepTag = true,
            .Jobs = 4,
            .FitMegabytes = 650,
            .QuietErrors = true,
            .SkipNotSmaller = true,
            .MinSaving = 25,
            .ResultPlace = Settings::IntoFolder,
            .ResultFolder = "/media/card/Music",
            .KeepTimes = true } },
    // The names as the file has always spelt them, blanks included, and in another letter case.
    { "NamesWithTheirBlanks", "[常规   ]\n品质   =4\n优先级  =0\n[设置    ]\nAddFiles=2\n",
        Changed([](Settings &s) {
            // These names carry trailing blanks in the file, both in section headers and keys, and
            // still match.
            s.Quality = 4;
            s.PriorityIndex = 0;
            s.AddFilesMode = 2;
        }) },
    { "NamesInAnotherCase", "[设置]\naddfiles=1\nKEEPTAG=1\njobs=3\nfitmb=10\n", Changed([](Settings &s) {
         // Lower- and upper-case spellings of the stored names match too.
         s.AddFilesMode = 1;
         s.KeepTag = true;
         s.Jobs = 3;
         s.FitMegabytes = 10;
     }) },
    { "KeysInTheOtherSection", "[常规]\nAddFiles=1\nJobs=4\n[设置]\n品质=5\n比特率=2\n", {} },
    { "FolderWithBlanksInside", "[常规]\n目录 =  /srv/my music/  \n",
        With(&Settings::LastFolder, "/srv/my music/") },

    { "QualityAboveRange", "[常规]\n品质=15\n", With(&Settings::Quality, 9) },
    { "QualityBelowRange", "[常规]\n品质=-3\n", With(&Settings::Quality, 0) },
    { "QualityHighest", "[常规]\n品质=9\n", With(&Settings::Quality, 9) },
    { "QualityNotANumber", "[常规]\n品质=high\n", With(&Settings::Quality, 0) },
    { "QualityHexadecimal", "[常规]\n品质=0x5\n", With(&Settings::Quality, 0) },

    // A list index is kept as stored; the list shows nothing for one outside its items.
    { "PresetOutOfRange", "[常规]\n比特率=20\n", With(&Settings::PresetIndex, 20) },
    { "PresetWithoutSelection", "[常规]\n比特率=-1\n", With(&Settings::PresetIndex, -1) },
    { "PresetNotANumber", "[常规]\n比特率=80k\n", With(&Settings::PresetIndex, 5) },
    { "PresetEmpty", "[常规]\n比特率=\n", With(&Settings::PresetIndex, 5) },
    { "ModeOutOfRange", "[常规]\n模式=7\n", With(&Settings::ChannelMode, 7) },
    { "ModeFraction", "[常规]\n模式=1.5\n", With(&Settings::ChannelMode, 0) },
    { "PriorityOutOfRange", "[常规]\n优先级=4\n", With(&Settings::PriorityIndex, 4) },
    { "PriorityNotANumber", "[常规]\n优先级=low\n", With(&Settings::PriorityIndex, 1) },

    // The mode is a byte: only the low 8 bits of the number count.
    { "AddFilesLowEightBits", "[设置]\nAddFiles=258\n", With(&Settings::AddFilesMode, 2) },
    { "AddFilesNegative", "[设置]\nAddFiles=-1\n", With(&Settings::AddFilesMode, 255) },
    { "AddFilesZero", "[设置]\nAddFiles=0\n", With(&Settings::AddFilesMode, 0) },
    { "AddFilesOutsideTheModes", "[设置]\nAddFiles=7\n", With(&Settings::AddFilesMode, 7) },
    { "AddFilesNotANumber", "[设置]\nAddFiles=abc\n", With(&Settings::AddFilesMode, 3) },

    { "KeepTagOne", "[设置]\nKeepTag=1\n", With(&Settings::KeepTag, true) },
    { "KeepTagWithSign", "[设置]\nKeepTag=+1\n", With(&Settings::KeepTag, true) },
    { "KeepTagZero", "[设置]\nKeepTag=0\n", With(&Settings::KeepTag, false) },
    { "KeepTagTwo", "[设置]\nKeepTag=2\n", With(&Settings::KeepTag, false) },
    { "KeepTagWord", "[设置]\nKeepTag=true\n", With(&Settings::KeepTag, false) },

    { "JobsHighest", "[设置]\nJobs=16\n", With(&Settings::Jobs, 16) },
    { "JobsAboveRangeAreAutomatic", "[设置]\nJobs=17\n", With(&Settings::Jobs, 0) },
    { "NegativeJobsAreAutomatic", "[设置]\nJobs=-1\n", With(&Settings::Jobs, 0) },
    { "JobsNotANumberAreAutomatic", "[设置]\nJobs=many\n", With(&Settings::Jobs, 0) },
    { "JobsBeyond32Bits", "[设置]\nJobs=4294967300\n", With(&Settings::Jobs, 0) },

    { "FitSizeLowest", "[设置]\nFitMB=1\n", With(&Settings::FitMegabytes, 1) },
    { "FitSizeHighest", "[设置]\nFitMB=1000000\n", With(&Settings::FitMegabytes, 1'000'000) },
    { "FitSizeZeroGivesTheDefault", "[设置]\nFitMB=0\n", With(&Settings::FitMegabytes, 700) },
    { "FitSizeAboveRangeGivesTheDefault", "[设置]\nFitMB=1000001\n", With(&Settings::FitMegabytes, 700) },
    { "FitSizeNotANumber", "[设置]\nFitMB=big\n", With(&Settings::FitMegabytes, 700) },

    { "QuietErrorsTwo", "[设置]\nQuietErrors=2\n", With(&Settings::QuietErrors, false) },
    { "SkipNotSmallerWord", "[设置]\nSkipNotSmaller=yes\n", With(&Settings::SkipNotSmaller, false) },
    { "MinSavingLowest", "[设置]\nMinSaving=0\n", With(&Settings::MinSaving, 0) },
    { "MinSavingHighest", "[设置]\nMinSaving=90\n", With(&Settings::MinSaving, 90) },
    { "MinSavingAboveRangeGivesTheDefault", "[设置]\nMinSaving=91\n", With(&Settings::MinSaving, 10) },
    { "MinSavingNegativeGivesTheDefault", "[设置]\nMinSaving=-5\n", With(&Settings::MinSaving, 10) },
    { "ResultPlaceReplace", "[设置]\nResultPlace=2\n", With(&Settings::ResultPlace, 2) },
    { "ResultPlaceUnknownIsBeside", "[设置]\nResultPlace=3\n", With(&Settings::ResultPlace, 0) },
    { "ResultPlaceNegativeIsBeside", "[设置]\nResultPlace=-1\n", With(&Settings::ResultPlace, 0) },
    { "KeepTimesTwo", "[设置]\nKeepTimes=2\n", With(&Settings::KeepTimes, false) },

    { "WindowPlaceStored",
        "[窗口]\nLeft=-1200\nTop=40\nWidth=1024\nHeight=700\nMaximized=1\n"
        "Column0=300\nColumn1=310\nColumn2=90\nColumn3=95\nColumn4=200\n",
        Changed([](Settings &s) {
            // A negative left corner is kept, for a window on a screen to the left; only width and
            // height must be positive.
            s.WindowLeft = -1200;
            s.WindowTop = 40;
            s.WindowWidth = 1024;
            s.WindowHeight = 700;
            s.WindowMaximized = true;
            s.ColumnWidths = { 300, 310, 90, 95, 200 };
        }) },
    // A corner or a size is used whole or not at all.
    { "LeftWithoutTop", "[窗口]\nLeft=10\n", {} },
    { "TopNotANumber", "[窗口]\nLeft=10\nTop=ten\n", {} },
    { "WidthWithoutHeight", "[窗口]\nWidth=800\n", {} },
    { "ZeroHeight", "[窗口]\nWidth=800\nHeight=0\n", {} },
    { "NegativeWidth", "[窗口]\nWidth=-800\nHeight=600\n", {} },
    { "MaximizedTwo", "[窗口]\nMaximized=2\n", {} },
    { "ColumnsTooNarrowOrNotNumbers", "[窗口]\nColumn0=19\nColumn1=20\nColumn2=-5\nColumn3=wide\nColumn4=0\n",
        Changed([](Settings &s) {
            // A width below 20 or not a number reads as 0: 19, -5, "wide" and 0 all give 0, while
            // exactly 20 is kept.
            s.ColumnWidths = { 0, 20, 0, 0, 0 };
        }) },
};

// Each generated test is named after its case, for example
// Files/ReadSettingsTest.ReadsEveryValueByItsRule/QualityAboveRange.
INSTANTIATE_TEST_SUITE_P(Files, ReadSettingsTest, testing::ValuesIn(readCases),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(SettingsFileTest, UnreadableFileReadsTheDefaults)
{
    WriteText(path, "[常规]\n品质=7\n[设置]\nJobs=4\n");
    // Clearing the permissions is not enough for root, so access decides whether the file is
    // really unreadable.
    fs::permissions(path, fs::perms::none);
    if (::access(path.c_str(), R_OK) == 0)
        GTEST_SKIP() << "root reads any file";
    // An unreadable file yields the plain defaults, not the 7 and 4 it holds.
    EXPECT_EQ(ReadSettings(file), Settings {});
}

// ---- writing ------------------------------------------------------------------------------------

enum class Group { Window, Dialog, FitSize, Place };

// write is one of the four write functions, and group names the Settings fields it owns, which
// ReadsBackWhatItWrote replaces in its expectation.
struct WriteCase
{
    const char *name;
    Group group;
    std::function<bool(IniFile &, const Settings &)> write;
    Settings settings;
    const char *written; // the text of a file that did not exist before
};

void PrintTo(const WriteCase &c, std::ostream *os)
{
    *os << c.name;
}

class WriteSettingsTest : public SettingsFileTest, public testing::WithParamInterface<WriteCase>
{
};

TEST_P(WriteSettingsTest, WritesItsGroupInOrder)
{
    const WriteCase &c = GetParam();
    // Stops the case if the write reports failure, since the file text could not then be compared
    // meaningfully.
    ASSERT_TRUE(c.write(file, c.settings));
    // Whole-text comparison, so the section line, key order and number format must match exactly.
    EXPECT_EQ(ReadText(path), c.written);
}

// Written over a file that holds every key, spelt as the file has always had them, a group reads
// back as written and leaves the other groups' values alone.
TEST_P(WriteSettingsTest, ReadsBackWhatItWrote)
{
    const WriteCase &c = GetParam();
    // The names carry trailing blanks, so a group reads back as written only if writing matches
    // stored keys the way reading does.
    WriteText(path,
        "[常规   ]\n目录=/old/\n品质   =3\n比特率=4\n模式=1\n优先级  =2\n"
        "[设置    ]\nAddFiles=1\nKeepTag=1\nJobs=2\nFitMB=9\n");
    // The expectation starts from what the old file reads as, so the fields of other groups keep
    // their old values.
    Settings expected = ReadSettings(file);
    ASSERT_TRUE(c.write(file, c.settings));
    // Only the written group's fields are replaced. Dialog leaves out FitMegabytes, which
    // WriteFitSizeSetting stores on its own.
    switch (c.group) {
    case Group::Window:
        expected.LastFolder = c.settings.LastFolder;
        expected.Quality = c.settings.Quality;
        expected.PresetIndex = c.settings.PresetIndex;
        expected.ChannelMode = c.settings.ChannelMode;
        expected.PriorityIndex = c.settings.PriorityIndex;
        break;
    case Group::Dialog:
        expected.AddFilesMode = c.settings.AddFilesMode;
        expected.KeepTag = c.settings.KeepTag;
        expected.Jobs = c.settings.Jobs;
        expected.QuietErrors = c.settings.QuietErrors;
        expected.SkipNotSmaller = c.settings.SkipNotSmaller;
        expected.MinSaving = c.settings.MinSaving;
        expected.ResultPlace = c.settings.ResultPlace;
        expected.ResultFolder = c.settings.ResultFolder;
        expected.KeepTimes = c.settings.KeepTimes;
        break;
    case Group::FitSize:
        expected.FitMegabytes = c.settings.FitMegabytes;
        break;
    case Group::Place:
        expected.WindowLeft = c.settings.WindowLeft;
        expected.WindowTop = c.settings.WindowTop;
        expected.WindowWidth = c.settings.WindowWidth;
        expected.WindowHeight = c.settings.WindowHeight;
        expected.WindowMaximized = c.settings.WindowMaximized;
        expected.ColumnWidths = c.settings.ColumnWidths;
        break;
    }
    EXPECT_EQ(ReadSettings(file), expected);
}

// Every field differs from its default, so a skipped or swapped field shows in the written text;
// the folders hold non-ASCII letters to check UTF-8 text is written and read back intact.
const Settings chosen { .LastFolder = "/srv/音乐/",
    .Quality = 7,
    .PresetIndex = 12,
    .ChannelMode = 2,
    .PriorityIndex = 3,
    .AddFilesMode = 2,
    .KeepTag = true,
    .Jobs = 16,
    .FitMegabytes = 650,
    .QuietErrors = true,
    .SkipNotSmaller = true,
    .MinSaving = 30,
    .ResultPlace = Settings::Replace,
    .ResultFolder = "/media/卡/",
    .KeepTimes = true,
    .WindowLeft = -1600,
    .WindowTop = 25,
    .WindowWidth = 1280,
    .WindowHeight = 760,
    .WindowMaximized = true,
    .ColumnWidths = { 330, 340, 80, 85, 190 } };

// The dialog group writes no FitMB key, and DialogWithoutAChoice shows an AddFiles of 0 written as
// 0 rather than replaced by the default 3.
const WriteCase writeCases[] = {
    { "WindowDefaults", Group::Window, WriteWindowSettings, {},
        "[常规]\n目录=\n品质=0\n比特率=5\n模式=0\n优先级=1\n" },
    { "WindowChoices", Group::Window, WriteWindowSettings, chosen,
        "[常规]\n目录=/srv/音乐/\n品质=7\n比特率=12\n模式=2\n优先级=3\n" },
    // A list without a selection is written as -1.
    { "WindowWithoutSelections", Group::Window, WriteWindowSettings,
        Changed([](Settings &s) { s.PresetIndex = s.ChannelMode = s.PriorityIndex = -1; }),
        "[常规]\n目录=\n品质=0\n比特率=-1\n模式=-1\n优先级=-1\n" },
    { "DialogDefaults", Group::Dialog, WriteDialogSettings, {},
        "[设置]\nAddFiles=3\nKeepTag=0\nJobs=0\nQuietErrors=0\nSkipNotSmaller=0\nMinSaving=10\nResultPlace="
        "0\nResultFolder=\nKeepTimes=0\n" },
    { "DialogChoices", Group::Dialog, WriteDialogSettings, chosen,
        "[设置]\nAddFiles=2\nKeepTag=1\nJobs=16\nQuietErrors=1\nSkipNotSmaller=1\nMinSaving=30\nResultPlace="
        "2\nResultFolder=/media/卡/\nKeepTimes=1\n" },
    { "DialogWithoutAChoice", Group::Dialog, WriteDialogSettings, With(&Settings::AddFilesMode, 0),
        "[设置]\nAddFiles=0\nKeepTag=0\nJobs=0\nQuietErrors=0\nSkipNotSmaller=0\nMinSaving=10\nResultPlace="
        "0\nResultFolder=\nKeepTimes=0\n" },
    { "FitSizeDefault", Group::FitSize, WriteFitSizeSetting, {}, "[设置]\nFitMB=700\n" },
    { "FitSizeChosen", Group::FitSize, WriteFitSizeSetting, chosen, "[设置]\nFitMB=650\n" },
    // Nothing stored: no corner, and a size and widths that read back as none.
    { "PlaceDefaults", Group::Place, WriteWindowPlace, {},
        "[窗口]\nWidth=0\nHeight=0\nMaximized=0\nColumn0=0\nColumn1=0\nColumn2=0\nColumn3=0\nColumn4=0\n" },
    { "PlaceChosen", Group::Place, WriteWindowPlace, chosen,
        "[窗口]\nLeft=-1600\nTop=25\nWidth=1280\nHeight=760\nMaximized=1\nColumn0=330\nColumn1=340\n"
        "Column2=80\nColumn3=85\nColumn4=190\n" },
};

INSTANTIATE_TEST_SUITE_P(Groups, WriteSettingsTest, testing::ValuesIn(writeCases),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(SettingsFileTest, FirstFailingWriteEndsTheWindowGroup)
{
    // The file's prior text; the failed write must leave it byte for byte.
    const std::string before = "[常规]\n品质=3\n比特率=4\n";
    WriteText(path, before);
    // A line break cannot be stored in a value: the folder fails, and nothing after it is written.
    EXPECT_FALSE(WriteWindowSettings(file, Changed([](Settings &s) {
        // Quality 8 and PresetIndex 11 are valid and differ from the stored 3 and 4, so any key
        // written after the folder would change the text.
        s.LastFolder = "/srv/a\nb/";
        s.Quality = 8;
        s.PresetIndex = 11;
    })));
    EXPECT_EQ(ReadText(path), before);
}

struct UnwritableCase
{
    const char *name;
    std::function<bool(IniFile &, const Settings &)> write;
};

void PrintTo(const UnwritableCase &c, std::ostream *os)
{
    *os << c.name;
}

class UnwritableSettingsTest : public SettingsFileTest, public testing::WithParamInterface<UnwritableCase>
{
};

TEST_P(UnwritableSettingsTest, ReportsTheFailureAndLeavesTheFile)
{
    const std::string before = "[常规]\n品质=3\n[设置]\nAddFiles=1\n";
    WriteText(path, before);
    // Clears every write bit but leaves the file readable, so its text can still be compared
    // afterwards.
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // chosen differs from every stored value, so a partial write would show in the text.
    EXPECT_FALSE(GetParam().write(file, chosen));
    EXPECT_EQ(ReadText(path), before);
}

const UnwritableCase unwritableCases[] = {
    { "Window", WriteWindowSettings },
    { "Dialog", WriteDialogSettings },
    { "FitSize", WriteFitSizeSetting },
};

INSTANTIATE_TEST_SUITE_P(ReadOnlyFile, UnwritableSettingsTest, testing::ValuesIn(unwritableCases),
    [](const auto &info) { return std::string(info.param.name); });

// ---- the preset index ---------------------------------------------------------------------------

struct PresetCase
{
    const char *name;
    int index;
    bool valid;
};

void PrintTo(const PresetCase &c, std::ostream *os)
{
    *os << c.name;
}

class PresetIndexTest : public testing::TestWithParam<PresetCase>
{
};

TEST_P(PresetIndexTest, NamesAPresetOnlyInsideTheList)
{
    // Only 0 through 12 name a preset; INT_MIN and INT_MAX check the far ends of int as well.
    EXPECT_EQ(IsPresetIndex(GetParam().index), GetParam().valid);
}

// ReadSettings keeps a stored index such as 20 or -1 as it is, so this check is what tells a
// caller whether the index names a list item.
const PresetCase presetCases[] = {
    { "First", 0, true },
    { "Default", Settings::DefaultPresetIndex, true },
    { "Last", 12, true },
    { "OnePastTheLast", 13, false },
    { "NoSelection", -1, false },
    { "Lowest", INT_MIN, false },
    { "Highest", INT_MAX, false },
};

INSTANTIATE_TEST_SUITE_P(Indexes, PresetIndexTest, testing::ValuesIn(presetCases),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
