/*
 * Checks how byte counts become text. SizeToText picks a unit and formats the number with the
 * given decimal separator, and FileSizeText does the same for a file's length, which FileLength
 * reads or the caller passes in as an optional. The cases fix the unit bounds: up to 1024 stays
 * bytes, up to 1048576 is Kb, and anything above is Mb. With "." the full fraction is written;
 * with "," it is cut to two digits without rounding. A file that cannot be measured yields
 * AnalysisTexts::Error.
 */
#include "SizeText.h"
#include "AnalysisTexts.h"
#include "TempDir.h"

#include <gtest/gtest.h>

namespace {

struct SizeCase
{
    const char *name;
    float bytes;
    const char *separator;
    const char *expected;
};

// Lets gtest print a case by its name rather than by its raw fields.
void PrintTo(const SizeCase &c, std::ostream *os)
{
    *os << c.name;
}

class SizeToTextTest : public testing::TestWithParam<SizeCase>
{
};

TEST_P(SizeToTextTest, WritesNumberAndUnit)
{
    const SizeCase &c = GetParam();
    EXPECT_EQ(SizeToText(c.bytes, c.separator), c.expected);
}

// 875000 bytes is 854.4921875 Kb: with "." every digit stays, and with "," it is cut to 854,49.
// The lambda names each instance after its case.
INSTANTIATE_TEST_SUITE_P(Sizes, SizeToTextTest,
    testing::Values(SizeCase { "Zero", 0.0f, ".", "0 字节 " },
        SizeCase { "KilobyteStaysBytes", 1024.0f, ".", "1024 字节 " },
        SizeCase { "JustOverKilobyte", 1025.0f, ".", "1.0009765625 Kb" },
        SizeCase { "JustOverKilobyteComma", 1025.0f, ",", "1,00 Kb" },
        SizeCase { "MegabyteStaysKilobytes", 1048576.0f, ".", "1024 Kb" },
        SizeCase { "JustOverMegabyte", 1048577.0f, ".", "1.00000095367432 Mb" },
        SizeCase { "JustOverMegabyteComma", 1048577.0f, ",", "1,00 Mb" },
        SizeCase { "FiveMillionAtRatio0625", 3125000.0f, ".", "2.98023223876953 Mb" },
        SizeCase { "FiveMillionAtRatio0625Comma", 3125000.0f, ",", "2,98 Mb" },
        SizeCase { "EightFiveFourPoint", 875000.0f, ".", "854.4921875 Kb" },
        SizeCase { "CommaCutsWithoutRounding", 875000.0f, ",", "854,49 Kb" },
        SizeCase { "CommaWithOneDigit", 1.5f, ",", "1,5 字节 " },
        SizeCase { "WholeNumberKeepsDigitsWithComma", 2048.0f * 1024.0f * 1024.0f, ",", "2048 Mb" },
        SizeCase { "NoUnitAboveMegabytes", 4.0f * 1024.0f * 1024.0f * 1024.0f, ".", "4096 Mb" }),
    [](const testing::TestParamInfo<SizeCase> &info) { return std::string(info.param.name); });

TEST(FileSizeTextTest, ReadsLengthOfFile)
{
    TempDir dir;
    WriteBytes(dir / "empty.mp3", {});
    WriteBytes(dir / "small.mp3", Fill(1025));
    EXPECT_EQ(FileSizeText(dir / "empty.mp3", "."), "0 字节 ");
    EXPECT_EQ(FileSizeText(dir / "small.mp3", "."), "1.0009765625 Kb");
    EXPECT_EQ(FileSizeText(dir / "small.mp3", ","), "1,00 Kb");
    EXPECT_EQ(FileLength(dir / "small.mp3"), 1025);
    // FileSizeText also takes the optional length itself, so a length read once can be formatted
    // without opening the file again.
    EXPECT_EQ(FileSizeText(FileLength(dir / "empty.mp3"), "."), "0 字节 ");
}

TEST(FileSizeTextTest, FileThatCannotBeOpenedIsAnError)
{
    TempDir dir;
    EXPECT_EQ(FileSizeText(dir / "missing.mp3", "."), AnalysisTexts::Error);
    // A directory has no readable length either, so it fails the same way a missing path does.
    EXPECT_EQ(FileSizeText(dir.path(), "."), AnalysisTexts::Error);
    EXPECT_FALSE(FileLength(dir / "missing.mp3").has_value());
    EXPECT_FALSE(FileLength(dir.path()).has_value());
    EXPECT_EQ(FileSizeText(std::nullopt, "."), AnalysisTexts::Error);
}

TEST(FileSizeTextTest, FilesOverFourGigabytesKeepTheirSize)
{
    TempDir dir;
    const auto path = dir / "huge.mp3";
    WriteBytes(path, {});
    std::filesystem::resize_file(path, 5ull * 1024 * 1024 * 1024); // sparse, takes no disk space
    // 5 GiB exceeds 32 bits, so the length must be kept in 64 bits to read back exactly and show
    // as 5 * 1024 = 5120 Mb.
    EXPECT_EQ(FileLength(path), 5ll * 1024 * 1024 * 1024);
    EXPECT_EQ(FileSizeText(path, "."), "5120 Mb");
}

} // namespace
