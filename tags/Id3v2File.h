#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

/// Where the audio of the open file `descriptor` starts: after the ID3v2 tags at its start as a
/// tag rewrite drops them. That is the first ID3v2 tag (its declared size, and its footer when one
/// is really there) and every further one that starts right where the one before ends, as long as
/// it ends inside the file; the old tags go as the tag reader takes them, and an ID3v2.4 footer
/// only when it is really there, since an encoder may copy a tag without it (see LeadingTagRule).
/// 0 without a tag; -1 with errno set when the file cannot be read.
std::int64_t AudioStart(int descriptor);

/// Writes, from the start of the open file `target`, `newTag`, the file `descriptor` from
/// `audioStart` to its end and `trailer`. The file is read until it ends rather than up to a size
/// taken earlier. Both descriptors are used only at explicit offsets. False with errno set on any
/// read or write error, a full disk included; `target` may then hold part of the bytes.
bool WriteWithNewTag(int descriptor, std::int64_t audioStart, std::span<const std::uint8_t> newTag,
    std::span<const std::uint8_t> trailer, int target);

/// Puts `newTag` in front of the file's audio data (see AudioStart), or with no new tag removes
/// the ID3v2 tag; `trailer` goes after the audio.
///
/// The file is first made writable for its owner. The new content goes to "<name>~" beside the
/// file, is flushed to disk, takes over the file's permissions and then replaces the file in one
/// rename, so the file is either rewritten completely or left as it was; no temporary file is left
/// behind on failure. False when the file is missing, shorter than 10 bytes, not a regular file,
/// locked by another program, when removing from a file without "ID3", or on any error.
bool ReplaceTagInFile(const std::filesystem::path &fileName,
    std::optional<std::span<const std::uint8_t>> newTag, std::span<const std::uint8_t> trailer = {});
