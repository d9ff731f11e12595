#include "TID3v2.h"

#include "Id3v23Conversion.h"
#include "Id3v2File.h"
#include "Id3v2Source.h"
#include "TagFile.h"

#include <algorithm>
#include <optional>
#include <string>

namespace {

// ID3v2.3 frame flags of a compressed or encrypted frame, and of one in a group (its group
// identity byte comes first in the data).
constexpr std::uint16_t Opaque23 = 0x00C0;
constexpr std::uint16_t Grouped23 = 0x0020;

std::optional<FrameSlot> SlotOf(std::string_view id)
{
    const auto found = std::find(FrameIds.begin(), FrameIds.end(), id);
    if (found == FrameIds.end())
        return std::nullopt;
    return static_cast<FrameSlot>(found - FrameIds.begin());
}

Id3v23Frame TextFrame(FrameSlot slot, const std::string &data)
{
    Id3v23Frame frame;
    std::copy(FrameIds[slot].begin(), FrameIds[slot].end(), frame.id.begin());
    frame.head.assign(data.begin(), data.end());
    return frame;
}

} // namespace

TID3v2::TID3v2()
{
    ResetData();
}

void TID3v2::ResetData()
{
    Exists = false;
    Version = 0;
    Size = 0;
    Texts = {};
    Texts[TrackSlot] = { TrackText(0), TextEncoding::Latin1 };
}

bool TID3v2::ReadFromFile(const std::filesystem::path &fileName)
{
    const TagFile file(fileName, TagFile::Mode::Read);
    Id3v2Source source(file.descriptor());
    return ReadFromSource(source);
}

bool TID3v2::ReadFromBytes(std::span<const std::uint8_t> file)
{
    Id3v2Source source(file);
    return ReadFromSource(source);
}

bool TID3v2::ReadFromSource(Id3v2Source &source)
{
    ResetData();
    if (!source.headerRead())
        return false;
    if (!source.exists())
        return true;
    const TagInfo &header = source.header();
    Exists = true;
    Version = header.MajorVersion;
    Size = DeclaredTagSize(header);

    // The frames are read as they are once converted to ID3v2.3; only the seven, and the ID3v2.4
    // time stamp that gives the year, need their data read at all.
    Id3v23Conversion conversion(Version, source.frames(), Version == 4 && header.Unsynchronised());
    std::array<std::optional<std::string>, FrameIds.size()> data;
    for (const FrameRef &ref : source.frames()) {
        const std::string id = Id3v23Conversion::Id3v23Id(Version, ref.id);
        if (!SlotOf(id) && !(Version == 4 && id == "TDRC"))
            continue;
        // The converted frames point into the source frame's content.
        const SourceFrame frame { ref.id, ref.flags, source.content(ref) };
        std::vector<Id3v23Frame> converted;
        conversion.Convert(frame, converted);
        for (const Id3v23Frame &text : converted) {
            const std::optional<FrameSlot> slot = SlotOf(text.Id());
            // Compressed and encrypted frames hold no text this program can read.
            if (!slot || (text.flags & Opaque23) != 0)
                continue;
            const std::vector<std::uint8_t> bytes = text.Data();
            const std::size_t skip = (text.flags & Grouped23) != 0 ? 1 : 0;
            // A later frame with the same identifier replaces an earlier one.
            data[*slot] = std::string(
                bytes.begin() + static_cast<std::ptrdiff_t>(std::min(skip, bytes.size())), bytes.end());
        }
    }
    const auto text = [&](FrameSlot slot) { return data[slot].value_or(std::string {}); };
    Texts[TitleSlot] = FrameDataText(text(TitleSlot));
    Texts[ArtistSlot] = FrameDataText(text(ArtistSlot));
    Texts[AlbumSlot] = FrameDataText(text(AlbumSlot));
    Texts[TrackSlot] = { TrackText(ParseTrack(FrameDataText(text(TrackSlot)))), TextEncoding::Latin1 };
    Texts[YearSlot] = FrameDataText(text(YearSlot));
    Texts[GenreSlot] = ParseGenre(FrameDataText(text(GenreSlot)));
    Texts[CommentSlot] = CommentDataText(text(CommentSlot));
    return true;
}

std::vector<std::uint8_t> TID3v2::TagBytes() const
{
    std::vector<Id3v23Frame> frames;
    for (std::size_t i = 0; i < FrameIds.size(); ++i) {
        const auto slot = static_cast<FrameSlot>(i);
        std::string data;
        if (slot == TrackSlot) {
            const std::uint8_t track = ReadTrackNumber(NarrowText(Texts[slot])).lowBits;
            if (track > 0)
                data = TextFrameData({ TrackText(track), TextEncoding::Latin1 });
        } else if (slot == CommentSlot) {
            data = CommentFrameData(TrimTextRight(Texts[slot]));
        } else {
            // The genre goes out as its plain text, never as a number in parentheses.
            data = TextFrameData(TrimTextRight(Texts[slot]));
        }
        if (!data.empty())
            frames.push_back(TextFrame(slot, data));
    }
    return Id3v23TagBytes(frames);
}

bool TID3v2::SaveToFile(const std::filesystem::path &fileName) const
{
    const std::vector<std::uint8_t> tag = TagBytes();
    if (tag.empty())
        return false;
    return ReplaceTagInFile(fileName, tag);
}

bool TID3v2::RemoveFromFile(const std::filesystem::path &fileName) const
{
    return ReplaceTagInFile(fileName, std::nullopt);
}
