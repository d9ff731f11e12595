// The transfer of a source's tag onto the encoder's result, with and without the whole tag, and
// the size counted for it in advance.
#include "FileGuards.h"
#include "TagBytes.h"
#include "TagTransfer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>

namespace {

namespace fs = std::filesystem;

std::string Padded(std::string_view text, std::size_t width)
{
    std::string field(text.substr(0, width));
    field.resize(width, '\0');
    return field;
}

// A 128-byte ID3v1.1 record with track 9 and genre 17.
Bytes Record(std::string_view title)
{
    return TextBytes("TAG") + TextBytes(Padded(title, 30)) + TextBytes(Padded("Artist", 30))
        + TextBytes(Padded("Album", 30)) + TextBytes("2001") + TextBytes(Padded("Comment", 28))
        + Bytes { 0, 9, 17 };
}

// The encoder's output after the tag it copied: audio of its own.
const Bytes Encoded = Bytes { 0xFF, 0xF3, 0x84, 0x64 } + Fill(300, 0x3C);

const Bytes Picture = [] {
    Bytes bytes { 0xFF, 0xD8, 0xFF, 0xE0 };
    for (int i = 0; i < 5000; ++i)
        bytes.push_back(static_cast<std::uint8_t>(i * 13));
    return bytes;
}();

Bytes WithFooter(const Bytes &tag)
{
    return tag + TextBytes("3DI") + Bytes(tag.begin() + 3, tag.begin() + 10);
}

Bytes Unsynchronised(const Bytes &bytes)
{
    Bytes out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        out.push_back(bytes[i]);
        if (bytes[i] == 0xFF && (i + 1 == bytes.size() || bytes[i + 1] >= 0xE0 || bytes[i + 1] == 0))
            out.push_back(0);
    }
    return out;
}

const Bytes Frames23 = Frame("TIT2", Latin1Data("Title")) + Frame("TPE2", Latin1Data("Album Artist"))
    + Frame("TPOS", Latin1Data("1/2"))
    + Frame("APIC", TextBytes(std::string_view("\0image/jpeg\0\3\0", 14)) + Picture)
    + Frame("TRCK", Latin1Data("4/9"));

const Bytes Frames24 = Frame24("TIT2", Bytes { 3 } + TextBytes("\xC3\xA9t\xC3\xA9"))
    + Frame24("TDRC", Latin1Data("2004-05-06")) + Frame24("TCOM", Latin1Data("Composer"))
    + Frame24("APIC", TextBytes(std::string_view("\0image/jpeg\0\3\0", 14)) + Picture);
// What Frames24 becomes as ID3v2.3.
const Bytes Frames24As23 = Frame("TIT2", Utf16Data(u"\u00E9t\u00E9")) + Frame("TYER", Latin1Data("2004"))
    + Frame("TDAT", Latin1Data("0605")) + Frame("TCOM", Latin1Data("Composer"))
    + Frame("APIC", TextBytes(std::string_view("\0image/jpeg\0\3\0", 14)) + Picture);

struct TransferCase
{
    const char *name;
    Bytes source;
    Bytes before; // the encoder's result
    bool wholeTag;
    Bytes after;
};

void PrintTo(const TransferCase &c, std::ostream *os)
{
    *os << c.name;
}

class TransferTagsTest : public testing::TestWithParam<TransferCase>
{
protected:
    TempDir dir;
};

TEST_P(TransferTagsTest, GivesTheResultTheSourcesTag)
{
    const TransferCase &c = GetParam();
    const fs::path source = dir / "song.mp3";
    const fs::path result = dir / "song.lite.mp3";
    WriteBytes(source, c.source);
    WriteBytes(result, c.before);
    const std::int64_t counted = ResultTagBytes(source, c.wholeTag);
    EXPECT_TRUE(TransferTags(source, result, c.wholeTag));
    EXPECT_EQ(ReadBytes(result), c.after);
    EXPECT_EQ(counted, static_cast<std::int64_t>(c.after.size() - Encoded.size())) << "counted in advance";
    EXPECT_EQ(ReadBytes(source), c.source) << "the source is never changed";
    EXPECT_FALSE(fs::exists(dir / "song.lite.mp3~"));
}

