// Reads of an open file through FileBytes: the stretch it covers, its two buffered pieces, a file
// that shrinks and a read that fails.
#include "FileBytes.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Byte i is i mod 251. Since 251 is prime, offsets a multiple of 256 or 4096 apart hold different
// bytes, so a read from the wrong place shows up.
Bytes Pattern(std::size_t count)
{
    Bytes bytes(count);
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<std::uint8_t>(i % 251);
    return bytes;
}

// Copies count bytes from at; at + count must not pass the end of bytes.
Bytes Slice(const Bytes &bytes, std::size_t at, std::size_t count)
{
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(at),
        bytes.begin() + static_cast<std::ptrdiff_t>(at + count));
}

// The bytes are copied out of what read returns, so they can be compared after later reads have
// refilled the buffers.
Bytes Read(FileBytes &bytes, std::int64_t offset, std::size_t count)
{
    const auto read = bytes.read(offset, count);
    return Bytes(read.begin(), read.end());
}

// A file of known bytes, open for reading, that the test can change behind the reader's back.
class OpenFile
{
public:
    explicit OpenFile(const Bytes &content)
    {
        WriteBytes(m_path, content);
        // The reader's descriptor; a failure throws, because no test can run without it.
        m_fd = ::open(m_path.c_str(), O_RDONLY | O_CLOEXEC);
        if (m_fd < 0)
            throw std::runtime_error("cannot open " + m_path.string());
    }
    // The destructor body runs before the members are destroyed, so the descriptor is closed
    // before the temporary folder goes.
    ~OpenFile() { ::close(m_fd); }
    OpenFile(const OpenFile &) = delete;
    OpenFile &operator=(const OpenFile &) = delete;

    int descriptor() const { return m_fd; }
    // pwrite from offset 0 changes the bytes in the same file, so the reader's descriptor sees
    // them. Any read that still returns the old bytes must therefore come from a buffer.
    void overwrite(const Bytes &content) const
    {
        // Through a file of its own, in place: the reader's descriptor sees the new bytes.
        const int fd = ::open(m_path.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, content.data(), content.size(), 0), static_cast<ssize_t>(content.size()));
        ::close(fd);
    }
    // Cuts the file under the open descriptor to simulate a file that shrinks while it is being
    // read.
    void shrink(std::uintmax_t size) const { fs::resize_file(m_path, size); }

private:
    TempDir m_dir;
    // Declared after m_dir, so the folder already exists when this initializer runs.
    fs::path m_path = m_dir / "file.bin";
    int m_fd = -1;
};

TEST(FileBytesTest, ReadsOnlyItsStretchOfTheFile)
{
    const Bytes content = Pattern(1000);
    const OpenFile file(content);
    // A stretch of 500 bytes starting at file offset 100, read in chunks of at least 64 bytes.
    FileBytes bytes(file.descriptor(), 100, 500, 64);
    EXPECT_EQ(bytes.size(), 500);
    EXPECT_EQ(Read(bytes, 0, 10), Slice(content, 100, 10));
    // A read of 10 bytes at 495 returns only the 5 bytes up to the stretch's end, that is file
    // bytes 595 to 599.
    EXPECT_EQ(Read(bytes, 495, 10), Slice(content, 595, 5)) << "cut at the stretch's end";
    // Reads that start at the end or before the start return nothing, and neither counts as a
    // failure.
    EXPECT_TRUE(Read(bytes, 500, 1).empty());
    EXPECT_TRUE(Read(bytes, -1, 1).empty());
    EXPECT_FALSE(bytes.failed());
}

