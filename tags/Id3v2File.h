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

/// Walks the ID3v2.3 frames that follow the header loaded into `info` and keeps the data of the
/// seven frames of FrameIds in its FrameTexts. The walk ends at the declared end of the tag, at
/// a frame identifier that does not start with "A"-"Z" (padding), at a negative frame size,
/// and silently at any read error. A frame's data is read whole, but never past the declared
/// end of the tag; a frame header must lie inside the tag.
void LoadFrames(const std::filesystem::path &fileName, TagInfo &info);

/// Puts `newTag` in front of the file's audio data, or with no new tag removes the ID3v2 tag.
///
/// The old tag (its declared size, header included) is dropped when the file starts with "ID3"
/// and the tag lies inside the file; otherwise the whole file is kept after the new tag. The
/// file is first made writable for its owner. The new content goes to "<name>~" beside the file,
/// is flushed to disk, takes over the file's permissions and then replaces the file in one
/// rename, so the file is either rewritten completely or left as it was; no temporary file is
/// left behind on failure. False when the file is missing, shorter than 10 bytes, not a regular
/// file, locked by another program, when removing from a file without "ID3", or on any error.
bool ReplaceTagInFile(
    const std::filesystem::path &fileName, std::optional<std::span<const std::uint8_t>> newTag);