INSTANTIATE_TEST_SUITE_P(Sources, TransferTagsTest,
    testing::Values(
        // The copy the encoder made goes; the whole tag and the ID3v1 record come from the source.
        TransferCase { "WholeId3v23Tag", Tag(Frames23, 200) + Audio + Record("v1"),
            Tag(Frames23, 200) + Encoded, true, Tag(Frames23) + Encoded + Record("v1") },
        // Only the seven texts.
        TransferCase { "TextsOfId3v23Tag", Tag(Frames23, 200) + Audio + Record("v1"),
            Tag(Frames23, 200) + Encoded, false,
            Tag(Frame("TIT2", Latin1Data("Title")) + Frame("TRCK", Latin1Data("4"))) + Encoded },
        // The encoder copies an ID3v2.4 tag without its footer but with the flag that announces
        // one: not a byte of the audio may go with it.
        TransferCase { "WholeId3v24TagCopiedWithoutFooter", WithFooter(Tag(Frames24, 0, 4, 0x10)) + Audio,
            Tag(Frames24, 0, 4, 0x10) + Encoded, true, Tag(Frames24As23) + Encoded },
        TransferCase { "WholeId3v24TagCopiedWithFooter", WithFooter(Tag(Frames24, 0, 4, 0x10)) + Audio,
            WithFooter(Tag(Frames24, 0, 4, 0x10)) + Encoded, true, Tag(Frames24As23) + Encoded },
        TransferCase { "TextsOfId3v24Tag", Tag(Frames24, 0, 4) + Audio, Tag(Frames24, 0, 4) + Encoded, false,
            Tag(Frame("TIT2", Utf16Data(u"\u00E9t\u00E9")) + Frame("TYER", Latin1Data("2004"))) + Encoded },
        // Never two tags: one that follows the copy right away goes too.
        TransferCase { "TwoTagsInTheResult", Tag(Frames23) + Audio,
            Tag(Frames23) + Tag(Frame("TIT2", Latin1Data("Second"))) + Encoded, true,
            Tag(Frames23) + Encoded },
        TransferCase { "Id3v22Tag",
            Tag(Frame22("TT2", Latin1Data("Title")) + Frame22("TCM", Latin1Data("C")), 0, 2) + Audio,
            Tag(Frame22("TT2", Latin1Data("Title")) + Frame22("TCM", Latin1Data("C")), 0, 2) + Encoded, true,
            Tag(Frame("TIT2", Latin1Data("Title")) + Frame("TCOM", Latin1Data("C"))) + Encoded },
        // A tag of a version that cannot be read keeps nothing but its place; the record comes.
        TransferCase { "UnreadableVersion", Tag(Frame("TIT2", Latin1Data("x")), 0, 5) + Audio + Record("v1"),
            Tag(Frame("TIT2", Latin1Data("x")), 0, 5) + Encoded, true, Tag({}) + Encoded + Record("v1") },
        // An ID3v1 record alone gives the record the texts make, the whole tag or not.
        TransferCase {
            "Id3v1OnlyWholeTag", Audio + Record("v1 only"), Encoded, true, Encoded + Record("v1 only") },
        TransferCase { "Id3v1Only", Audio + Record("v1 only"), Encoded, false, Encoded + Record("v1 only") },
        // No tag: the encoder copied none, and the result stays as it is.
        TransferCase { "NoTagWholeTag", Audio, Encoded, true, Encoded },
        TransferCase { "NoTag", Audio, Encoded, false, Encoded },
        // "TAG" in the last 128 bytes of the ID3v2 tag itself is no ID3v1 record.
        TransferCase { "RecordInsideTheTag",
            Tag(Frame("PRIV", TextBytes(std::string_view("o\0", 2)) + Record("x"))), Encoded, true,
            Tag(Frame("PRIV", TextBytes(std::string_view("o\0", 2)) + Record("x"))) + Encoded }),
    [](const auto &info) { return std::string(info.param.name); });

