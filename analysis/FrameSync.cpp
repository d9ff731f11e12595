/*
 * Finds MPEG frame headers in a ByteSource. ScanFor reads blocks of 4096 bytes and uses memchr to
 * jump straight to each 0xFF byte, handing every one to a predicate until the predicate accepts.
 * ConfirmedFrameAt accepts a header only when the header at its computed frame length also decodes
 * and belongs to the same stream. FindConfirmedFrame runs the scan with that check.
 * EncoderCouldSyncIn runs the same scan with the looser LooksLikeFrameHeader test on each
 * four-byte window.
 */
#include "FrameSync.h"

#include "ByteSource.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::size_t ScanBlockBytes = 4096;

std::optional<MpegHeader> HeaderAt(ByteSource &bytes, std::int64_t offset)
{
    return MpegHeader::decode(bytes.read(offset, 4));
}

// Calls `candidate(offset)` for every offset in [from, to) that holds 0xFF, in order, until it
// returns true; returns that offset, or -1.
template<class Candidate>
std::int64_t ScanFor(ByteSource &bytes, std::int64_t from, std::int64_t to, Candidate &&candidate)
{
    std::int64_t position = from;
    while (position < to) {
        const std::size_t wanted = static_cast<std::size_t>(
            std::min<std::int64_t>(static_cast<std::int64_t>(ScanBlockBytes), to - position));
        const auto block = bytes.read(position, wanted);
        // An empty read, at the end or after a failure, ends the scan with -1.
        if (block.empty())
            return -1;
        const void *hit = std::memchr(block.data(), 0xFF, block.size());
        if (hit == nullptr) {
            // A block with no 0xFF is skipped whole.
            position += static_cast<std::int64_t>(block.size());
            continue;
        }
        const std::int64_t at = position + (static_cast<const std::uint8_t *>(hit) - block.data());
        if (candidate(at))
            return at;
        // After a rejected candidate, the scan resumes at the next byte, so candidates that
        // overlap are all tried.
        position = at + 1;
    }
    return -1;
}

} // namespace

std::optional<MpegHeader> ConfirmedFrameAt(
    ByteSource &bytes, std::int64_t offset, std::int64_t audioEnd, const MpegHeader *stream)
{
    // With audioEnd 1000, offset 997 is rejected because 997 + 4 > 1000.
    if (offset < 0 || offset + 4 > audioEnd)
        return std::nullopt;
    const std::optional<MpegHeader> header = HeaderAt(bytes, offset);
    if (!header || (stream != nullptr && !header->sameStream(*stream)))
        return std::nullopt;
    const std::int64_t next = offset + header->frameBytes();
    // The following header must also fit before audioEnd, so the audio's last frame never confirms
    // itself here.
    if (next + 4 > audioEnd)
        return std::nullopt;
    const std::optional<MpegHeader> following = HeaderAt(bytes, next);
    if (!following || !following->sameStream(*header))
        return std::nullopt;
    return header;
}

std::optional<FoundFrame> FindConfirmedFrame(
    ByteSource &bytes, std::int64_t from, std::int64_t limit, std::int64_t audioEnd, const MpegHeader *stream)
{
    FoundFrame found;
    // The scan stops at the smaller of limit and audioEnd, although confirmation may read up to
    // audioEnd.
    const std::int64_t at = ScanFor(bytes, from, std::min(limit, audioEnd), [&](std::int64_t offset) {
        const std::optional<MpegHeader> header = ConfirmedFrameAt(bytes, offset, audioEnd, stream);
        // The lambda keeps the decoded header, because ScanFor returns only the offset.
        if (header)
            found.header = *header;
        return header.has_value();
    });
    if (at < 0)
        return std::nullopt;
    found.offset = at;
    return found;
}

bool EncoderCouldSyncIn(ByteSource &bytes, std::int64_t from, std::int64_t to)
{
    return ScanFor(bytes, from, to, [&](std::int64_t offset) {
        const auto window = bytes.read(offset, 4);
        // A window cut short at the end has fewer than four bytes and never matches.
        return window.size() == 4 && LooksLikeFrameHeader(window.data());
    }) >= 0;
}
