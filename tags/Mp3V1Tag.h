#pragma once

#include <filesystem>
#include <string>

/// The ID3v1 tag: the 128-byte record at the very end of an MP3 file.
///
/// Record layout (offsets in bytes): "TAG" 0-2, title 3-32, artist 33-62, album 63-92, year
/// 93-96, comment 97-124, a zero byte 125 and the track number 126 (ID3v1.1; in ID3v1.0 both
/// belong to a 30-byte comment), genre code 127. Texts are 8-bit byte strings, copied without
/// any character conversion.
class Mp3V1Tag
{
public:
    /// Path of the MP3 file; set before ReadTag or WriteTag.
    std::filesystem::path FileName;
    std::string Title;
    std::string Artist;
    std::string Album;
    std::string Year;
    /// Genre name from GenreNames; empty for no genre.
    std::string Genre;
    std::string Comment;
    /// Track number as decimal text.
    std::string Track;

    /// Reads the record at the end of FileName. Year and Track are emptied first, so a failed
    /// read leaves them empty and the other texts unchanged. On success the texts keep the full
    /// width of their fields, trailing NULs and blanks included: title, artist and album 30
    /// bytes, year 4 bytes with every byte that is not a digit turned into NUL, comment bytes
    /// 97-126 (30 bytes), the genre name of the code (empty for 148-255) and the track byte as
    /// decimal text ("0" for a blank, 0x20, as left by a blank-padded ID3v1.0 comment).
    /// False when the file is missing, unreadable, shorter than 128 bytes or its last 128 bytes
    /// do not begin with "TAG" (case counts).
    bool ReadTag();

    /// Appends a new 128-byte ID3v1.1 record built from the texts to FileName; a record already
    /// there stays. Each text counts up to its first NUL and is cut to its field (comment: 28
    /// bytes); the year field takes the leading digits of Year; the track byte is the number of
    /// the Track text with non-digits read as "0" (0 when above 255); the genre code is that of
    /// the name in GenreNames, 255 when it is not there. False when the file is missing, not a
    /// regular file, read-only (no write permission bit at all), locked by another program, or
    /// the write fails; a failed write leaves the file at its old length.
    bool WriteTag();
};