// Damaged tags: what is valid is taken, nothing outside the tag is read, the source stays.
INSTANTIATE_TEST_SUITE_P(BadInput, TransferTagsTest,
    testing::Values(TransferCase { "DeclaredSizePastTheFile",
                        Id3Header(100000) + Frame("TIT2", Latin1Data("Title")) + Fill(20, 0), Encoded, true,
                        Tag(Frame("TIT2", Latin1Data("Title"))) + Encoded },
        TransferCase { "DeclaredSizePastTheFileTexts",
            Id3Header(100000) + Frame("TIT2", Latin1Data("Title"))
                + FrameWithSize("TPE1", 90000, Latin1Data("A")),
            Encoded, false, Tag(Frame("TIT2", Latin1Data("Title"))) + Encoded },
        // A frame that runs past the end of the tag is cut there, and the walk ends.
        TransferCase { "FrameSizePastTheTag",
            Id3Header(10 + 4) + FrameWithSize("TIT2", 5000, Latin1Data("Title"))
                + Frame("TPE1", Latin1Data("A")) + Audio,
            Encoded, true, Tag(Frame("TIT2", Latin1Data("Tit"))) + Encoded },
        TransferCase { "ZeroLengthFrame",
            Tag(Frame("TIT2", Latin1Data("Title")) + Frame("TIT2", {}) + Frame("TPE1", Latin1Data("A")))
                + Audio,
            Encoded, true,
            Tag(Frame("TIT2", Latin1Data("Title")) + Frame("TPE1", Latin1Data("A"))) + Encoded },
        TransferCase { "ZeroLengthFrameTexts",
            Tag(Frame("TIT2", Latin1Data("Title")) + Frame("TIT2", {}) + Frame("TPE1", Latin1Data("A")))
                + Audio,
            Encoded, false,
            Tag(Frame("TIT2", Latin1Data("Title")) + Frame("TPE1", Latin1Data("A"))) + Encoded },
        TransferCase { "GarbageAfterThePadding",
            Tag(Frame("TIT2", Latin1Data("Title")) + Fill(10) + TextBytes("TPE1\xFF\xFF garbage")) + Audio,
            Encoded, true, Tag(Frame("TIT2", Latin1Data("Title"))) + Encoded },
        // The tag ends between 0xFF and the zero byte unsynchronisation put after it.
        TransferCase { "UnsynchronisedTagCutInAPair",
            [] {
                const Bytes body = Unsynchronised(Frame("TIT2", Latin1Data("ab\xFF")));
                return Id3Header(static_cast<std::uint32_t>(body.size() - 1), 3, 0x80) + body + Audio;
            }(),
            Encoded, true, Tag(Frame("TIT2", Latin1Data("ab\xFF"))) + Encoded },
        TransferCase { "NegativeFrameSize",
            Tag(Frame("TIT2", Latin1Data("Title")) + FrameWithSize("TPE1", 0xFFFFFFF0, Latin1Data("A")))
                + Audio,
            Encoded, true, Tag(Frame("TIT2", Latin1Data("Title"))) + Encoded }),
    [](const auto &info) { return std::string(info.param.name); });

// Bytes this process has read from files so far.
std::int64_t BytesRead()
{
    std::ifstream io("/proc/self/io");
    std::string key;
    std::int64_t value = 0;
    while (io >> key >> value) {
        if (key == "rchar:")
            return value;
    }
    return -1;
}

