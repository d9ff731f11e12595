// The transfer of a source's tag onto the encoder's result, with and without the whole tag, and
// the size counted for it in advance.
#include "FileGuards.h"
#include "TagBytes.h"
#include "TagTransfer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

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

// --- The transfer on descriptors the caller opened ---------------------------------------------

// A descriptor the test opened, closed when the test ends.
class Descriptor
{
public:
    explicit Descriptor(int fd = -1)
        : m_fd(fd)
    { }
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    Descriptor &operator=(int fd)
    {
        m_fd = fd;
        return *this;
    }

    int fd() const { return m_fd; }
    bool isOpen() const { return m_fd >= 0 && ::fcntl(m_fd, F_GETFD) != -1; }
    // The file offset, which the transfer must neither use nor move.
    off_t offset() const { return ::lseek(m_fd, 0, SEEK_CUR); }

private:
    int m_fd;
};

// Offsets the test gives the caller's descriptors before the transfer: reads or writes that
// followed them would miss every tag.
constexpr off_t SourceOffset = 7;
constexpr off_t ResultOffset = 13;
constexpr off_t NewFileOffset = 5;

// Texts that shrink a little as the result writes them: trimmed, the track without its total.
const Bytes TextFrames = Frame("TIT2", Latin1Data(" Title ")) + Frame("TPE1", Latin1Data("Artist"))
    + Frame("TRCK", Latin1Data("4/9"));
const Bytes TextFramesWritten = Frame("TIT2", Latin1Data("Title")) + Frame("TPE1", Latin1Data("Artist"))
    + Frame("TRCK", Latin1Data("4"));
const Bytes Latin1Frames24 = Frame24("TIT2", Latin1Data("Title")) + Frame24("TCOM", Latin1Data("Composer"));
const Bytes Latin1Frames24As23 = Frame("TIT2", Latin1Data("Title")) + Frame("TCOM", Latin1Data("Composer"));

struct DescriptorCase
{
    const char *name;
    Bytes source;
    Bytes before; // the encoder's result
    bool wholeTag;
    bool rewritten; // the tagged result is in the new file, and the encoder's result stays as it was
    Bytes after; // the tagged result
    std::size_t padding; // of an ID3v2 tag written in place
};

void PrintTo(const DescriptorCase &c, std::ostream *os)
{
    *os << c.name;
}

class TransferTagsOnDescriptorsTest : public testing::TestWithParam<DescriptorCase>
{
protected:
    TempDir dir;
};

TEST_P(TransferTagsOnDescriptorsTest, WritesInPlaceWhenTheTagFitsAndElseIntoTheNewFile)
{
    const DescriptorCase &c = GetParam();
    WriteBytes(dir / "song.mp3", c.source);
    WriteBytes(dir / "song.lite.mp3", c.before);
    const Descriptor source(::open((dir / "song.mp3").c_str(), O_RDONLY | O_CLOEXEC));
    const Descriptor result(::open((dir / "song.lite.mp3").c_str(), O_RDWR | O_CLOEXEC));
    ASSERT_TRUE(source.isOpen() && result.isOpen());
    ASSERT_EQ(::lseek(source.fd(), SourceOffset, SEEK_SET), SourceOffset);
    ASSERT_EQ(::lseek(result.fd(), ResultOffset, SEEK_SET), ResultOffset);
    Descriptor made;
    int calls = 0;
    const NewResultFile newFile = [&] {
        ++calls;
        made = ::open((dir / "new.mp3").c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        ::lseek(made.fd(), NewFileOffset, SEEK_SET);
        return made.fd();
    };

    const std::int64_t counted = ResultTagBytes(source.fd(), c.wholeTag);
    const TagTransferResult done = TransferTags(source.fd(), result.fd(), c.wholeTag, newFile);

    EXPECT_TRUE(done.ok);
    EXPECT_EQ(done.error, 0);
    EXPECT_EQ(done.rewritten, c.rewritten);
    EXPECT_EQ(calls, c.rewritten ? 1 : 0) << "a new file only for a rewritten result";
    if (c.rewritten) {
        EXPECT_EQ(ReadBytes(dir / "new.mp3"), c.after);
        EXPECT_EQ(ReadBytes(dir / "song.lite.mp3"), c.before) << "the encoder's result is only read";
    } else {
        EXPECT_EQ(ReadBytes(dir / "song.lite.mp3"), c.after);
    }
    EXPECT_EQ(counted, static_cast<std::int64_t>(c.after.size() - Encoded.size() - c.padding));
    EXPECT_EQ(ReadBytes(dir / "song.mp3"), c.source) << "the source is never changed";
    // The caller's descriptors stay open where the caller left them.
    EXPECT_TRUE(source.isOpen());
    EXPECT_TRUE(result.isOpen());
    EXPECT_EQ(source.offset(), SourceOffset);
    EXPECT_EQ(result.offset(), ResultOffset);
    if (c.rewritten) {
        EXPECT_TRUE(made.isOpen());
        EXPECT_EQ(made.offset(), NewFileOffset);
    }
    EXPECT_EQ(
        std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), c.rewritten ? 3 : 2)
        << "nothing is made by name";
}

