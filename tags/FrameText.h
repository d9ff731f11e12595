#pragma once

#include <cstdint>
#include <string>
#include <string_view>

/// The text encoding byte that leads the data of an ID3v2 text frame, as far as tags keep it.
/// Every other encoding byte is read the ISO-8859-1 way: the text is taken as plain bytes.
enum class TextEncoding : std::uint8_t {
    Latin1 = 0, ///< ISO-8859-1 by the format; in practice any 8-bit code page (GBK included)
    Utf16 = 1, ///< UTF-16 with a byte-order mark
};

/// A text as held by the tag classes: its bytes and how they are encoded.
///
/// A Latin1 text is a plain byte string. A Utf16 text holds 16-bit code units as bytes in the
/// form a frame stores them after its encoding byte: values separated by a zero unit, each value
/// led by its byte-order mark, all in one byte order. An empty text has no bytes at all.
struct FrameText
{
    std::string bytes;
    TextEncoding encoding = TextEncoding::Latin1;

    bool operator==(const FrameText &) const = default;
};

/// Decoded UTF-16 text: code units in memory order (byte-order marks dropped, a value separator
/// kept as unit 0), and the byte order used to store it again.
struct Utf16Units
{
    std::u16string units;
    bool bigEndian = false;
};

/// Decodes stored UTF-16 bytes. Each value (up to a zero unit) takes its byte order from its own
/// byte-order mark; a value without one is little-endian, as common readers assume. The byte
/// order kept is that of the first mark; a lone byte at the end is dropped.
Utf16Units DecodeUtf16(std::string_view bytes);

/// Decodes UTF-8 into UTF-16 code units. A byte that neither starts nor continues a valid
/// sequence, an overlong form, a surrogate or a value past U+10FFFF gives U+FFFD; a NUL stays a
/// zero unit.
std::u16string DecodeUtf8(std::string_view bytes);

/// Decodes UTF-16 stored big-endian without byte-order marks; a lone byte at the end is dropped.
std::u16string DecodeUtf16BigEndian(std::string_view bytes);

/// Stores code units in the form of FrameText: each value led by a byte-order mark. No units
/// give no bytes.
std::string EncodeUtf16(const Utf16Units &text);

/// The text as 8-bit characters for the number parsers: bytes stay bytes, a UTF-16 unit above
/// 0x7F becomes 0xFF, which is neither a digit nor a sign nor a parenthesis.
std::string NarrowText(const FrameText &text);

/// Removes every leading and trailing byte (or, for UTF-16, code unit) of value 0x20 or less:
/// blanks, control characters and NUL. Inner ones stay.
FrameText TrimText(const FrameText &text);
/// As TrimText, on the right side only.
FrameText TrimTextRight(const FrameText &text);

/// Turns the data of a text frame (encoding byte first) into a trimmed text. With encoding byte
/// 1 the rest is UTF-16; with any other byte the whole data is trimmed as bytes, which removes
/// the encoding byte along with the leading blanks.
FrameText FrameDataText(std::string_view data);

/// The data of a text frame holding `text`: its encoding byte, then its bytes. Empty for an
/// empty text.
std::string TextFrameData(const FrameText &text);

/// The comment of a COMM frame's data: everything after the encoding byte and the three-letter
/// language, trimmed. A non-empty description stays in front of the text, separated by a NUL.
FrameText CommentDataText(std::string_view data);

/// The data of a COMM frame holding `comment`: encoding byte, language "eng", an empty
/// description, then the comment. Empty for an empty comment.
std::string CommentFrameData(const FrameText &comment);

/// The track number of a TRCK text: trimmed, cut at the first "/", then read whole as a signed
/// 32-bit number (leading blanks, a sign and hexadecimal with "$" or "0x" are accepted). A text
/// that is no number gives 0. The low 8 bits are kept, so 300 gives 44.
std::uint8_t ParseTrack(const FrameText &text);

/// The genre of a TCON text: trimmed, then everything from its start through its last ")" is
/// removed, so "(17)Rock" gives "Rock" and "(17)" gives nothing. Numbers are not translated.
FrameText ParseGenre(const FrameText &text);
