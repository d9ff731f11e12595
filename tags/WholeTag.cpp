#include "WholeTag.h"

#include "Id3v23Conversion.h"
#include "Id3v2Source.h"

#include <limits>

namespace {

// How much of a frame the size count reads at first: all of a text frame, and of a picture
// more than the MIME type and description in front of the image.
constexpr std::size_t LookAhead = 64 * 1024;

// Whether the frame's data was unsynchronised: its size once decoded is known only from its
// bytes (or its data length indicator).
bool Unsynchronised(const TagInfo &header, const FrameRef &frame)
{
    return header.MajorVersion == 4 && (header.Unsynchronised() || (frame.flags & 0x0002) != 0);
}

// Converts every frame of the tag. The frames point into the contents kept in `sources`. With
// `sizesOnly` a frame's content is read only as far as its converted size depends on it.
std::vector<Id3v23Frame> ConvertAll(Id3v2Source &source, std::vector<SourceFrame> &sources, bool sizesOnly)
{
    const TagInfo &header = source.header();
    Id3v23Conversion conversion(
        header.MajorVersion, source.frames(), header.MajorVersion == 4 && header.Unsynchronised());
    std::vector<Id3v23Frame> frames;
    sources.clear();
    // No reallocation: the converted frames point into the contents.
    sources.reserve(source.frames().size());
    for (const FrameRef &ref : source.frames()) {
        std::size_t limit = std::numeric_limits<std::size_t>::max();
        if (sizesOnly)
            limit = conversion.NeedsContent(ref) || Unsynchronised(header, ref) ? LookAhead : 0;
        sources.push_back({ ref.id, ref.flags, source.content(ref, limit) });
        if (!conversion.Convert(sources.back(), frames)) {
            sources.back().content = source.content(ref);
            conversion.Convert(sources.back(), frames);
        }
    }
    conversion.Finish(frames);
    return frames;
}

} // namespace

std::vector<std::uint8_t> WholeTagBytes(Id3v2Source &source)
{
    if (!source.exists())
        return {};
    std::vector<SourceFrame> sources;
    const std::vector<Id3v23Frame> frames = ConvertAll(source, sources, false);
    return Id3v23TagBytes(frames);
}

std::vector<std::uint8_t> WholeTagBytes(std::span<const std::uint8_t> file)
{
    Id3v2Source source(file);
    return WholeTagBytes(source);
}

std::int64_t WholeTagSize(Id3v2Source &source)
{
    if (!source.exists())
        return 0;
    std::vector<SourceFrame> sources;
    const std::vector<Id3v23Frame> frames = ConvertAll(source, sources, true);
    const std::int64_t size = Id3v23TagSize(frames);
    // Too large for a tag: nothing is written.
    return size - static_cast<std::int64_t>(TagInfo::HeaderSize) < (std::int64_t { 1 } << 28) ? size : 0;
}