INSTANTIATE_TEST_SUITE_P(Results, TransferTagsOnDescriptorsTest,
    testing::Values(
        // The seven texts take a little less room than the copy: the rest becomes padding.
        DescriptorCase { "TextsFitInPlace", Tag(TextFrames) + Audio, Tag(TextFrames) + Encoded, false, false,
            Tag(TextFramesWritten, 4) + Encoded, 4 },
        DescriptorCase { "WholeTagFitsExactly", Tag(Frames23) + Audio + Record("v1"), Tag(Frames23) + Encoded,
            true, false, Tag(Frames23) + Encoded + Record("v1"), 0 },
        DescriptorCase { "WholeTagKeepsThePaddingOfTheCopy", Tag(Frames23, 200) + Audio,
            Tag(Frames23, 200) + Encoded, true, false, Tag(Frames23, 200) + Encoded, 200 },
        DescriptorCase { "MostPaddingKept", Tag(Frames23) + Audio, Tag(Frames23, 4096) + Encoded, true, false,
            Tag(Frames23, 4096) + Encoded, 4096 },
        DescriptorCase { "OneByteMorePaddingRewrites", Tag(Frames23) + Audio, Tag(Frames23, 4097) + Encoded,
            true, true, Tag(Frames23) + Encoded, 0 },
        // A picture the seven texts leave out would stay behind as zeros: the audio moves instead.
        DescriptorCase { "TextsLeaveThePictureOut", Tag(Frames23) + Audio, Tag(Frames23) + Encoded, false,
            true, Tag(Frame("TIT2", Latin1Data("Title")) + Frame("TRCK", Latin1Data("4"))) + Encoded, 0 },
        DescriptorCase { "TagOneByteTooBig", Tag(Frames23) + Audio,
            Tag(Bytes(Frames23.begin(), Frames23.end() - 1)) + Encoded, true, true, Tag(Frames23) + Encoded,
            0 },
        DescriptorCase { "ResultWithoutId3v2Tag", Tag(Frames23) + Audio + Record("v1"), Encoded, true, true,
            Tag(Frames23) + Encoded + Record("v1"), 0 },
        // The footer the encoder copied is room like any other.
        DescriptorCase { "FooterBecomesPadding", WithFooter(Tag(Latin1Frames24, 0, 4, 0x10)) + Audio,
            WithFooter(Tag(Latin1Frames24, 0, 4, 0x10)) + Encoded, true, false,
            Tag(Latin1Frames24As23, 10) + Encoded, 10 },
        DescriptorCase { "SecondTagBecomesPadding", Tag(Frames23) + Audio,
            Tag(Frames23) + Tag(Frame("TIT2", Latin1Data("Second"))) + Encoded, true, false,
            Tag(Frames23, 27) + Encoded, 27 },
        DescriptorCase { "Id3v1OnlyWholeTag", Audio + Record("v1 only"), Encoded, true, false,
            Encoded + Record("v1 only"), 0 },
        DescriptorCase {
            "Id3v1Only", Audio + Record("v1 only"), Encoded, false, false, Encoded + Record("v1 only"), 0 },
        DescriptorCase { "NoTag", Audio, Encoded, true, false, Encoded, 0 }),
    [](const auto &info) { return std::string(info.param.name); });

