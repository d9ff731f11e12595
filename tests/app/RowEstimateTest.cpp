/*
 * Checks how a row is built for a dropped path and how its size estimate is renewed later. MakeRow
 * gives a checked row with the source, a target name beside it, the source's length and an
 * estimate whose tag figure comes from the supplied reader. EstimateRow reads the file again for
 * new choices but leaves the check and the target alone. ReestimateRow works from the basis
 * already stored in the row, so a file removed since then keeps its figures. AnalyseFile and
 * EstimateResultBytes give the reference numbers.
 */
#include "RowEstimate.h"

#include "AnalyseFile.h"
#include "FileNames.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace fs = std::filesystem;

namespace {

// One table entry for MakeRowTest. name becomes the test's suffix, make writes the source (when
// unset, no file exists), and outcome and hasLength are what the row must report.
struct RowCase
{
    const char *name;
    const char *fileName; // in the test folder
    std::function<void(const fs::path &)> make; // writes the file; unset: none
    const char *target; // the result's name beside it
    EstimateOutcome outcome;
    bool hasLength;
};

// Lets gtest print a case by its name instead of dumping its bytes.
void PrintTo(const RowCase &c, std::ostream *os)
{
    *os << c.name;
}

class MakeRowTest : public testing::TestWithParam<RowCase>
{
protected:
    TempDir dir;
};

void CopySong(const fs::path &path)
{
    fs::copy_file(MediaFile("mpeg1.mp3"), path);
}

TEST_P(MakeRowTest, MakesACheckedRowWithItsResultAndEstimate)
{
    const RowCase &c = GetParam();
    const fs::path path = dir / c.fileName;
    if (c.make)
        c.make(path);
    std::vector<fs::path> asked;
    // The choices give a bitrate of 80 and a tag reader that records each path it is asked about
    // and reports 300 bytes of result tag. The test can then tell whether tags were read and check
    // that the 300 reaches the estimate.
    const RowEstimateChoices choices { 80, [&](const fs::path &source) {
                                          asked.push_back(source);
                                          return std::int64_t { 300 };
                                      } };
    const FileRow row = MakeRow(path, choices);

    EXPECT_EQ(row.source.native(), path.native());
    EXPECT_EQ(row.target.native(), (dir / c.target).native());
    EXPECT_TRUE(row.checked);
    EXPECT_EQ(row.sourceBytes.has_value(), c.hasLength);
    if (c.hasLength) {
        EXPECT_EQ(*row.sourceBytes, static_cast<std::int64_t>(fs::file_size(path)));
    }
    EXPECT_EQ(row.estimate.outcome, c.outcome);
    // Only an estimated file has its tag read. A missing file or one without a header never calls
    // the reader and stores no basis.
    if (c.outcome != EstimateOutcome::Estimated) {
        EXPECT_TRUE(asked.empty()) << "no tag is read for a file without an estimate";
        EXPECT_FALSE(row.estimate.basis.has_value());
        return;
    }
    EXPECT_EQ(asked, std::vector<fs::path> { path });
    EXPECT_EQ(row.estimate.resultTagBytes, 300);
    ASSERT_TRUE(row.estimate.basis.has_value());
    // The result bytes must equal the formula applied to the stored basis with the same bitrate
    // and the same 300 tag bytes.
    EXPECT_EQ(row.estimate.size.resultBytes, EstimateResultBytes(*row.estimate.basis, 80, 300));
}

// ShortName: "abc" has fewer than four bytes, so nothing of it is left and the target is only
// ".lite.mp3". "X.LITE.MP3" loses ".MP3" like any other name and still gets a row. Noise has a
// length but no header, and Gone has neither a file nor a length.
INSTANTIATE_TEST_SUITE_P(Files, MakeRowTest,
    testing::Values(
        RowCase { "Song", "song.mp3", CopySong, "song.lite.mp3", EstimateOutcome::Estimated, true },
        // The last four bytes go whatever they are.
        RowCase {
            "LongExtension", "song.mpeg", CopySong, "song..lite.mp3", EstimateOutcome::Estimated, true },
        RowCase { "UpperCaseResultIsASource", "X.LITE.MP3", CopySong, "X.LITE.lite.mp3",
            EstimateOutcome::Estimated, true },
        RowCase { "ShortName", "abc", CopySong, ".lite.mp3", EstimateOutcome::Estimated, true },
        // A Latin-1 name keeps its bytes, which are no UTF-8.
        RowCase {
            "NameNotUtf8", "caf\xe9.mp3", CopySong, "caf\xe9.lite.mp3", EstimateOutcome::Estimated, true },
        RowCase { "Noise", "noise.mp3", [](const fs::path &p) { WriteBytes(p, Fill(3000, 0x11)); },
            "noise.lite.mp3", EstimateOutcome::NoHeader, true },
        RowCase { "Gone", "gone.mp3", {}, "gone.lite.mp3", EstimateOutcome::Missing, false }),
    [](const testing::TestParamInfo<RowCase> &info) { return std::string(info.param.name); });

TEST(EstimateRowTest, RenewsOnlyTheEstimate)
{
    TempDir dir;
    const fs::path path = dir / "song.mp3";
    CopySong(path);
    // Only the bitrate is given here, so no tag reader is set.
    FileRow row = MakeRow(path, { 80 });
    // Changes the check and the target so the test can see that EstimateRow leaves both as they
    // are.
    row.checked = false;
    row.target = "/elsewhere/x.lite.mp3";
    const std::int64_t at80 = row.estimate.size.resultBytes;

    EstimateRow(row, { 160 });
    // Integer bound: if the 80 kbit/s figure were 100000 bytes, the 160 kbit/s one must exceed
    // 150000.
    EXPECT_GT(row.estimate.size.resultBytes, at80 * 3 / 2) << "twice the bitrate, nearly twice the bytes";
    EXPECT_FALSE(row.checked);
    EXPECT_EQ(row.target.native(), "/elsewhere/x.lite.mp3");
    EXPECT_EQ(row.sourceBytes, static_cast<std::int64_t>(fs::file_size(path)));

    // The mono mix is handed on to the estimate.
    EstimateRow(row, { 160, {}, true });
    EXPECT_EQ(row.estimate.size.resultBytes, AnalyseFile(path, 160, {}, true).size.resultBytes);

    // A file that went keeps its length as read when it was added, and nothing of its estimate.
    fs::remove(path);
    EstimateRow(row, { 160 });
    EXPECT_EQ(row.estimate.outcome, EstimateOutcome::Missing);
    EXPECT_FALSE(row.estimate.basis.has_value());
    EXPECT_TRUE(row.sourceBytes.has_value());
}

TEST(ReestimateRowTest, GivesWhatAReadingWouldWithoutReadingTheFile)
{
    TempDir dir;
    const fs::path path = dir / "song.mp3";
    CopySong(path);
    // The row's first reading uses a tag reader reporting 300 bytes, the same figure as the
    // reference readings below, so the totals can match exactly.
    FileRow row = MakeRow(path, { 80, [](const fs::path &) { return std::int64_t { 300 }; } });
    for (const RowEstimateChoices &choices :
        { RowEstimateChoices { 160 }, RowEstimateChoices { 32, {}, true }, RowEstimateChoices { 0 } }) {
        SCOPED_TRACE(choices.bitrate);
        const FileEstimate read = AnalyseFile(
            path, choices.bitrate, [](const fs::path &) { return 300; }, choices.monoOutput);
        ReestimateRow(row, choices);
        EXPECT_EQ(row.estimate.size.resultBytes, read.size.resultBytes);
        EXPECT_EQ(row.estimate.size.encoderOutputBytes, read.size.encoderOutputBytes);
        EXPECT_EQ(row.estimate.outcome, EstimateOutcome::Estimated);
    }
    // The file is not looked at again: one that went keeps the figures of its latest reading.
    ReestimateRow(row, { 96 });
    const SizeEstimate before = row.estimate.size;
    fs::remove(path);
    ReestimateRow(row, { 96 });
    EXPECT_EQ(row.estimate.size.resultBytes, before.resultBytes);
    EXPECT_EQ(row.estimate.outcome, EstimateOutcome::Estimated);
}

} // namespace
