/*
 * Walks the ID3v2 tags at a file's start, one header of 10 bytes at a time, each next tag expected
 * where the previous one ends. The rule picks either the strict header check or any "ID3" header,
 * and decides how a footer is counted. The walk stops at the first header that is missing or
 * malformed, or at a tag reaching past the file's end.
 */
#include "LeadingTags.h"

#include "ByteSource.h"

#include <algorithm>

namespace {

// "ID3", major version, revision, flags, four size bytes.
constexpr std::size_t HeaderBytes = 10;
constexpr std::int64_t FooterBytes = 10;
constexpr std::uint8_t FooterFlag = 0x10;

bool Starts(std::span<const std::uint8_t> bytes, std::string_view letters)
{
    return bytes.size() >= letters.size() && std::equal(letters.begin(), letters.end(), bytes.begin());
}

// The four size bytes used whole, a set top bit counting as bit 7 of its group, as a damaged header
// declares the size to the tag reader.
std::int64_t WholeSize(std::span<const std::uint8_t> h)
{
    // Base 128 over the four bytes: 0, 0, 2, 1 give 2*128+1 = 257. A byte of 0x80 in the third
    // place adds 128*128 = 16384.
    return ((std::int64_t { h[6] } * 128 + h[7]) * 128 + h[8]) * 128 + h[9];
}

} // namespace

std::int64_t Id3v2DeclaredSize(std::span<const std::uint8_t> header, std::string_view letters)
{
    // Any of these failures makes the header not a tag, and -1 ends the walk in FindLeadingTags.
    if (header.size() < HeaderBytes || !Starts(header, letters) || header[3] == 0xFF || header[4] == 0xFF
        || ((header[6] | header[7] | header[8] | header[9]) & 0x80) != 0)
        return -1;
    return WholeSize(header);
}

LeadingTags FindLeadingTags(ByteSource &bytes, LeadingTagRule rule)
{
    LeadingTags tags;
    const std::int64_t size = bytes.size();
    std::int64_t position = 0;
    for (;;) {
        const auto header = bytes.read(position, HeaderBytes);
        std::int64_t declared = -1;
        // Declared rejects version 0xFF and size bytes with a top bit; Present accepts any full
        // header that starts with "ID3".
        if (rule == LeadingTagRule::Declared)
            declared = Id3v2DeclaredSize(header, "ID3");
        else if (header.size() == HeaderBytes && Starts(header, "ID3"))
            declared = WholeSize(header);
        if (declared < 0)
            break;
        const bool footerFlag = (header[5] & FooterFlag) != 0;
        const bool version4 = header[3] == 4;
        std::int64_t end = position + static_cast<std::int64_t>(HeaderBytes) + declared;
        if (rule == LeadingTagRule::Declared && footerFlag)
            end += FooterBytes;
        // A tag running past the end is dropped, and position stays at the end of the tag before
        // it.
        if (end > size)
            break;
        // A version-4 footer is counted here only when "3DI" really stands at the tag's end, so a
        // copied flag without a footer cuts no audio.
        if (rule == LeadingTagRule::Present && footerFlag && version4 && end + FooterBytes <= size
            && Starts(bytes.read(end, 3), "3DI"))
            end += FooterBytes;
        // Only the first tag is recorded, header plus declared size, without any footer.
        if (position == 0)
            tags.firstTagBytes = static_cast<std::int64_t>(HeaderBytes) + declared;
        position = end;
    }
    tags.end = position;
    return tags;
}
