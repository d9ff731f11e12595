#pragma once

#include "FrameText.h"

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

/// The ID3v2 tag at the start of an MP3 file, reduced to seven texts.
///
/// Reads the ID3v2.3 frames TIT2, TPE1, TALB, TRCK, TYER, TCON and COMM; a tag of another major
/// version counts as present but its frames are not read. Writes those seven frames as a new
/// ID3v2.3.0 tag (no extended header, no unsynchronisation, no padding) in front of the audio
/// data. ISO-8859-1 texts are plain bytes in any 8-bit code page; UTF-16 texts keep their
/// encoding from reading to writing.
class TID3v2
{
public:
    TID3v2();

    /// The file read last begins with "ID3".
    bool Exists = false;
    /// Major version byte of that header (3 for ID3v2.3).
    std::uint8_t Version = 0;
    /// Whole tag size the header declares, header included; 0 when it reaches past the file.
    std::int32_t Size = 0;
    FrameText Title;
    FrameText Artist;
    FrameText Album;
    /// Track number; 0 means none.
    std::uint8_t Track = 0;
    FrameText Year;
    FrameText Genre;
    /// The comment; a description the frame had stays in front of it, separated by a NUL.
    FrameText Comment;

    /// No tag: Exists false, Version, Size and Track 0, every text empty.
    void ResetData();

    /// Setters for the next SaveToFile: each stores the text without its trailing bytes (UTF-16:
    /// code units) of value 0x20 or less.
    void FSetTitle(std::string_view text, TextEncoding encoding = TextEncoding::Latin1);
    void FSetArtist(std::string_view text, TextEncoding encoding = TextEncoding::Latin1);
    void FSetAlbum(std::string_view text, TextEncoding encoding = TextEncoding::Latin1);
    void FSetYear(std::string_view text, TextEncoding encoding = TextEncoding::Latin1);
    void FSetGenre(std::string_view text, TextEncoding encoding = TextEncoding::Latin1);
    void FSetComment(std::string_view text, TextEncoding encoding = TextEncoding::Latin1);
    void FSetTrack(std::uint8_t value);

    /// Reads the tag at the start of the file (after ResetData). True when the first 10 bytes of
    /// the file could be read, whether or not they are an ID3v2 header; Exists tells.
    bool ReadFromFile(const std::filesystem::path &fileName);

    /// The tag SaveToFile writes: header and the frames of the non-empty texts (and of a track
    /// above 0) in the order TIT2, TPE1, TALB, TRCK, TYER, TCON, COMM. Empty when the frames
    /// are too large for an ID3v2 tag (256 MiB).
    std::vector<std::uint8_t> TagBytes() const;

    /// Rewrites the file with a new tag of the seven texts in front, in place of an ID3v2 tag it
    /// had. True when the file was rewritten; on failure the file's content is unchanged.
    bool SaveToFile(const std::filesystem::path &fileName) const;

    /// Rewrites the file without its ID3v2 tag. True when the file began with "ID3" and was
    /// rewritten; on failure the file's content is unchanged.
    bool RemoveFromFile(const std::filesystem::path &fileName) const;
};
