#include "Id3v2Source.h"

#include "FileBytes.h"
#include "FileIo.h"
#include "SpanBytes.h"
#include "SynchData.h"

#include <algorithm>
#include <array>

namespace {

// ID3v2.3 frame flags (second byte): compressed, encrypted, in a group.
constexpr std::uint16_t Compressed23 = 0x0080;
constexpr std::uint16_t Encrypted23 = 0x0040;
constexpr std::uint16_t Grouped23 = 0x0020;
// ID3v2.4 frame flags (second byte): in a group, compressed, encrypted, unsynchronised, with a
// data length indicator.
constexpr std::uint16_t Grouped24 = 0x0040;
constexpr std::uint16_t Compressed24 = 0x0008;
constexpr std::uint16_t Encrypted24 = 0x0004;
constexpr std::uint16_t Unsynchronised24 = 0x0002;
constexpr std::uint16_t DataLength24 = 0x0001;

bool IsCapital(std::uint8_t b)
{
    return b >= 'A' && b <= 'Z';
}

std::size_t FrameHeaderSize(std::uint8_t version)
{
    return version == 2 ? 6 : 10;
}

// Whether a frame, padding or the end of the body can be at `position`: the test that tells
// a synchsafe ID3v2.4 frame size from a plain one.
bool FrameCanStartAt(ByteSource &body, std::int64_t position)
{
    if (position == body.size())
        return true;
    if (position > body.size())
        return false;
    const std::span<const std::uint8_t> id = body.read(position, 4);
    if (id.empty())
        return false;
    return id[0] == 0 || (id.size() == 4 && IsFrameId(id));
}

// The data size of an ID3v2.4 frame. The format stores it synchsafe, but some writers stored
// plain numbers: a size that cannot be synchsafe is plain, and so is one whose synchsafe reading
// lands where no frame can start while its plain reading does not.
std::int64_t SizeOfVersion4Frame(
    std::span<const std::uint8_t> sizeBytes, ByteSource &body, std::int64_t dataStart)
{
    const std::int64_t plain = DecodeBigEndian(sizeBytes);
    if (std::any_of(sizeBytes.begin(), sizeBytes.end(), [](std::uint8_t b) { return b >= 0x80; }))
        return plain;
    const std::int64_t synchsafe = DecodeSynchsafe(sizeBytes);
    if (synchsafe != plain && !FrameCanStartAt(body, dataStart + synchsafe)
        && FrameCanStartAt(body, dataStart + plain))
        return plain;
    return synchsafe;
}

} // namespace

bool IsFrameId(std::span<const std::uint8_t> id)
{
    return !id.empty() && IsCapital(id[0]) && std::all_of(id.begin() + 1, id.end(), [](std::uint8_t b) {
        return IsCapital(b) || (b >= '0' && b <= '9');
    });
}

std::vector<FrameRef> WalkFrames(std::uint8_t version, ByteSource &body, std::int64_t start, bool complete)
{
    std::vector<FrameRef> frames;
    const auto headerSize = static_cast<std::int64_t>(FrameHeaderSize(version));
    const std::size_t idSize = version == 2 ? 3 : 4;
    const std::int64_t end = body.size();
    std::int64_t position = start;
    std::array<std::uint8_t, 10> header {};
    while (position >= 0 && end - position >= headerSize) {
        const std::span<const std::uint8_t> read = body.read(position, static_cast<std::size_t>(headerSize));
        if (read.size() != static_cast<std::size_t>(headerSize))
            break;
        std::copy(read.begin(), read.end(), header.begin());
        // Padding (zero bytes) or damage: no frame starts here.
        if (!IsCapital(header[0]))
            break;
        FrameRef frame;
        frame.id.assign(header.begin(), header.begin() + static_cast<std::ptrdiff_t>(idSize));
        const std::int64_t dataStart = position + headerSize;
        std::int64_t size = 0;
        if (version == 2) {
            size = DecodeBigEndian(std::span<const std::uint8_t>(header.data() + 3, 3));
        } else {
            const std::span<const std::uint8_t> sizeBytes(header.data() + 4, 4);
            // A size with its top bit set is negative as a 32-bit number: nothing sensible follows.
            if (sizeBytes[0] >= 0x80)
                break;
            size
                = version == 4 ? SizeOfVersion4Frame(sizeBytes, body, dataStart) : DecodeBigEndian(sizeBytes);
            frame.flags = static_cast<std::uint16_t>((header[8] << 8) | header[9]);
        }
        frame.offset = dataStart;
        if (size > end - dataStart) {
            // Cut at the end of the tag: what is there is kept, and nothing can follow. A tag cut
            // short by the end of its file keeps no half frame.
            if (complete) {
                frame.size = end - dataStart;
                frames.push_back(std::move(frame));
            }
            break;
        }
        frame.size = size;
        frames.push_back(std::move(frame));
        position = dataStart + size;
    }
    return frames;
}

std::int64_t FramesStart(std::uint8_t version, ByteSource &body)
{
    const std::span<const std::uint8_t> sizeBytes = body.read(0, 4);
    if (sizeBytes.size() < 4)
        return body.size();
    if (IsFrameId(sizeBytes))
        return 0;
    // ID3v2.3 counts the extended header without its 4 size bytes; ID3v2.4 counts all of it,
    // synchsafe.
    const std::int64_t size = version == 3 ? 4 + static_cast<std::int64_t>(DecodeBigEndian(sizeBytes))
                                           : DecodeSynchsafe(sizeBytes);
    return std::min(std::max<std::int64_t>(size, 4), body.size());
}

