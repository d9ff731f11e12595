#pragma once

#include "TagTexts.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

class Id3v2Source;

/// The ID3v2 tag at the start of an MP3 file, reduced to seven texts.
///
/// Reads the frames TIT2, TPE1, TALB, TRCK, TYER, TCON and COMM from ID3v2.2, 2.3 and 2.4 tags,
/// as they read once the tag is converted to ID3v2.3 (see Id3v23Conversion: ID3v2.2 TT2 is
/// TIT2, an ID3v2.4 year comes from TDRC, values are joined with "/", UTF-8 texts are UTF-16);
/// compressed and encrypted frames are skipped, never misread. A tag of another major version
/// counts as present, but its frames are not read. Writes those seven frames as a new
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
    /// The seven texts; the track is the decimal text of its number, "0" for none. The comment
    /// keeps a description the frame had in front of it, separated by a NUL.
    TagTexts Texts;

    /// No tag: Exists false, Version and Size 0, every text empty, the track "0".
    void ResetData();

    /// Reads the tag at the start of the file (after ResetData): its header, its frame headers
    /// and the data of the seven frames, nothing else. True when the first 10 bytes of the file
    /// could be read, whether or not they are an ID3v2 header; Exists tells.
    bool ReadFromFile(const std::filesystem::path &fileName);
    /// As ReadFromFile, on a whole file in memory.
    bool ReadFromBytes(std::span<const std::uint8_t> file);
    /// As ReadFromFile, on a tag being read.
    bool ReadFromSource(Id3v2Source &source);

    /// The tag SaveToFile writes: header and the frames of the non-empty texts in the order of
    /// FrameIds. Each text is written without its trailing bytes (UTF-16: code units) of value
    /// 0x20 or less; the track is the number of its text with every non-digit read as "0", its
    /// low 8 bits, written when above 0; the genre is written as its text, never as a number in
    /// parentheses; the comment with language "eng" and an empty description. Empty when the
    /// frames are too large for an ID3v2 tag (256 MiB).
    std::vector<std::uint8_t> TagBytes() const;

    /// Rewrites the file with a new tag of the seven texts in front, in place of the ID3v2 tag it
    /// had. True when the file was rewritten; on failure the file's content is unchanged.
    bool SaveToFile(const std::filesystem::path &fileName) const;

    /// Rewrites the file without its ID3v2 tag. True when the file began with "ID3" and was
    /// rewritten; on failure the file's content is unchanged.
    bool RemoveFromFile(const std::filesystem::path &fileName) const;
};
