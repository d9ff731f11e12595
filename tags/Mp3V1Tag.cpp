#include "Mp3V1Tag.h"

#include "GenreNames.h"
#include "TagFile.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t RecordSize = 128;
constexpr std::size_t TitleAt = 3;
constexpr std::size_t ArtistAt = 33;
constexpr std::size_t AlbumAt = 63;
constexpr std::size_t YearAt = 93;
constexpr std::size_t CommentAt = 97;
constexpr std::size_t TrackAt = 126;
constexpr std::size_t GenreAt = 127;
constexpr std::size_t TextWidth = 30;
constexpr std::size_t YearWidth = 4;
constexpr std::size_t CommentWidth = 28;

using Record = std::array<std::uint8_t, RecordSize>;

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

std::string Field(const Record &record, std::size_t at, std::size_t width)
{
    return std::string(reinterpret_cast<const char *>(record.data() + at), width);
}

// The text up to its first NUL, cut to `width` bytes, into a zero-filled field.
void PutText(Record &record, std::size_t at, std::size_t width, std::string_view text)
{
    text = text.substr(0, std::min({ text.find('\0'), text.size(), width }));
    std::copy(text.begin(), text.end(), record.begin() + static_cast<std::ptrdiff_t>(at));
}

// Every byte that is not a digit counts as "0"; an empty text is 0; above 255 gives 0. The value
// stops growing at 256, so any number of digits is safe.
std::uint8_t TrackByte(std::string_view text)
{
    unsigned value = 0;
    for (const char c : text)
        value = std::min(value * 10 + (IsDigit(c) ? static_cast<unsigned>(c - '0') : 0), 256u);
    return value > 255 ? 0 : static_cast<std::uint8_t>(value);
}

} // namespace

bool Mp3V1Tag::ReadTag()
{
    Year.clear();
    Track.clear();

    const TagFile file(FileName, TagFile::Mode::Read);
    if (!file.isOpen())
        return false;
    const std::int64_t size = file.size();
    if (size < static_cast<std::int64_t>(RecordSize))
        return false;
    Record record {};
    if (file.readAt(size - static_cast<std::int64_t>(RecordSize), record.data(), record.size())
        != static_cast<std::int64_t>(record.size()))
        return false;
    if (std::memcmp(record.data(), "TAG", 3) != 0)
        return false;

    Title = Field(record, TitleAt, TextWidth);
    Artist = Field(record, ArtistAt, TextWidth);
    Album = Field(record, AlbumAt, TextWidth);
    Year = Field(record, YearAt, YearWidth);
    std::replace_if(
        Year.begin(), Year.end(), [](char c) { return !IsDigit(c); }, '\0');
    // Bytes 97-126: the ID3v1.1 comment, its zero byte and the track byte, or the whole ID3v1.0
    // comment.
    Comment = Field(record, CommentAt, TextWidth);
    Genre = GenreNames::Name(record[GenreAt]);
    // A blank here is the padding of an ID3v1.0 comment, not track 32.
    Track = record[TrackAt] == ' ' ? "0" : std::to_string(record[TrackAt]);
    return true;
}

bool Mp3V1Tag::WriteTag()
{
    TagFile file(FileName, TagFile::Mode::ReadWrite);
    if (!file.isOpen())
        return false;
    // A file without any write permission bit is read-only here, even for root, who could open
    // it for writing anyway.
    struct stat status = {};
    if (::fstat(file.descriptor(), &status) != 0 || (status.st_mode & 0222) == 0)
        return false;
    if (!file.tryLock())
        return false;

    Record record {};
    std::memcpy(record.data(), "TAG", 3);
    PutText(record, TitleAt, TextWidth, Title);
    PutText(record, ArtistAt, TextWidth, Artist);
    PutText(record, AlbumAt, TextWidth, Album);
    std::string year = Year;
    std::replace_if(
        year.begin(), year.end(), [](char c) { return !IsDigit(c); }, '\0');
    PutText(record, YearAt, YearWidth, year);
    PutText(record, CommentAt, CommentWidth, Comment);
    record[TrackAt - 1] = 0;
    record[TrackAt] = TrackByte(Track);
    record[GenreAt] = GenreNames::Code(Genre);

    // Always appended: a record already at the end is neither looked for nor replaced.
    const std::int64_t size = file.size();
    if (size < 0)
        return false;
    if (!file.writeAt(size, record.data(), record.size())) {
        // Never leave half a record behind (a full disk, a size limit).
        if (::ftruncate(file.descriptor(), static_cast<off_t>(size)) != 0) {
            // Nothing more can be done; the write has been reported as failed.
        }
        return false;
    }
    return file.close();
}