FrameContent ReadFrameContent(
    std::uint8_t version, bool unsynchronised, const FrameRef &frame, ByteSource &body, std::size_t limit)
{
    FrameContent content;
    bool grouped = false;
    bool withDataLength = false;
    bool decode = false;
    if (version == 3) {
        content.opaque = (frame.flags & (Compressed23 | Encrypted23)) != 0;
        // A compressed or encrypted frame keeps its group byte among the stored data.
        grouped = !content.opaque && (frame.flags & Grouped23) != 0;
    } else if (version == 4) {
        content.opaque = (frame.flags & (Compressed24 | Encrypted24)) != 0;
        grouped = !content.opaque && (frame.flags & Grouped24) != 0;
        withDataLength = !content.opaque && (frame.flags & DataLength24) != 0;
        decode = !content.opaque && (unsynchronised || (frame.flags & Unsynchronised24) != 0);
    }
    // In front of the content: the group identity, then the data length (ID3v2.4, synchsafe).
    const std::int64_t skip = (grouped ? 1 : 0) + (withDataLength ? 4 : 0);
    if (skip > frame.size)
        return content;
    std::optional<std::uint32_t> dataLength;
    if (skip > 0) {
        const std::span<const std::uint8_t> prefix = body.read(frame.offset, static_cast<std::size_t>(skip));
        if (prefix.size() != static_cast<std::size_t>(skip))
            return content;
        if (grouped)
            content.group = prefix[0];
        if (withDataLength)
            dataLength = DecodeSynchsafe(prefix.last(4));
    }

    const std::int64_t stored = frame.size - skip;
    std::int64_t toRead = stored;
    if (static_cast<std::uint64_t>(limit) < static_cast<std::uint64_t>(stored)) {
        // Unsynchronisation adds at most one byte for each byte of content, so twice the wanted
        // count is always enough.
        const auto wanted = static_cast<std::int64_t>(limit);
        toRead = decode ? std::min(stored, 2 * wanted) : wanted;
    }
    const std::span<const std::uint8_t> read
        = body.read(frame.offset + skip, static_cast<std::size_t>(toRead));
    if (read.size() != static_cast<std::size_t>(toRead))
        return FrameContent {};
    if (decode) {
        content.bytes = RemoveUnsynchronisation(read);
        content.size = toRead == stored ? static_cast<std::int64_t>(content.bytes.size())
                                        : dataLength.value_or(stored);
        if (content.bytes.size() > limit)
            content.bytes.resize(limit);
    } else {
        content.bytes.assign(read.begin(), read.end());
        content.size = stored;
    }
    return content;
}

Id3v2Source::Id3v2Source(std::span<const std::uint8_t> file)
{
    if (file.size() < TagInfo::HeaderSize)
        return;
    m_header = TagInfo::Parse(file.first<TagInfo::HeaderSize>(), static_cast<std::int64_t>(file.size()));
    m_headerRead = true;
    if (!exists())
        return;
    const std::int64_t available = std::min(m_header.BodySize(), m_header.FileSize - 10);
    m_body = std::make_unique<SpanBytes>(file.subspan(10, static_cast<std::size_t>(available)));
    walk();
}

Id3v2Source::Id3v2Source(int descriptor)
{
    std::array<std::uint8_t, TagInfo::HeaderSize> header {};
    if (ReadAt(descriptor, 0, header.data(), header.size()) != static_cast<std::int64_t>(header.size()))
        return;
    m_header = TagInfo::Parse(header, FileSize(descriptor));
    m_headerRead = true;
    if (!exists())
        return;
    // As far as the file holds the body; frames are read as they are asked for, nothing more.
    const std::int64_t available = std::max<std::int64_t>(
        0, std::min(m_header.BodySize(), m_header.FileSize - static_cast<std::int64_t>(TagInfo::HeaderSize)));
    m_body = std::make_unique<FileBytes>(descriptor, TagInfo::HeaderSize, available, 0);
    walk();
}

Id3v2Source::~Id3v2Source() = default;

void Id3v2Source::walk()
{
    if (!m_header.FramesReadable())
        return;
    const std::uint8_t version = m_header.MajorVersion;
    const bool complete = m_body->size() == m_header.BodySize();
    if (version < 4 && m_header.Unsynchronised()) {
        // The whole tag after its header was unsynchronised: frame headers included, so the
        // frames can only be found in the decoded bytes.
        const std::span<const std::uint8_t> raw = m_body->read(0, static_cast<std::size_t>(m_body->size()));
        m_decoded = RemoveUnsynchronisation(raw);
        m_body = std::make_unique<SpanBytes>(m_decoded);
    }
    const std::int64_t start = m_header.HasExtendedHeader() ? FramesStart(version, *m_body) : 0;
    m_frames = WalkFrames(version, *m_body, start, complete);
}

FrameContent Id3v2Source::content(const FrameRef &frame, std::size_t limit)
{
    if (!m_body)
        return {};
    return ReadFrameContent(m_header.MajorVersion, m_header.MajorVersion == 4 && m_header.Unsynchronised(),
        frame, *m_body, limit);
}
