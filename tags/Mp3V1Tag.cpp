#include "Mp3V1Tag.h"

#include "FileIo.h"
#include "GenreNames.h"
#include "TagFile.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <sys/stat.h>

namespace {

constexpr std::size_t YearAt = 93;
constexpr std::size_t TrackAt = 126;
constexpr std::size_t GenreAt = 127;

// Where the plain texts lie in the record: their offset, the bytes read, the bytes written. The
// comment is read with the ID3v1.1 zero and track bytes after it (or as the whole ID3v1.0
// comment) and written in the 28 bytes ID3v1.1 leaves it.
struct Field
{
    FrameSlot slot;
    std::size_t at;
    std::size_t readWidth;
    std::size_t writeWidth;
};
constexpr std::array<Field, 5> Fields { { { TitleSlot, 3, 30, 30 }, { ArtistSlot, 33, 30, 30 },
    { AlbumSlot, 63, 30, 30 }, { YearSlot, YearAt, 4, 4 }, { CommentSlot, 97, 30, 28 } } };

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The bytes of a text for the record: ISO-8859-1 as it is; UTF-16 narrowed, a character
// beyond ISO-8859-1 as "?".
std::string Latin1Bytes(const FrameText &text)
{
    if (text.encoding != TextEncoding::Utf16)
        return text.bytes;
    std::string bytes;
    for (const char16_t unit : DecodeUtf16(text.bytes).units)
        bytes.push_back(unit <= 0xFF ? static_cast<char>(unit) : '?');
    return bytes;
}

std::string DigitsOnly(std::string text)
{
    std::replace_if(
        text.begin(), text.end(), [](char c) { return !IsDigit(c); }, '\0');
    return text;
}

} // namespace

bool Mp3V1Tag::IsRecord(std::span<const std::uint8_t, RecordSize> record)
{
    return std::memcmp(record.data(), "TAG", 3) == 0;
}

std::optional<Mp3V1Tag::Record> Mp3V1Tag::TrailingRecord(int descriptor, std::int64_t tagEnd)
{
    const std::int64_t at = FileSize(descriptor) - static_cast<std::int64_t>(RecordSize);
    if (at < 0 || at < tagEnd)
        return std::nullopt;
    Record record {};
    if (ReadAt(descriptor, at, record.data(), record.size()) != static_cast<std::int64_t>(record.size())
        || !IsRecord(record))
        return std::nullopt;
    return record;
}

bool Mp3V1Tag::ParseRecord(std::span<const std::uint8_t, RecordSize> record)
{
    if (!IsRecord(record))
        return false;
    for (const Field &field : Fields) {
        Texts[field.slot]
            = { std::string(reinterpret_cast<const char *>(record.data() + field.at), field.readWidth),
                  TextEncoding::Latin1 };
    }
    Texts[YearSlot].bytes = DigitsOnly(Texts[YearSlot].bytes);
    Texts[GenreSlot] = { std::string(GenreNames::Name(record[GenreAt])), TextEncoding::Latin1 };
    // A blank here is the padding of an ID3v1.0 comment, not track 32.
    Texts[TrackSlot]
        = { record[TrackAt] == ' ' ? TrackText(0) : TrackText(record[TrackAt]), TextEncoding::Latin1 };
    return true;
}

Mp3V1Tag::Record Mp3V1Tag::RecordBytes() const
{
    Record record {};
    std::memcpy(record.data(), "TAG", 3);
    for (const Field &field : Fields) {
        std::string text = Latin1Bytes(Texts[field.slot]);
        if (field.slot == YearSlot)
            text = DigitsOnly(text);
        // The text up to its first NUL, cut to the field; the rest of the field stays zero.
        text.resize(std::min({ text.find('\0'), text.size(), field.writeWidth }));
        std::copy(text.begin(), text.end(), record.begin() + static_cast<std::ptrdiff_t>(field.at));
    }
    record[TrackAt - 1] = 0;
    const TrackNumber track = ReadTrackNumber(Latin1Bytes(Texts[TrackSlot]));
    record[TrackAt] = track.fits ? track.lowBits : 0;
    record[GenreAt] = GenreNames::Code(Latin1Bytes(Texts[GenreSlot]));
    return record;
}

bool Mp3V1Tag::ReadTag()
{
    Texts[YearSlot] = {};
    Texts[TrackSlot] = {};

    const TagFile file(FileName, TagFile::Mode::Read);
    const std::optional<Record> record = TrailingRecord(file.descriptor(), 0);
    return record && ParseRecord(*record);
}

bool Mp3V1Tag::WriteTag()
{
    return AppendRecord(FileName, RecordBytes());
}

bool Mp3V1Tag::AppendRecord(const std::filesystem::path &fileName, const Record &record)
{
    TagFile file(fileName, TagFile::Mode::ReadWrite);
    if (!file.isOpen())
        return false;
    // A file without any write permission bit is read-only here, even for root, who could open
    // it for writing anyway.
    struct stat status = {};
    if (::fstat(file.descriptor(), &status) != 0 || (status.st_mode & 0222) == 0)
        return false;
    if (!file.tryLock())
        return false;
    // Always appended: a record already at the end is neither looked for nor replaced. A failed
    // write (a full disk, a size limit) leaves no half record behind.
    return AppendWhole(file.descriptor(), record) && file.close();
}
