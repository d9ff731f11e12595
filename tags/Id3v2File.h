#pragma once

#include "TagInfo.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

class TagFile;

/// Reads the first 10 bytes of an open file into the header fields of `info` and sets its
/// FileSize. True when all 10 bytes could be read. Other programs may read and write the file
/// meanwhile.
bool LoadHeader(const TagFile &file, TagInfo &info);

/// Puts `newTag` in front of the file's audio data, or with no new tag removes the ID3v2 tag;
/// `trailer` goes after the audio.
///
/// The old tags are dropped: the first ID3v2 tag (its declared size, and its footer when one is
/// really there) and every further one that starts right where the one before ends, as long as
/// it ends inside the file. The rest of the file is kept. The file is
/// first made writable for its owner. The new content goes to "<name>~" beside the file, is
/// flushed to disk, takes over the file's permissions and then replaces the file in one rename,
/// so the file is either rewritten completely or left as it was; no temporary file is left
/// behind on failure. False when the file is missing, shorter than 10 bytes, not a regular file,
/// locked by another program, when removing from a file without "ID3", or on any error.
bool ReplaceTagInFile(const std::filesystem::path &fileName,
    std::optional<std::span<const std::uint8_t>> newTag, std::span<const std::uint8_t> trailer = {});
