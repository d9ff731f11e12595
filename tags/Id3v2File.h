#pragma once

#include "TagInfo.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

class TagFile;

/// Reads the first 10 bytes of the file into the header fields of `info` and sets its FileSize.
/// True when all 10 bytes could be read. Other programs may read and write the file meanwhile.
bool LoadHeader(const std::filesystem::path &fileName, TagInfo &info);
/// As above, on a file that is already open.
bool LoadHeader(const TagFile &file, TagInfo &info);

/// Where the audio starts after the ID3v2 tags at the start of an open file: after the first
/// tag (its declared size, and its footer when one is really there) and after every further tag
/// that starts right where the one before ends. 0 without a tag; a tag that would reach past the
/// end of the file ends the count before it.
std::int64_t LeadingTagsEnd(const TagFile &file);

/// Puts `newTag` in front of the file's audio data, or with no new tag removes the ID3v2 tag;
/// `trailer` goes after the audio.
///
/// The old tags (see LeadingTagsEnd) are dropped; the rest of the file is kept. The file is
/// first made writable for its owner. The new content goes to "<name>~" beside the file, is
/// flushed to disk, takes over the file's permissions and then replaces the file in one rename,
/// so the file is either rewritten completely or left as it was; no temporary file is left
/// behind on failure. False when the file is missing, shorter than 10 bytes, not a regular file,
/// locked by another program, when removing from a file without "ID3", or on any error.
bool ReplaceTagInFile(const std::filesystem::path &fileName,
    std::optional<std::span<const std::uint8_t>> newTag, std::span<const std::uint8_t> trailer = {});