// A read inside either buffered piece is served from it; any other read fills the older piece.
TEST(FileBytesTest, KeepsTheTwoPiecesReadLast)
{
    const Bytes before = Pattern(64 * 1024);
    const Bytes after = Fill(before.size(), 0xAA);
    const OpenFile file(before);
    const auto size = static_cast<std::int64_t>(before.size());
    FileBytes bytes(file.descriptor(), 0, size, 4096);
    // These two reads fill both pieces: one of 4096 bytes at the start and one at the end.
    ASSERT_EQ(Read(bytes, 0, 16), Slice(before, 0, 16));
    ASSERT_EQ(Read(bytes, size - 16, 16), Slice(before, before.size() - 16, 16));

    file.overwrite(after);
    EXPECT_EQ(Read(bytes, 8, 8), Slice(before, 8, 8))
        << "the start stays buffered while the end is looked at";
    EXPECT_EQ(Read(bytes, size - 8, 8), Slice(before, before.size() - 8, 8));
    // The offset 20000 lies in neither piece, so it is read from the file and shows the new bytes.
    // That read refilled the start piece, the one used least recently.
    EXPECT_EQ(Read(bytes, 20000, 8), Slice(after, 20000, 8)) << "outside both pieces: read again";
    EXPECT_EQ(Read(bytes, size - 8, 8), Slice(before, before.size() - 8, 8)) << "the end piece was the newer";
    EXPECT_EQ(Read(bytes, 8, 8), Slice(after, 8, 8)) << "the start piece was the older one and went";
}

struct ChunkCase
{
    const char *name;
    std::size_t chunkBytes;
    bool nextBytesBuffered;
};

void PrintTo(const ChunkCase &c, std::ostream *os)
{
    *os << c.name;
}

class FileBytesChunkTest : public testing::TestWithParam<ChunkCase>
{
};

TEST_P(FileBytesChunkTest, AReadTakesAtLeastAChunk)
{
    const Bytes before = Pattern(8192);
    const Bytes after = Fill(before.size(), 0xAA);
    const OpenFile file(before);
    FileBytes bytes(file.descriptor(), 0, static_cast<std::int64_t>(before.size()), GetParam().chunkBytes);
    ASSERT_EQ(Read(bytes, 0, 10), Slice(before, 0, 10));
    file.overwrite(after);
    // With chunks of 0 or 4, the first read took only its 10 bytes, so bytes 10 to 19 come from
    // the file and show the new bytes. With 4096, they were buffered by the first read and are
    // still the old ones.
    EXPECT_EQ(Read(bytes, 10, 10), Slice(GetParam().nextBytesBuffered ? before : after, 10, 10));
}

INSTANTIATE_TEST_SUITE_P(Chunks, FileBytesChunkTest,
    testing::Values(ChunkCase { "OnlyWhatIsAsked", 0, false }, ChunkCase { "SmallerThanTheRead", 4, false },
        ChunkCase { "LargerThanTheRead", 4096, true }),
    [](const testing::TestParamInfo<ChunkCase> &info) { return std::string(info.param.name); });

TEST(FileBytesTest, AFileThatShrinksEndsWhereTheReadEnded)
{
    const Bytes content = Pattern(1000);
    const OpenFile file(content);
    // Chunk 0 means each read takes only what is asked, and the stretch of 1000 was given before
    // the shrink.
    FileBytes bytes(file.descriptor(), 0, 1000, 0);
    file.shrink(600);
    // The read at 500 asks for 200 bytes but gets only the 100 left before the new end at 600. The
    // short read then sets the size to 600.
    EXPECT_EQ(Read(bytes, 500, 200), Slice(content, 500, 100));
    EXPECT_EQ(bytes.size(), 600);
    // Beyond the new end the read is empty without being a failure.
    EXPECT_TRUE(Read(bytes, 700, 1).empty());
    EXPECT_FALSE(bytes.failed()) << "an end is no error";
}

TEST(FileBytesTest, AFailedReadIsReportedAndEndsTheReading)
{
    TempDir dir;
    const int folder = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    // The descriptor opens, but read fails on it.
    FileBytes bytes(folder, 0, 100, 0); // reading a folder fails with EISDIR
    EXPECT_TRUE(Read(bytes, 0, 10).empty());
    EXPECT_TRUE(bytes.failed());
    ::close(folder);
}

TEST(FileBytesTest, AClosedDescriptorHasNoBytes)
{
    // A descriptor of -1 gives a size of 0, so every read is empty.
    FileBytes bytes(-1, 0, 100, 0);
    EXPECT_EQ(bytes.size(), 0);
    EXPECT_TRUE(Read(bytes, 0, 1).empty());
}

} // namespace