// The count reads frame headers and what the written tag depends on, never a 5 MB picture (nor
// the audio after it).
TEST(ResultTagBytesTest, ReadsNoPictureAndNoAudio)
{
    TempDir dir;
    const Bytes picture(5 * 1024 * 1024, 0xAB);
    const Bytes audio(2 * 1024 * 1024, 0x55);
    struct Source
    {
        const char *name;
        Bytes tag;
        std::int64_t wholeTag;
    };
    const Source sources[] = {
        { "id3v23.mp3",
            Tag(Frame("TIT2", Latin1Data("T"))
                + Frame("APIC", TextBytes(std::string_view("\0image/png\0\3\0", 13)) + picture)),
            10 + 12 + 10 + 13 + static_cast<std::int64_t>(picture.size()) },
        // The description in UTF-8 becomes UTF-16: the bytes in front of the image are read.
        { "id3v24.mp3",
            Tag(Frame24("TIT2", Latin1Data("T"))
                    + Frame24("APIC", TextBytes(std::string_view("\3image/png\0\3d\0", 14)) + picture),
                0, 4),
            10 + 12 + 10 + 18 + static_cast<std::int64_t>(picture.size()) },
    };
    for (const Source &source : sources) {
        SCOPED_TRACE(source.name);
        WriteBytes(dir / source.name, source.tag + audio);
        for (const bool whole : { false, true }) {
            const std::int64_t before = BytesRead();
            const std::int64_t counted = ResultTagBytes(dir / source.name, whole);
            const std::int64_t read = BytesRead() - before;
            EXPECT_EQ(counted, whole ? source.wholeTag : 10 + 12);
            EXPECT_GT(read, 0);
            EXPECT_LT(read, 128 * 1024) << (whole ? "whole tag" : "seven texts");
        }
    }
}

TEST(ResultTagBytesTest, UnreadableSourceCountsNothing)
{
    TempDir dir;
    fs::create_directory(dir / "folder.mp3");
    for (const bool whole : { false, true }) {
        EXPECT_EQ(ResultTagBytes(dir / "missing.mp3", whole), 0);
        EXPECT_EQ(ResultTagBytes(dir / "folder.mp3", whole), 0);
    }
}

struct FailureCase
{
    const char *name;
    // Prepares the result (or not) and returns what must stay alive during the transfer.
    std::function<std::shared_ptr<void>(const fs::path &result)> prepare;
};

void PrintTo(const FailureCase &c, std::ostream *os)
{
    *os << c.name;
}

class TransferTagsFailureTest : public testing::TestWithParam<FailureCase>
{
};

// On failure the result stays as it was, no temporary file is left, and the source is never
// touched.
TEST_P(TransferTagsFailureTest, ReturnsFalseAndKeepsTheResult)
{
    for (const bool whole : { false, true }) {
        SCOPED_TRACE(whole ? "whole tag" : "seven texts");
        TempDir dir;
        const fs::path source = dir / "song.mp3";
        const fs::path result = dir / "song.lite.mp3";
        const Bytes sourceBytes = Tag(Frames23) + Audio;
        WriteBytes(source, sourceBytes);
        const std::shared_ptr<void> condition = GetParam().prepare(result);
        const bool isFile = fs::is_regular_file(result);
        const Bytes before = isFile ? ReadBytes(result) : Bytes {};
        EXPECT_FALSE(TransferTags(source, result, whole));
        if (isFile) {
            EXPECT_EQ(ReadBytes(result), before);
        } else {
            EXPECT_FALSE(fs::is_regular_file(result));
        }
        EXPECT_EQ(ReadBytes(source), sourceBytes);
        if (!fs::is_directory(dir / "song.lite.mp3~")) {
            EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "song.lite.mp3~")));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Conditions, TransferTagsFailureTest,
    testing::Values(FailureCase { "MissingResult", [](const fs::path &) { return std::shared_ptr<void>(); } },
        FailureCase { "ResultIsAFolder",
            [](const fs::path &result) {
                fs::create_directory(result);
                return std::shared_ptr<void>();
            } },
        FailureCase { "LockedByAnotherProgram",
            [](const fs::path &result) {
                WriteBytes(result, Tag(Frames23) + Encoded);
                return std::shared_ptr<void>(std::make_shared<HeldLock>(result));
            } },
        FailureCase { "TemporaryNameIsAFolder",
            [](const fs::path &result) {
                WriteBytes(result, Tag(Frames23) + Encoded);
                fs::path temp = result;
                temp += "~";
                fs::create_directory(temp);
                return std::shared_ptr<void>();
            } },
        // The disk fills up while the new file is written.
        FailureCase { "DiskFull",
            [](const fs::path &result) {
                WriteBytes(result, Tag(Frames23) + Fill(200000, 0x55));
                return std::shared_ptr<void>(std::make_shared<FileSizeLimit>(100000));
            } }),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
