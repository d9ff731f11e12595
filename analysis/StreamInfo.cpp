/*
 * Decodes a frame header held as a text of 32 characters '0' and '1'. HeaderBitsOf and IntToBits
 * build that text from four bytes. DecodeFields fills a StreamInfo with the version and layer
 * codes, their sum Kind, the bitrate from the table and the sample-rate bits. ResampleAnswer turns
 * the version code and a target bitrate into one of two answer texts. Character positions are
 * 1-based, so the version sits at characters 12-13 and the layer at 14-15.
 */
#include "StreamInfo.h"

#include "AnalysisTexts.h"

#include <array>
#include <string_view>

namespace {

// Bitrates in kbit/s by the bitrate index (header bits 17-20, rows 1 to 14) and by the table
// column: MPEG 1 Layer I, II, III (ISO/IEC 11172-3), then MPEG 2 Layer I and MPEG 2 Layer II/III
// (ISO/IEC 13818-3). MPEG 2.5 uses the MPEG 2 columns. Indexes 0 (free format) and 15 are unusable.
constexpr std::array<std::array<int, 5>, 15> BitrateTable { {
    { 0, 0, 0, 0, 0 },
    { 32, 32, 32, 32, 8 },
    { 64, 48, 40, 48, 16 },
    { 96, 56, 48, 56, 24 },
    { 128, 64, 56, 64, 32 },
    { 160, 80, 64, 80, 40 },
    { 192, 96, 80, 96, 48 },
    { 224, 112, 96, 112, 56 },
    { 256, 128, 112, 128, 64 },
    { 288, 160, 128, 144, 80 },
    { 320, 192, 160, 160, 96 },
    { 352, 224, 192, 176, 112 },
    { 384, 256, 224, 192, 128 },
    { 416, 320, 256, 224, 144 },
    { 448, 384, 320, 256, 160 },
} };

int BitrateColumn(int kind)
{
    switch (kind) {
    case 11:
        return 0;
    case 12:
        return 1;
    case 13:
        return 2;
    case 21:
    case 31:
        return 3;
    default:
        return 4; // 22, 23, 32, 33
    }
}

// Characters `first`..`first + count - 1` (1-based) of the header text.
std::string_view Bits(const std::string &text, std::size_t first, std::size_t count)
{
    // substr throws std::out_of_range when first - 1 lies past the end; DecodeFields checks for
    // exactly 32 characters first, so its calls stay in range.
    return std::string_view(text).substr(first - 1, count);
}

// Value of a text of '0'/'1' characters, -1 for any other character.
int BitsValue(std::string_view bits)
{
    int value = 0;
    for (const char c : bits) {
        // Any character other than '0' or '1' makes the whole value -1, which DecodeFields rejects
        // as a bad index.
        if (c != '0' && c != '1')
            return -1;
        // Example: "1001" gives 9.
        value = value * 2 + (c - '0');
    }
    return value;
}

} // namespace

std::string IntToBits(std::int32_t value)
{
    // Working on the unsigned value keeps the shift of the sign bit well defined.
    const auto bits = static_cast<std::uint32_t>(value);
    std::string text(32, '0');
    for (int i = 0; i < 32; ++i) {
        // Character i holds bit 31 - i, so character 0 is the most significant bit.
        if ((bits >> (31 - i)) & 1u)
            text[static_cast<std::size_t>(i)] = '1';
    }
    return text;
}

std::string HeaderBitsOf(const std::array<std::uint8_t, 4> &bytes)
{
    const std::uint32_t value = (std::uint32_t { bytes[0] } << 24) | (std::uint32_t { bytes[1] } << 16)
        | (std::uint32_t { bytes[2] } << 8) | std::uint32_t { bytes[3] };
    // Since C++20 the conversion to int32 is modular, so the text shows exactly the bits of
    // `value`.
    return IntToBits(static_cast<std::int32_t>(value));
}

bool DecodeFields(StreamInfo &info)
{
    const std::string &bits = info.HeaderBits;
    // Any text that is not exactly 32 characters is rejected before Bits can read out of range.
    if (bits.size() != 32)
        return false;

    const std::string_view version = Bits(bits, 12, 2);
    // The version bits 01 are reserved and fall through to the failure.
    if (version == "00")
        info.VersionCode = 30;
    else if (version == "10")
        info.VersionCode = 20;
    else if (version == "11")
        info.VersionCode = 10;
    else
        return false;

    const std::string_view layer = Bits(bits, 14, 2);
    if (layer == "11")
        info.LayerCode = 1;
    else if (layer == "10")
        info.LayerCode = 2;
    else if (layer == "01")
        info.LayerCode = 3;
    else
        return false;
    // Example: MPEG 2 Layer III gives Kind 23, which maps to column 4.
    info.Kind = info.VersionCode + info.LayerCode;

    const int index = BitsValue(Bits(bits, 17, 4));
    // Rejects index 0 (free format), index 15 and the -1 that a non-binary text gives.
    if (index <= 0 || index >= 15)
        return false;
    // Example: index 9 at Kind 13 (MPEG 1 Layer III) reads row 9, column 2, which is 128 kbit/s.
    info.Bitrate
        = BitrateTable[static_cast<std::size_t>(index)][static_cast<std::size_t>(BitrateColumn(info.Kind))];
    // The sample-rate bits are stored as text without a check, so the reserved 11 passes.
    info.SampleRateBits = Bits(bits, 21, 2);
    return true;
}

std::string_view ResampleAnswer(const StreamInfo &info, std::int32_t targetBitrate)
{
    // Only VersionCode decides, and Bitrate is not read. Example: an MPEG 2 source gets the
    // resample text at a target of 192 and keeps its rate at 160.
    const bool lowRate = info.VersionCode == 20 || info.VersionCode == 30;
    return lowRate && targetBitrate > 160 ? AnalysisTexts::Resample : AnalysisTexts::KeepRate;
}
