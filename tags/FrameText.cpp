/*
 * Converts tag frame payloads to and from FrameText. A leading encoding byte picks Latin-1 or
 * UTF-16, and COMM frames carry a language code and a description before their text. UTF-16 text
 * is decoded into units plus one remembered byte order, edited, then re-encoded with a byte order
 * mark before each value, so values split by zero units survive the round trip. The track and
 * genre parsers work on trimmed text.
 */
#include "FrameText.h"

#include <algorithm>
#include <optional>

namespace {

constexpr char16_t ValueSeparator = 0;
constexpr char16_t ByteOrderMark = 0xFEFF;
constexpr char Utf16EncodingByte = 1;
// Language code written into every COMM frame.
constexpr std::string_view CommentLanguage = "eng";

// Counts every control character and the space, 0x00 to 0x20, as blank, so trimming also drops
// zero terminators.
bool IsBlank(unsigned value)
{
    return value <= 0x20;
}

// With left false, only the end is trimmed and leading blanks stay.
std::string TrimBytes(std::string_view text, bool left)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (left && begin < end && IsBlank(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && IsBlank(static_cast<unsigned char>(text[end - 1])))
        --end;
    return std::string(text.substr(begin, end - begin));
}

std::u16string TrimUnits(const std::u16string &units, bool left)
{
    std::size_t begin = 0;
    std::size_t end = units.size();
    while (left && begin < end && IsBlank(units[begin]))
        ++begin;
    while (end > begin && IsBlank(units[end - 1]))
        --end;
    return units.substr(begin, end - begin);
}

// UTF-16 text is trimmed by units, not bytes, so the zero high byte of a blank is never cut on its
// own. Re-encoding writes a fresh mark in the order of the first value.
FrameText Trim(const FrameText &text, bool left)
{
    if (text.encoding != TextEncoding::Utf16)
        return { TrimBytes(text.bytes, left), text.encoding };
    Utf16Units decoded = DecodeUtf16(text.bytes);
    decoded.units = TrimUnits(decoded.units, left);
    return { EncodeUtf16(decoded), TextEncoding::Utf16 };
}

int DigitValue(char c, int base)
{
    // 99 is not below any base used here, so characters other than 0-9, a-f and A-F give -1.
    int value = 99;
    if (c >= '0' && c <= '9')
        value = c - '0';
    else if (c >= 'a' && c <= 'f')
        value = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        value = c - 'A' + 10;
    return value < base ? value : -1;
}

// Reads the whole text as a signed 32-bit number: leading blanks, an optional sign, then either
// decimal digits or "$" / "0x" and hexadecimal digits, and nothing after them. Hexadecimal takes
// all 32 bits, so $FFFFFFFF is -1.
std::optional<std::int32_t> ToInt32(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    int base = 10;
    if (i < text.size() && text[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i == text.size())
        return std::nullopt;
    // The decimal limits differ by sign: -2147483648 fits but 2147483648 does not. Hexadecimal
    // allows up to FFFFFFFF whatever the sign.
    const std::uint64_t limit = base == 16 ? 0xFFFFFFFFu : (negative ? 0x80000000u : 0x7FFFFFFFu);
    std::uint64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        const int digit = DigitValue(text[i], base);
        if (digit < 0)
            return std::nullopt;
        magnitude = magnitude * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
        // Checked after each digit, so the magnitude stays below 2^36 and the 64-bit accumulator
        // cannot wrap.
        if (magnitude > limit)
            return std::nullopt;
    }
    // Modular conversion: the low 32 bits, as two's complement.
    const auto bits = static_cast<std::uint32_t>(negative ? 0 - magnitude : magnitude);
    return static_cast<std::int32_t>(bits);
}

} // namespace

