#pragma once

#include "TagTexts.h"

#include <cstdint>
#include <filesystem>

/// The kind of tag ReadTags found and WriteTags writes.
enum TagKind : std::uint8_t { NoTag = 0, Id3v1Tag = 1, Id3v2Tag = 2 };

/// Reads the tag of `path` into `texts`: its ID3v2 tag when the file begins with "ID3" (of any
/// version; the frames of ID3v2.2, 2.3 and 2.4 are read, a tag of another version gives empty
/// texts), otherwise its ID3v1 record, otherwise nothing (all texts empty).
TagKind ReadTags(const std::filesystem::path &path, TagTexts &texts);

/// Writes `texts` onto `path` as a tag of `kind`: an ID3v1.1 record appended at the end, or an
/// ID3v2.3 tag in front of the audio data (in place of the ID3v2 tag already there). Any other
/// kind writes nothing and does not even open the file. True when the tag was written or there
/// was nothing to write.
bool WriteTags(const std::filesystem::path &path, TagKind kind, const TagTexts &texts);

/// Gives the encoder's result the tag of its source.
///
/// Without `keepWholeTag` this is ReadTags on the source and WriteTags on the result. With it,
/// a source that begins with an ID3v2 tag gives the result that whole tag converted to
/// ID3v2.3 (see Id3v23Conversion: every frame, pictures byte for byte) in place of the ID3v2 tag
/// the result starts with (the encoder copies the source's), and after the audio the source's
/// ID3v1 record when it has one after its ID3v2 tag, byte for byte; a source with only an ID3v1
/// record gives the ID3v1.1 record WriteTags writes. A source without either leaves the result
/// untouched: the encoder copies no tag that is not there.
///
/// The source is only read. The result is rewritten through a new file beside it, written
/// once, flushed and renamed over it (see ReplaceTagInFile); an ID3v1 record alone is appended.
/// True on success; on failure the result is unchanged.
bool TransferTags(
    const std::filesystem::path &source, const std::filesystem::path &result, bool keepWholeTag);

/// The bytes the tags TransferTags puts on a result of `source` take there: the ID3v2 tag and
/// an ID3v1 record. Reads the source's tag header and frame headers, the content of the frames
/// the written tag depends on (never a picture's image) and its last 128 bytes, never the
/// audio. Exact, except with `keepWholeTag` for a source with an unsynchronised ID3v2.4 frame
/// longer than 128 KiB (see WholeTagSize). 0 when the source cannot be read.
std::int64_t ResultTagBytes(const std::filesystem::path &source, bool keepWholeTag);
