#pragma once

#include <cstdint>
#include <span>
#include <string_view>

class ByteSource;

/// How a walk over the ID3v2 tags at the start of a file reads each tag's header.
enum class LeadingTagRule {
    /// As the frame search takes a tag: a header as the format defines it ("ID3", a version and
    /// revision below 0xFF, size bytes below 0x80), and the footer flag alone adds a 10-byte footer.
    Declared,
    /// As the tag rewrite takes a tag: any "ID3" header, as the tag reader reads it, and an
    /// ID3v2.4 footer counts only when it is really there. An encoder that copies a tag may keep
    /// the flag and leave the footer out, and dropping 10 bytes more would cut into the audio.
    Present,
};

/// The ID3v2 tags at the start of a file: the first one and every further one that starts right
/// where the one before ends. A tag whose end would lie past the end of the file is not one, and
/// ends the walk before it.
struct LeadingTags
{
    /// Where the audio starts: the end of the last tag, 0 without one.
    std::int64_t end = 0;
    /// The first tag's header and the size it declares (a footer not counted); 0 without a tag.
    std::int64_t firstTagBytes = 0;
};

LeadingTags FindLeadingTags(ByteSource &bytes, LeadingTagRule rule);

/// The size an ID3v2 header or footer declares when `header` is one as the format defines it: its
/// three letters ("ID3", or "3DI" for a footer), a version and revision below 0xFF, flags, and a
/// synchsafe size whose four bytes keep their top bit clear. -1 otherwise.
std::int64_t Id3v2DeclaredSize(std::span<const std::uint8_t> header, std::string_view letters);