// Zero units split the text into values, and each value may carry its own mark. The first mark
// seen decides the order kept for re-encoding. Marks are dropped rather than stored as units, and
// an odd trailing byte is ignored.
Utf16Units DecodeUtf16(std::string_view bytes)
{
    Utf16Units text;
    bool orderKnown = false;
    bool valueBigEndian = false;
    bool atValueStart = true;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto first = static_cast<unsigned char>(bytes[i]);
        const auto second = static_cast<unsigned char>(bytes[i + 1]);
        if (atValueStart) {
            atValueStart = false;
            // A value's leading mark sets its byte order; without a mark it is little-endian.
            valueBigEndian = first == 0xFE && second == 0xFF;
            if ((first == 0xFF && second == 0xFE) || valueBigEndian) {
                if (!orderKnown)
                    text.bigEndian = valueBigEndian;
                orderKnown = true;
                continue;
            }
        }
        const auto unit
            = static_cast<char16_t>(valueBigEndian ? (first << 8) | second : (second << 8) | first);
        text.units.push_back(unit);
        // A zero unit starts a new value, so the next pair is checked for a mark again.
        atValueStart = unit == ValueSeparator;
    }
    return text;
}

// Decodes UTF-8 into UTF-16 units and turns each malformed piece into U+FFFD instead of failing. A
// bad lead byte replaces one byte; a cut-short sequence replaces the bytes it consumed.
std::u16string DecodeUtf8(std::string_view bytes)
{
    constexpr char16_t Replacement = 0xFFFD;
    std::u16string units;
    units.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        // Sequence length and the smallest value it may carry (shorter forms are overlong).
        std::size_t length = 1;
        char32_t value = lead;
        char32_t least = 0;
        // Leads 0x80 to 0xC1 and 0xF5 to 0xFF match none of these ranges and fall to the
        // single-byte replacement below.
        if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            value = lead & 0x07;
            least = 0x10000;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            value = lead & 0x0F;
            least = 0x800;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            value = lead & 0x1F;
            least = 0x80;
        } else if (lead >= 0x80) {
            units.push_back(Replacement);
            ++i;
            continue;
        }
        std::size_t taken = 1;
        // Stops at the first byte that is not a continuation, which is then read as the next lead.
        // For example, E2 82 41 gives one U+FFFD, then "A".
        while (taken < length && i + taken < bytes.size()
            && (static_cast<unsigned char>(bytes[i + taken]) & 0xC0) == 0x80) {
            value = (value << 6) | (static_cast<unsigned char>(bytes[i + taken]) & 0x3F);
            ++taken;
        }
        i += taken;
        // Rejects overlong forms (E0 80 80 decodes to 0, under the least value of 0x800), values
        // above U+10FFFF from F4 leads, and encoded surrogates.
        if (taken < length || value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
            units.push_back(Replacement);
        } else if (value >= 0x10000) {
            value -= 0x10000;
            units.push_back(static_cast<char16_t>(0xD800 + (value >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + (value & 0x3FF)));
        } else {
            units.push_back(static_cast<char16_t>(value));
        }
    }
    return units;
}

// A fixed big-endian decode with no mark handling, so a mark in the bytes stays as a unit FEFF.
std::u16string DecodeUtf16BigEndian(std::string_view bytes)
{
    std::u16string units;
    units.reserve(bytes.size() / 2);
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        units.push_back(static_cast<char16_t>(
            (static_cast<unsigned char>(bytes[i]) << 8) | static_cast<unsigned char>(bytes[i + 1])));
    return units;
}

std::string EncodeUtf16(const Utf16Units &text)
{
    std::string bytes;
    // An empty unit list gives no bytes at all rather than a lone mark, and TextFrameData and
    // CommentFrameData then write no data.
    if (text.units.empty())
        return bytes;
    bytes.reserve(2 * text.units.size() + 2);
    const auto put = [&](char16_t unit) {
        const auto high = static_cast<char>(unit >> 8);
        const auto low = static_cast<char>(unit & 0xFF);
        bytes.push_back(text.bigEndian ? high : low);
        bytes.push_back(text.bigEndian ? low : high);
    };
    put(ByteOrderMark);
    for (const char16_t unit : text.units) {
        put(unit);
        // Each zero separator is followed by a new mark so that every value decodes in its own
        // order.
        if (unit == ValueSeparator)
            put(ByteOrderMark);
    }
    return bytes;
}

