#pragma once

#include "ByteSource.h"
#include "TagInfo.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

/// Where a frame lies in a tag body, as the frame walk found it.
struct FrameRef
{
    /// As stored: 3 characters in ID3v2.2, 4 in later versions.
    std::string id;
    /// The two flag bytes of ID3v2.3 and 2.4 frames; 0 in ID3v2.2.
    std::uint16_t flags = 0;
    /// Where the frame's data starts in the body.
    std::int64_t offset = 0;
    /// Bytes of data; fewer than the frame header declares when the frame is cut at the end of
    /// the tag.
    std::int64_t size = 0;
};

/// A frame's content: its data without the bytes its flags put in front (group identity,
/// encryption method, data length) and with unsynchronisation undone.
struct FrameContent
{
    /// The content, or only its first bytes when fewer were asked for.
    std::vector<std::uint8_t> bytes;
    /// Size of the whole content. For an unsynchronised frame read only in part this is its data
    /// length indicator, or without one the size it has stored.
    std::int64_t size = 0;
    /// The group identity of a frame that belongs to a group.
    std::optional<std::uint8_t> group;
    /// Compressed or encrypted: `bytes` are the data as stored, which no text can be read from.
    bool opaque = false;
};

/// The frames of the ID3v2 tag at the start of a file.
///
/// The tag ends where its header declares, or at the end of the file when that comes first;
/// nothing outside it is ever read. The frame walk starts after an extended header and ends at
/// padding (a byte that cannot start a frame identifier), at a frame size with its top bit set,
/// at a frame header that does not fit in the tag, and after a frame cut at the end of the tag
/// (a frame cut at the end of a file that ends inside the tag is left out). ID3v2.2 frames have
/// 6-byte headers; ID3v2.4 frame sizes are synchsafe, except where a tag evidently stores plain
/// numbers (a synchsafe size leads to no frame, the plain one does). A tag unsynchronised as a
/// whole (ID3v2.2, 2.3) is read whole and decoded first.
class Id3v2Source
{
public:
    /// The tag at the start of `file`, a whole file in memory.
    explicit Id3v2Source(std::span<const std::uint8_t> file);
    /// The tag at the start of the open file `descriptor` (borrowed: it must stay open while the
    /// object reads), read piece by piece as frames are asked for. A descriptor that cannot be
    /// read gives no header.
    explicit Id3v2Source(int descriptor);
    ~Id3v2Source();
    Id3v2Source(const Id3v2Source &) = delete;
    Id3v2Source &operator=(const Id3v2Source &) = delete;

    /// Whether the file has a 10-byte header; its fields are then in header().
    bool headerRead() const { return m_headerRead; }
    /// The file begins with "ID3".
    bool exists() const { return m_headerRead && m_header.HasIdentifier(); }
    const TagInfo &header() const { return m_header; }
    /// The frames in the order of the tag; none when the tag's version or form cannot be read.
    const std::vector<FrameRef> &frames() const { return m_frames; }

    /// The content of a frame, at most `limit` bytes of it.
    FrameContent content(const FrameRef &frame, std::size_t limit = std::numeric_limits<std::size_t>::max());

private:
    void walk();

    TagInfo m_header;
    bool m_headerRead = false;
    std::vector<std::uint8_t> m_decoded;
    std::unique_ptr<ByteSource> m_body;
    std::vector<FrameRef> m_frames;
};

/// Walks the frames of an ID3v2 tag body of `version` (2, 3 or 4) from `start` to the end of
/// `body`, as Id3v2Source describes. `complete` tells whether the body holds all the tag
/// declares; a frame cut at its end is kept only then.
std::vector<FrameRef> WalkFrames(std::uint8_t version, ByteSource &body, std::int64_t start, bool complete);

/// Where the frames start in a body of `version` whose header announces an extended header:
/// after it, or at 0 when the bytes there already begin a frame (some writers set the flag and
/// write none). The end of the body when the extended header does not fit.
std::int64_t FramesStart(std::uint8_t version, ByteSource &body);

/// The content of a frame of a tag of `version`; `unsynchronised` when the tag header says every
/// frame is (ID3v2.4). At most `limit` bytes.
FrameContent ReadFrameContent(
    std::uint8_t version, bool unsynchronised, const FrameRef &frame, ByteSource &body, std::size_t limit);

/// Whether the bytes are a frame identifier of ID3v2.3 or 2.4: a capital letter, then capital
/// letters or digits.
bool IsFrameId(std::span<const std::uint8_t> id);
