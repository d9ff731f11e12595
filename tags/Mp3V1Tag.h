#pragma once

#include "TagTexts.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

/// The ID3v1 tag: the 128-byte record at the very end of an MP3 file.
///
/// Record layout (offsets in bytes): "TAG" 0-2, title 3-32, artist 33-62, album 63-92, year
/// 93-96, comment 97-124, a zero byte 125 and the track number 126 (ID3v1.1; in ID3v1.0 both
/// belong to a 30-byte comment), genre code 127. Texts are 8-bit byte strings, copied without
/// any character conversion.
class Mp3V1Tag
{
public:
    static constexpr std::size_t RecordSize = 128;
    using Record = std::array<std::uint8_t, RecordSize>;

    /// Path of the MP3 file; set before ReadTag or WriteTag.
    std::filesystem::path FileName;
    /// The seven texts, all ISO-8859-1: the genre as its name from GenreNames (empty for no
    /// genre), the track as decimal text.
    TagTexts Texts;

    /// Whether `record` is an ID3v1 record: it begins with "TAG" (case counts).
    static bool IsRecord(std::span<const std::uint8_t, RecordSize> record);

    /// The ID3v1 record at the end of the open file `descriptor`, whose ID3v2 tag, if any, ends at
    /// `tagEnd`; none when the file cannot be read, or its last 128 bytes are no record or overlap
    /// that tag.
    static std::optional<Record> TrailingRecord(int descriptor, std::int64_t tagEnd);

    /// Appends `record` to the file `fileName` as WriteTag does, with the same refusals.
    static bool AppendRecord(const std::filesystem::path &fileName, const Record &record);

    /// Fills the texts from a record; false, changing nothing, when it is none. The texts keep
    /// the full width of their fields, trailing NULs and blanks included: title, artist and
    /// album 30 bytes, year 4 bytes with every byte that is not a digit turned into NUL, comment
    /// bytes 97-126 (30 bytes), the genre name of the code (empty for 148-255) and the track byte
    /// as decimal text ("0" for a blank, 0x20, as left by a blank-padded ID3v1.0 comment).
    bool ParseRecord(std::span<const std::uint8_t, RecordSize> record);

    /// The ID3v1.1 record of the texts. Each text counts up to its first NUL and is cut to its
    /// field (comment: 28 bytes); the year field takes the leading digits of the year; the track
    /// byte is the number of the track text with non-digits read as "0" (0 when above 255); the
    /// genre code is that of the name in GenreNames, 255 when it is not there. A UTF-16 text goes
    /// in as ISO-8859-1, "?" for a character beyond it.
    Record RecordBytes() const;

    /// Reads the record at the end of FileName. Year and track are emptied first, so a failed
    /// read leaves them empty and the other texts unchanged. False when the file is missing,
    /// unreadable, shorter than 128 bytes or its last 128 bytes are no record.
    bool ReadTag();

    /// Appends RecordBytes to FileName; a record already there stays. False when the file is
    /// missing, not a regular file, read-only (no write permission bit at all), locked by
    /// another program, or the write fails; a failed write leaves the file at its old length.
    bool WriteTag();
};