// Non-ASCII units become 0xFF, so only ASCII digits and signs survive for number parsing, while
// Latin-1 bytes pass through unchanged.
std::string NarrowText(const FrameText &text)
{
    if (text.encoding != TextEncoding::Utf16)
        return text.bytes;
    const Utf16Units decoded = DecodeUtf16(text.bytes);
    std::string narrow;
    narrow.reserve(decoded.units.size());
    for (const char16_t unit : decoded.units)
        narrow.push_back(unit < 0x80 ? static_cast<char>(unit) : '\xFF');
    return narrow;
}

FrameText TrimText(const FrameText &text)
{
    return Trim(text, true);
}

FrameText TrimTextRight(const FrameText &text)
{
    return Trim(text, false);
}

FrameText FrameDataText(std::string_view data)
{
    if (!data.empty() && data.front() == Utf16EncodingByte)
        return TrimText({ std::string(data.substr(1)), TextEncoding::Utf16 });
    // This text keeps its first byte, but an encoding byte of 0 counts as blank, so the left trim
    // removes it.
    return TrimText({ std::string(data), TextEncoding::Latin1 });
}

std::string TextFrameData(const FrameText &text)
{
    if (text.bytes.empty())
        return {};
    // The encoding's enum value becomes the frame's first byte.
    return static_cast<char>(text.encoding) + text.bytes;
}

FrameText CommentDataText(std::string_view data)
{
    // Encoding byte and language code come first; the description and the text follow, and
    // trimming drops the description's terminator when the description is empty.
    const std::string_view rest = data.size() > 4 ? data.substr(4) : std::string_view {};
    if (!data.empty() && data.front() == Utf16EncodingByte)
        return TrimText({ std::string(rest), TextEncoding::Utf16 });
    return TrimText({ std::string(rest), TextEncoding::Latin1 });
}

std::string CommentFrameData(const FrameText &comment)
{
    if (comment.bytes.empty())
        return {};
    std::string data(1, static_cast<char>(comment.encoding));
    data += CommentLanguage;
    if (comment.encoding == TextEncoding::Utf16) {
        // The empty description gets a byte-order mark of its own, as most readers expect:
        // some reject a UTF-16 value without one.
        const bool bigEndian = DecodeUtf16(comment.bytes).bigEndian;
        // Four bytes: a mark in the text's own order, then the zero unit that ends the empty
        // description.
        data += bigEndian ? std::string_view("\xFE\xFF\0\0", 4) : std::string_view("\xFF\xFE\0\0", 4);
    } else {
        // A Latin-1 empty description is just its zero terminator.
        data.push_back('\0');
    }
    return data + comment.bytes;
}

std::uint8_t ParseTrack(const FrameText &text)
{
    // Reads the number before any "/", so "7/12" gives 7. Only the low byte is kept, so "300"
    // gives 44, and text that is not a number gives 0.
    std::string narrow = NarrowText(TrimText(text));
    if (const std::size_t slash = narrow.find('/'); slash != std::string::npos)
        narrow.resize(slash);
    const std::optional<std::int32_t> value = ToInt32(narrow);
    return value ? static_cast<std::uint8_t>(static_cast<std::uint32_t>(*value) & 0xFF) : 0;
}

FrameText ParseGenre(const FrameText &text)
{
    FrameText genre = TrimText(text);
    if (genre.encoding != TextEncoding::Utf16) {
        // Drops everything up to and including the last ")", so "(17)Rock" gives "Rock" and "(17)"
        // gives empty text.
        if (const std::size_t close = genre.bytes.rfind(')'); close != std::string::npos)
            genre.bytes.erase(0, close + 1);
        return genre;
    }
    Utf16Units decoded = DecodeUtf16(genre.bytes);
    if (const std::size_t close = decoded.units.rfind(u')'); close != std::u16string::npos)
        decoded.units.erase(0, close + 1);
    genre.bytes = EncodeUtf16(decoded);
    return genre;
}