struct DescriptorFailureCase
{
    const char *name;
    Bytes source;
    Bytes before; // the encoder's result, which must stay as it is
    int resultFlags;
    // Makes the new file, as the caller's NewResultFile would.
    std::function<int()> newFile;
    // Bytes past which this process may not write; 0 for no limit.
    rlim_t sizeLimit;
    int error;
};

void PrintTo(const DescriptorFailureCase &c, std::ostream *os)
{
    *os << c.name;
}

class TransferTagsOnDescriptorsFailureTest : public testing::TestWithParam<DescriptorFailureCase>
{
};

int NoNewFile()
{
    ADD_FAILURE() << "no new file was needed";
    errno = EINVAL;
    return -1;
}

// Every failure names its cause and comes before the encoder's result is changed: nothing is
// half written where the result is kept, and no descriptor is closed.
TEST_P(TransferTagsOnDescriptorsFailureTest, ReportsTheErrorAndLeavesTheResultAsItWas)
{
    const DescriptorFailureCase &c = GetParam();
    TempDir dir;
    WriteBytes(dir / "song.mp3", c.source);
    WriteBytes(dir / "song.lite.mp3", c.before);
    const Descriptor source(::open((dir / "song.mp3").c_str(), O_RDONLY | O_CLOEXEC));
    const Descriptor result(::open((dir / "song.lite.mp3").c_str(), c.resultFlags | O_CLOEXEC));
    ASSERT_TRUE(source.isOpen() && result.isOpen());
    Descriptor made;
    const NewResultFile newFile = [&] {
        made = c.newFile();
        return made.fd();
    };
    TagTransferResult done;
    {
        const std::unique_ptr<FileSizeLimit> limit
            = c.sizeLimit ? std::make_unique<FileSizeLimit>(c.sizeLimit) : nullptr;
        done = TransferTags(source.fd(), result.fd(), true, newFile);
    }
    EXPECT_FALSE(done.ok);
    EXPECT_EQ(done.error, c.error) << std::strerror(done.error);
    EXPECT_FALSE(done.rewritten);
    EXPECT_EQ(ReadBytes(dir / "song.lite.mp3"), c.before);
    EXPECT_EQ(ReadBytes(dir / "song.mp3"), c.source);
    EXPECT_TRUE(source.isOpen());
    EXPECT_TRUE(result.isOpen());
    if (made.fd() >= 0) {
        EXPECT_TRUE(made.isOpen()) << "the new file is the caller's to close";
    }
}

INSTANTIATE_TEST_SUITE_P(Conditions, TransferTagsOnDescriptorsFailureTest,
    testing::Values(
        // A file system that is full: every write to the new file fails with ENOSPC.
        DescriptorFailureCase { "NewFileOnAFullDisk", Tag(Frames23) + Audio, Encoded, O_RDWR,
            [] { return ::open("/dev/full", O_RDWR | O_CLOEXEC); }, 0, ENOSPC },
        DescriptorFailureCase { "NewFileNotMade", Tag(Frames23) + Audio, Encoded, O_RDWR,
            [] {
                errno = EACCES;
                return -1;
            },
            0, EACCES },
        // The record is cut off again, not left half written.
        DescriptorFailureCase { "RecordOnAFullDisk", Audio + Record("v1"), Encoded, O_RDWR, NoNewFile,
            Encoded.size() + 50, EFBIG },
        // The record goes first: when it cannot be written, the tag is not written either.
        DescriptorFailureCase { "RecordAfterAnInPlaceTagOnAFullDisk", Tag(Frames23) + Audio + Record("v1"),
            Tag(TextFrames, Frames23.size()) + Encoded, O_RDWR, NoNewFile,
            Tag(TextFrames, Frames23.size()).size() + Encoded.size() + 50, EFBIG },
        // The result is read before anything is written to it.
        DescriptorFailureCase { "ResultNotReadable", Tag(Frames23) + Audio, Tag(Frames23, 200) + Encoded,
            O_WRONLY, NoNewFile, 0, EBADF }),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
