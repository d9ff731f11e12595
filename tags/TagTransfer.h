#pragma once

#include "TagTexts.h"

#include <cstdint>
#include <filesystem>
#include <functional>

/// The kind of tag ReadTags found and WriteTags writes.
enum TagKind : std::uint8_t { NoTag = 0, Id3v1Tag = 1, Id3v2Tag = 2 };

/// Reads the tag of the open file `descriptor` into `texts`: its ID3v2 tag when the file begins
/// with "ID3" (of any version; the frames of ID3v2.2, 2.3 and 2.4 are read, a tag of another
/// version gives empty texts), otherwise its ID3v1 record, otherwise nothing (all texts empty). A
/// file that cannot be read reads as one without a tag. Reads only at explicit offsets.
TagKind ReadTags(int descriptor, TagTexts &texts);

/// As above, on the file at `path`; a path that cannot be opened as a regular file has no tag.
TagKind ReadTags(const std::filesystem::path &path, TagTexts &texts);

/// Writes `texts` onto `path` as a tag of `kind`: an ID3v1.1 record appended at the end, or an
/// ID3v2.3 tag in front of the audio data (in place of the ID3v2 tag already there). Any other
/// kind writes nothing and does not even open the file. True when the tag was written or there
/// was nothing to write.
bool WriteTags(const std::filesystem::path &path, TagKind kind, const TagTexts &texts);

/// What TransferTags did.
struct TagTransferResult
{
    bool ok = false;
    int error = 0; // when not ok: the system's error number of the step that failed (ENOSPC, EIO, ...), 0
                   // when the failure was no system error (a tag that cannot be converted, say)
    bool rewritten = false; // ok, and the result with its tag is in the file `newFile` gave; the first
                            // descriptor's file was left as the encoder wrote it
};

/// Makes a new, empty file for a rewritten result and returns its descriptor, open for reading and writing
/// (the caller owns and closes it), or -1 with errno set.
using NewResultFile = std::function<int()>;

/// Gives the encoder's result the tag of its source, on descriptors the caller opened: `source`
/// for reading, `result` for reading and writing, and not for appending (Linux's pwrite appends
/// on such a descriptor whatever the offset). Both are used only at explicit offsets (their file
/// offsets neither matter nor move), nothing is opened by name, and no descriptor is closed.
///
/// The tags are those the path version below describes. Where they go:
/// - An ID3v2 tag replaces the ID3v2 tags the result starts with (the encoder's copy of the
///   source's; see AudioStart). When it fits their room and leaves at most 4 KiB of it over, it
///   is written in place: the rest of the room becomes ID3v2.3 padding, declared in its header,
///   and the audio does not move. Otherwise `newFile` is called once, the new tag, the result's
///   audio and the ID3v1 record (when there is one) are written into the file it gave, from its
///   start, and `rewritten` is set; the result is then only read.
/// - An ID3v1 record, alone or after an in-place ID3v2 tag, is appended to the result.
/// - A source without a tag leaves the result untouched.
///
/// Everything that can fail short of a write (reading the source and the result, building the
/// tag) is done before the first write. When not ok with `error` 0 (a tag too large for ID3v2)
/// nothing was written. A failed write reports its errno: an appended record is cut off again,
/// so a failure there leaves the result as it was, but a failed in-place tag write (rare: it
/// overwrites bytes the file already has) leaves the result's start damaged, and a failed rewrite leaves part
/// of it in the new file. Either way the caller must not use those files as a tagged result.
///
/// Nothing is flushed: the caller flushes the file it keeps (the result, or the new file when
/// `rewritten`) before linking it in.
TagTransferResult TransferTags(int source, int result, bool keepWholeTag, const NewResultFile &newFile);

/// Gives the encoder's result the tag of its source, both named by path.
///
/// Without `keepWholeTag` this is ReadTags on the source and WriteTags on the result. With it,
/// a source that begins with an ID3v2 tag gives the result that whole tag converted to
/// ID3v2.3 (see Id3v23Conversion: every frame, pictures byte for byte) in place of the ID3v2 tag
/// the result starts with (the encoder copies the source's), and after the audio the source's
/// ID3v1 record when it has one after its ID3v2 tag, byte for byte; a source with only an ID3v1
/// record gives the ID3v1.1 record WriteTags writes. A source without either, or one that cannot
/// be opened, leaves the result untouched: the encoder copies no tag that is not there.
///
/// The source is only read. The result is rewritten through a new file beside it, written
/// once, flushed and renamed over it (see ReplaceTagInFile); an ID3v1 record alone is appended.
/// True on success; on failure the result is unchanged.
bool TransferTags(
    const std::filesystem::path &source, const std::filesystem::path &result, bool keepWholeTag);

/// The bytes the tags TransferTags puts on a result of the open file `source` take there: the
/// ID3v2 tag (without the padding an in-place write keeps) and an ID3v1 record. Reads the
/// source's tag header and frame headers, the content of the frames the written tag depends on
/// (never a picture's image) and its last 128 bytes, never the audio; only at explicit offsets.
/// Exact, except with `keepWholeTag` for a source with an unsynchronised ID3v2.4 frame longer
/// than 128 KiB (see WholeTagSize). 0 when the source cannot be read.
std::int64_t ResultTagBytes(int source, bool keepWholeTag);

/// As above, on the file at `source`.
std::int64_t ResultTagBytes(const std::filesystem::path &source, bool keepWholeTag);
