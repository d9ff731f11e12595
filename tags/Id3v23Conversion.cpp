#include "Id3v23Conversion.h"

#include "FrameText.h"
#include "SpanBytes.h"
#include "SynchData.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>

namespace {

// The encoding byte that leads the texts of a frame.
constexpr std::uint8_t Latin1 = 0;
constexpr std::uint8_t Utf16 = 1; // with byte-order mark
constexpr std::uint8_t Utf16BigEndian = 2; // without (ID3v2.4)
constexpr std::uint8_t Utf8 = 3; // ID3v2.4

// ID3v2.2 identifiers and their ID3v2.3 counterparts: the frames of the ID3v2.2 definition
// (CRM, the encrypted meta frame, has none) and the ones a popular player added later.
// clang-format off
constexpr std::array<std::pair<std::string_view, std::string_view>, 73> Version22Ids { {
    { "BUF", "RBUF" }, { "CNT", "PCNT" }, { "COM", "COMM" }, { "CRA", "AENC" }, { "ETC", "ETCO" },
    { "EQU", "EQUA" }, { "GEO", "GEOB" }, { "IPL", "IPLS" }, { "LNK", "LINK" }, { "MCI", "MCDI" },
    { "MLL", "MLLT" }, { "PIC", "APIC" }, { "POP", "POPM" }, { "REV", "RVRB" }, { "RVA", "RVAD" },
    { "SLT", "SYLT" }, { "STC", "SYTC" }, { "TAL", "TALB" }, { "TBP", "TBPM" }, { "TCM", "TCOM" },
    { "TCO", "TCON" }, { "TCR", "TCOP" }, { "TDA", "TDAT" }, { "TDY", "TDLY" }, { "TEN", "TENC" },
    { "TFT", "TFLT" }, { "TIM", "TIME" }, { "TKE", "TKEY" }, { "TLA", "TLAN" }, { "TLE", "TLEN" },
    { "TMT", "TMED" }, { "TOA", "TOPE" }, { "TOF", "TOFN" }, { "TOL", "TOLY" }, { "TOR", "TORY" },
    { "TOT", "TOAL" }, { "TP1", "TPE1" }, { "TP2", "TPE2" }, { "TP3", "TPE3" }, { "TP4", "TPE4" },
    { "TPA", "TPOS" }, { "TPB", "TPUB" }, { "TRC", "TSRC" }, { "TRD", "TRDA" }, { "TRK", "TRCK" },
    { "TSI", "TSIZ" }, { "TSS", "TSSE" }, { "TT1", "TIT1" }, { "TT2", "TIT2" }, { "TT3", "TIT3" },
    { "TXT", "TEXT" }, { "TXX", "TXXX" }, { "TYE", "TYER" }, { "UFI", "UFID" }, { "ULT", "USLT" },
    { "WAF", "WOAF" }, { "WAR", "WOAR" }, { "WAS", "WOAS" }, { "WCM", "WCOM" }, { "WCP", "WCOP" },
    { "WPB", "WPUB" }, { "WXX", "WXXX" },
    // Compilation flag, sort orders, movement and grouping.
    { "TCP", "TCMP" }, { "TST", "TSOT" }, { "TSA", "TSOA" }, { "TSP", "TSOP" }, { "TS2", "TSO2" },
    { "TSC", "TSOC" }, { "MVN", "MVNM" }, { "MVI", "MVIN" }, { "GP1", "GRP1" },
} };
// clang-format on

// Frames that exist only in ID3v2.4 and have no ID3v2.3 form. (TDRC, TDOR, TIPL and TMCL have
// one and are converted.)
constexpr std::array<std::string_view, 14> Version24Only { "ASPI", "EQU2", "RVA2", "SEEK", "SIGN", "TDEN",
    "TDRL", "TDTG", "TMOO", "TPRO", "TSOA", "TSOP", "TSOT", "TSST" };

// Frames that point into the audio by byte position; the audio they describe is gone.
constexpr std::array<std::string_view, 3> AudioPositions { "MLLT", "SEEK", "ASPI" };

// The fields of frames whose texts are in the encoding their first byte names, after that byte:
//   S  a text ended by a terminator (a zero byte; two in UTF-16)
//   J  texts to the end, separated by terminators: the values of a text frame, joined with "/"
//      where ID3v2.3, which has one value, is made of a later or earlier version
//   M  texts to the end, separated by terminators, kept apart
//   Y  to the end: texts each followed by a 4-byte time stamp
//   Z  ISO-8859-1 text ended by a zero byte, whatever the encoding
//   1-9  that many bytes as they are
//   *  binary data to the end, kept as it is
// Any other frame whose identifier starts with "T" is a text frame, "J".
struct Layout
{
    std::string_view id;
    std::string_view fields;
};
constexpr std::array<Layout, 15> Layouts { { { "TXXX", "SJ" }, { "COMM", "3SJ" }, { "USLT", "3SM" },
    { "SYLT", "311SY" }, { "APIC", "Z1S*" }, { "GEOB", "ZSS*" }, { "USER", "3M" }, { "OWNE", "Z8M" },
    { "COMR", "Z8Z1SS*" }, { "WXXX", "S*" }, { "IPLS", "M" }, { "TIPL", "M" }, { "TMCL", "M" },
    { "MVNM", "J" }, { "GRP1", "J" } } };

template<std::size_t N> bool Contains(const std::array<std::string_view, N> &list, std::string_view id)
{
    return std::find(list.begin(), list.end(), id) != list.end();
}

std::optional<std::string_view> LayoutOf(std::string_view id)
{
    for (const Layout &layout : Layouts) {
        if (layout.id == id)
            return layout.fields;
    }
    if (id == "MVIN" || (!id.empty() && id[0] == 'T'))
        return "J";
    return std::nullopt;
}

bool IsWide(std::uint8_t encoding)
{
    return encoding == Utf16 || encoding == Utf16BigEndian;
}

std::size_t TerminatorSize(std::uint8_t encoding)
{
    return IsWide(encoding) ? 2 : 1;
}

// Where the text starting at `from` ends: at its terminator, or at the end of the bytes.
std::size_t TextEnd(std::span<const std::uint8_t> bytes, std::size_t from, std::uint8_t encoding)
{
    if (!IsWide(encoding)) {
        const auto zero = std::find(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.end(), 0);
        return static_cast<std::size_t>(zero - bytes.begin());
    }
    for (std::size_t i = from; i + 1 < bytes.size(); i += 2) {
        if (bytes[i] == 0 && bytes[i + 1] == 0)
            return i;
    }
    return bytes.size();
}

std::string_view AsChars(std::span<const std::uint8_t> bytes)
{
    return { reinterpret_cast<const char *>(bytes.data()), bytes.size() };
}

void Append(std::vector<std::uint8_t> &out, std::string_view bytes)
{
    out.insert(out.end(), bytes.begin(), bytes.end());
}

void Append(std::vector<std::uint8_t> &out, std::span<const std::uint8_t> bytes)
{
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// One text of a frame as code units; ISO-8859-1 bytes become the units of the same value.
std::u16string Units(std::span<const std::uint8_t> text, std::uint8_t encoding)
{
    switch (encoding) {
    case Utf16:
        return DecodeUtf16(AsChars(text)).units;
    case Utf16BigEndian:
        return DecodeUtf16BigEndian(AsChars(text));
    case Utf8:
        return DecodeUtf8(AsChars(text));
    default:
        return std::u16string(text.begin(), text.end());
    }
}

// Code units as one UTF-16 text with a byte-order mark, little-endian as most writers store it.
// An empty text still gets its mark, which some readers require.
std::string Utf16Text(const std::u16string &units)
{
    if (units.empty())
        return std::string("\xFF\xFE", 2);
    return EncodeUtf16({ units, false });
}

// A text of the source frame in the encoding of the converted frame: bytes as they are, or
// UTF-8 and UTF-16BE as UTF-16 with byte-order mark.
std::string ConvertedText(std::span<const std::uint8_t> text, std::uint8_t encoding)
{
    if (encoding == Utf16BigEndian || encoding == Utf8)
        return Utf16Text(Units(text, encoding));
    return std::string(AsChars(text));
}

// The texts of a run separated by terminators; `terminated` tells whether a terminator ends it.
struct Texts
{
    std::vector<std::span<const std::uint8_t>> values;
    bool terminated = false;
};

Texts SplitTexts(std::span<const std::uint8_t> run, std::uint8_t encoding)
{
    Texts texts;
    std::size_t at = 0;
    while (at < run.size()) {
        const std::size_t end = TextEnd(run, at, encoding);
        texts.values.push_back(run.subspan(at, end - at));
        if (end == run.size())
            return texts;
        at = end + TerminatorSize(encoding);
        texts.terminated = at >= run.size();
    }
    return texts;
}

// A genre value that stands for an entry of the ID3v1 genre list (0-255), or remix or cover.
bool IsGenreNumber(const std::u16string &value)
{
    if (value == u"RX" || value == u"CR")
        return true;
    if (value.empty() || value.size() > 3
        || !std::all_of(value.begin(), value.end(), [](char16_t c) { return c >= '0' && c <= '9'; }))
        return false;
    int number = 0;
    for (const char16_t c : value)
        number = number * 10 + (c - '0');
    return number < 256;
}

// Values of an ID3v2.4 genre as one ID3v2.3 text: numbers (and RX, CR for remix and cover)
// become references "(n)" in front, the names follow, joined with "/".
std::u16string JoinGenres(const std::vector<std::u16string> &values)
{
    std::u16string references;
    std::u16string names;
    for (const std::u16string &value : values) {
        if (IsGenreNumber(value)) {
            references += u'(' + value + u')';
        } else {
            if (!names.empty())
                names += u'/';
            names += value;
        }
    }
    return references + names;
}

// The values of a text frame joined with "/" into one text of the converted frame's encoding.
std::string JoinedText(const Texts &texts, std::uint8_t encoding, bool genre)
{
    std::vector<std::span<const std::uint8_t>> values = texts.values;
    // A terminator after the last value ends it; it does not start an empty one.
    while (!values.empty() && values.back().empty())
        values.pop_back();
    if (values.empty())
        return {};
    if (encoding == Latin1 && !genre) {
        // Joined as bytes, so that any 8-bit code page passes unchanged.
        std::string joined;
        for (std::size_t i = 0; i < values.size(); ++i)
            joined += (i ? "/" : "") + std::string(AsChars(values[i]));
        return joined;
    }
    std::vector<std::u16string> units;
    for (const auto &value : values)
        units.push_back(Units(value, encoding));
    std::u16string joined;
    if (genre) {
        joined = JoinGenres(units);
    } else {
        for (std::size_t i = 0; i < units.size(); ++i)
            joined += (i ? u"/" : u"") + units[i];
    }
    if (joined.empty())
        return {};
    if (encoding == Latin1) {
        // Units of Latin-1 bytes, and the parentheses and slashes put between them.
        std::string bytes;
        for (const char16_t unit : joined)
            bytes.push_back(static_cast<char>(unit & 0xFF));
        return bytes;
    }
    if (encoding == Utf16) {
        // Keeps the byte order of the first value.
        Utf16Units stored = DecodeUtf16(AsChars(values.front()));
        stored.units = joined;
        return EncodeUtf16(stored);
    }
    return Utf16Text(joined);
}

// Texts kept apart, each converted, the terminators as they were.
void AppendTexts(std::vector<std::uint8_t> &out, const Texts &texts, std::uint8_t encoding)
{
    const std::string terminator(TerminatorSize(encoding == Latin1 ? Latin1 : Utf16), '\0');
    for (std::size_t i = 0; i < texts.values.size(); ++i) {
        Append(out, ConvertedText(texts.values[i], encoding));
        if (i + 1 < texts.values.size() || texts.terminated)
            Append(out, terminator);
    }
}

enum class Parse {
    Done, // the fields are converted
    NeedMore, // the content was given in part, and the fields reach past that part
    Empty, // a text frame whose text is empty
};

// Converts the fields of a frame from `at` on into `frame`: texts in UTF-8 or UTF-16BE become
// UTF-16 with byte-order mark, and with `join` the values of a "J" field become one.
Parse ConvertFields(std::string_view fields, const FrameContent &content, std::size_t at,
    std::uint8_t encoding, bool join, bool genre, Id3v23Frame &frame)
{
    const std::span<const std::uint8_t> bytes = content.bytes;
    const bool partial = static_cast<std::int64_t>(bytes.size()) < content.size;
    const std::uint8_t convertedEncoding = encoding == Latin1 ? Latin1 : Utf16;
    for (const char field : fields) {
        if (at >= bytes.size() && !partial)
            break; // the frame ends before its layout does: what is there is kept
        switch (field) {
        case 'S':
        case 'Z': {
            const std::uint8_t fieldEncoding = field == 'Z' ? Latin1 : encoding;
            const std::size_t end = TextEnd(bytes, at, fieldEncoding);
            if (end == bytes.size() && partial)
                return Parse::NeedMore;
            const auto text = bytes.subspan(at, end - at);
            Append(frame.head, field == 'Z' ? std::string(AsChars(text)) : ConvertedText(text, encoding));
            if (end < bytes.size())
                frame.head.insert(frame.head.end(), field == 'Z' ? 1 : TerminatorSize(convertedEncoding), 0);
            at = std::min(bytes.size(), end + TerminatorSize(fieldEncoding));
            break;
        }
        case 'J':
        case 'M':
        case 'Y': {
            if (partial)
                return Parse::NeedMore;
            const auto run = bytes.subspan(at);
            if (field == 'Y') {
                // Each text is followed by its time stamp; a stamp may hold zero bytes, so the
                // texts are found one by one.
                while (at < bytes.size()) {
                    const std::size_t end = TextEnd(bytes, at, encoding);
                    Append(frame.head, ConvertedText(bytes.subspan(at, end - at), encoding));
                    frame.head.insert(frame.head.end(), TerminatorSize(convertedEncoding), 0);
                    at = std::min(bytes.size(), end + TerminatorSize(encoding));
                    const std::size_t stamp = std::min<std::size_t>(4, bytes.size() - at);
                    Append(frame.head, bytes.subspan(at, stamp));
                    at += stamp;
                }
            } else if (field == 'J' && join) {
                const std::string joined = JoinedText(SplitTexts(run, encoding), encoding, genre);
                // A text frame without text is no frame; a comment may still have a description.
                if (joined.empty() && fields == "J")
                    return Parse::Empty;
                Append(frame.head, joined);
            } else {
                AppendTexts(frame.head, SplitTexts(run, encoding), encoding);
            }
            at = bytes.size();
            break;
        }
        case '*':
            frame.tail = bytes.subspan(at);
            frame.tailSize = content.size - static_cast<std::int64_t>(at);
            return Parse::Done;
        default: {
            const auto count = static_cast<std::size_t>(field - '0');
            if (at + count > bytes.size() && partial)
                return Parse::NeedMore;
            const std::size_t taken = std::min(count, bytes.size() - at);
            Append(frame.head, bytes.subspan(at, taken));
            at += taken;
            break;
        }
        }
    }
    return Parse::Done;
}

std::array<char, 4> IdChars(std::string_view id)
{
    std::array<char, 4> chars { ' ', ' ', ' ', ' ' };
    std::copy_n(id.begin(), std::min<std::size_t>(id.size(), 4), chars.begin());
    return chars;
}

// ID3v2.4 frame flags as ID3v2.3 ones: the three status flags move one bit up; grouping keeps
// its byte in front of the data. Compression, encryption, unsynchronisation and the data length
// are gone by now.
std::uint16_t Version23Flags(std::uint8_t version, std::uint16_t flags, bool grouped)
{
    if (version != 4)
        return grouped ? 0x0020 : 0;
    const auto status = static_cast<std::uint16_t>((flags & 0x7000) << 1);
    return static_cast<std::uint16_t>(status | (grouped ? 0x0020 : 0));
}

// The first value of an ID3v2.4 time stamp frame as ASCII: other characters become "?".
std::string FirstValue(const FrameContent &content)
{
    const std::span<const std::uint8_t> bytes = content.bytes;
    if (bytes.empty())
        return {};
    const std::uint8_t encoding = bytes[0];
    const auto rest = bytes.subspan(1);
    const Texts texts = SplitTexts(rest, encoding);
    if (texts.values.empty())
        return {};
    std::string text;
    for (const char16_t unit : Units(texts.values.front(), encoding))
        text.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
    return text;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A time stamp "yyyy-MM-ddTHH:mm:ss", or any leading part of it, in its fields. The year is its
// first four digits; any other field that is not a number of one or two digits in its range is
// empty.
struct TimeStamp
{
    std::string year, month, day, hour, minute;
};

TimeStamp ParseTimeStamp(std::string text)
{
    const auto blank = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
    while (!text.empty() && blank(text.front()))
        text.erase(text.begin());
    TimeStamp stamp;
    // The year is the first four digits.
    std::size_t digits = 0;
    while (digits < text.size() && digits < 4 && IsDigit(text[digits]))
        ++digits;
    stamp.year = text.substr(0, digits);
    std::vector<std::string> fields(1);
    for (const char c : text) {
        if (c == '-' || c == 'T' || c == ':' || c == '/' || c == '.' || blank(c)) {
            if (!fields.back().empty() || !blank(c))
                fields.emplace_back();
        } else {
            fields.back().push_back(c);
        }
    }
    // A field of one or two digits within `first`..`last`, as two digits.
    const auto twoDigits = [&](std::size_t i, int first, int last) -> std::string {
        if (i >= fields.size() || fields[i].empty() || fields[i].size() > 2
            || !std::all_of(fields[i].begin(), fields[i].end(), IsDigit))
            return {};
        const int value = std::stoi(fields[i]);
        if (value < first || value > last)
            return {};
        return fields[i].size() == 1 ? "0" + fields[i] : fields[i];
    };
    stamp.month = twoDigits(1, 1, 12);
    stamp.day = twoDigits(2, 1, 31);
    stamp.hour = twoDigits(3, 0, 23);
    stamp.minute = twoDigits(4, 0, 59);
    return stamp;
}

Id3v23Frame Latin1TextFrame(std::string_view id, const std::string &text)
{
    Id3v23Frame frame;
    frame.id = IdChars(id);
    frame.head.push_back(Latin1);
    Append(frame.head, text);
    return frame;
}

void AppendFrame(std::vector<std::uint8_t> &out, const Id3v23Frame &frame)
{
    out.insert(out.end(), frame.id.begin(), frame.id.end());
    const auto size = EncodeBigEndian(static_cast<std::uint32_t>(frame.DataSize()));
    out.insert(out.end(), size.begin(), size.end());
    out.push_back(static_cast<std::uint8_t>(frame.flags >> 8));
    out.push_back(static_cast<std::uint8_t>(frame.flags & 0xFF));
    Append(out, frame.head);
    Append(out, frame.tail);
}

// A synchsafe tag size has 28 bits.
constexpr std::int64_t TagBodyLimit = std::int64_t { 1 } << 28;

} // namespace

std::vector<std::uint8_t> Id3v23Frame::Data() const
{
    std::vector<std::uint8_t> data = head;
    Append(data, tail);
    return data;
}

std::string Id3v23Conversion::Id3v23Id(std::uint8_t version, std::string_view id)
{
    if (version == 2) {
        for (const auto &[old, current] : Version22Ids) {
            if (old == id)
                return std::string(current);
        }
        return {};
    }
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t *>(id.data()), id.size());
    return id.size() == 4 && IsFrameId(bytes) ? std::string(id) : std::string {};
}

Id3v23Conversion::Id3v23Conversion(
    std::uint8_t version, std::span<const FrameRef> frames, bool unsynchronised)
    : m_version(version)
    , m_unsynchronised(unsynchronised)
{
    for (const FrameRef &frame : frames) {
        const std::string id = Id3v23Id(version, frame.id);
        m_hasYear = m_hasYear || id == "TYER";
        m_hasDate = m_hasDate || id == "TDAT";
        m_hasTime = m_hasTime || id == "TIME";
        m_hasOriginalYear = m_hasOriginalYear || id == "TORY";
        m_hasPeople = m_hasPeople || id == "IPLS";
    }
}

bool Id3v23Conversion::NeedsContent(const FrameRef &frame) const
{
    const std::string id = Id3v23Id(m_version, frame.id);
    if (id.empty() || Contains(AudioPositions, id))
        return false;
    if (m_version == 2)
        return id == "APIC" || id == "LINK" || LayoutOf(id).has_value();
    if (m_version == 3)
        return (frame.flags & 0x00C0) == 0 && LayoutOf(id).has_value();
    if ((frame.flags & 0x000C) != 0 || Contains(Version24Only, id))
        return false;
    return id == "CHAP" || id == "CTOC" || id == "TDRC" || id == "TDOR" || LayoutOf(id).has_value();
}

bool Id3v23Conversion::Convert(const SourceFrame &source, std::vector<Id3v23Frame> &out)
{
    const FrameContent &content = source.content;
    const std::string id = Id3v23Id(m_version, source.id);
    // Empty frames are no frames; a frame without an identifier of ID3v2.3 has no place there.
    if (id.empty() || content.size == 0 || Contains(AudioPositions, id))
        return true;
    if (m_version != 3 && (content.opaque || Contains(Version24Only, id)))
        return true;

    Id3v23Frame frame;
    frame.id = IdChars(id);
    if (m_version == 3) {
        frame.flags = source.flags;
    } else {
        frame.flags = Version23Flags(m_version, source.flags, content.group.has_value());
    }
    if (content.group)
        frame.head.push_back(*content.group);
    const std::span<const std::uint8_t> bytes = content.bytes;
    const bool partial = static_cast<std::int64_t>(bytes.size()) < content.size;
    const auto keep = [&] {
        frame.tail = bytes;
        frame.tailSize = content.size;
        out.push_back(std::move(frame));
        return true;
    };
    if (content.opaque)
        return keep();

    if (m_version == 4 && (id == "TDRC" || id == "TDOR")) {
        if (partial)
            return false;
        const TimeStamp stamp = ParseTimeStamp(FirstValue(content));
        if (id == "TDOR") {
            if (!m_hasOriginalYear && !stamp.year.empty())
                out.push_back(Latin1TextFrame("TORY", stamp.year));
            return true;
        }
        if (!m_hasYear && !stamp.year.empty())
            out.push_back(Latin1TextFrame("TYER", stamp.year));
        if (!m_hasDate && !stamp.month.empty() && !stamp.day.empty())
            out.push_back(Latin1TextFrame("TDAT", stamp.day + stamp.month));
        if (!m_hasTime && !stamp.hour.empty() && !stamp.minute.empty())
            out.push_back(Latin1TextFrame("TIME", stamp.hour + stamp.minute));
        return true;
    }
    if (m_version == 4 && (id == "TIPL" || id == "TMCL")) {
        if (partial)
            return false;
        if (m_hasPeople || bytes.empty())
            return true;
        const std::uint8_t encoding = bytes[0];
        Texts texts = SplitTexts(bytes.subspan(1), encoding);
        if (encoding != Latin1 && !m_peopleUnicode) {
            m_peopleUnicode = true;
            for (const std::string &value : m_peopleBytes)
                m_peopleUnits.emplace_back(value.begin(), value.end());
        }
        for (const auto &value : texts.values) {
            if (m_peopleUnicode)
                m_peopleUnits.push_back(Units(value, encoding));
            else
                m_peopleBytes.emplace_back(AsChars(value));
        }
        return true;
    }
    if (m_version == 4 && (id == "CHAP" || id == "CTOC")) {
        // Chapters hold frames, not chapters: one inside another means nothing, and would let a
        // damaged tag nest them without end.
        if (m_inChapter)
            return true;
        if (partial)
            return false;
        // The element identifier, then times and offsets (CHAP) or flags and the identifiers of
        // the child elements (CTOC), then frames of their own, converted the same way.
        std::size_t at = std::min(TextEnd(bytes, 0, Latin1) + 1, bytes.size());
        if (id == "CHAP") {
            at = std::min(at + 16, bytes.size());
        } else if (at + 2 <= bytes.size()) {
            const std::uint8_t children = bytes[at + 1];
            at += 2;
            for (std::uint8_t i = 0; i < children && at < bytes.size(); ++i)
                at = std::min(TextEnd(bytes, at, Latin1) + 1, bytes.size());
        } else {
            at = bytes.size();
        }
        Append(frame.head, bytes.first(at));
        SpanBytes subFrames(bytes.subspan(at));
        const std::vector<FrameRef> refs = WalkFrames(4, subFrames, 0, true);
        Id3v23Conversion conversion(4, refs, m_unsynchronised);
        conversion.m_inChapter = true;
        std::vector<SourceFrame> sources;
        sources.reserve(refs.size());
        std::vector<Id3v23Frame> converted;
        for (const FrameRef &ref : refs) {
            sources.push_back({ ref.id, ref.flags,
                ReadFrameContent(
                    4, m_unsynchronised, ref, subFrames, std::numeric_limits<std::size_t>::max()) });
            conversion.Convert(sources.back(), converted);
        }
        conversion.Finish(converted);
        for (const Id3v23Frame &sub : converted)
            AppendFrame(frame.head, sub);
        out.push_back(std::move(frame));
        return true;
    }
    if (m_version == 2 && id == "LINK") {
        // The identifier of the linked frame grows to four characters with the rest.
        if (bytes.size() < 3)
            return !partial;
        const std::string_view linked = AsChars(bytes.first(3));
        const std::string current = Id3v23Id(2, linked);
        Append(frame.head, current.empty() ? std::string(linked) + " " : current);
        frame.tail = bytes.subspan(3);
        frame.tailSize = content.size - 3;
        out.push_back(std::move(frame));
        return true;
    }

    const bool picture22 = m_version == 2 && id == "APIC";
    const std::optional<std::string_view> layout = picture22 ? "1S*" : LayoutOf(id);
    if (!layout)
        return keep();
    if (bytes.empty())
        return false;
    const std::uint8_t encoding = bytes[0];
    // An encoding this program does not know: the texts cannot be found, so nothing is changed.
    if (encoding > Utf8)
        return keep();
    const bool reencode = encoding == Utf16BigEndian || encoding == Utf8;
    const bool join = m_version != 3 && layout->find('J') != std::string_view::npos;
    if (!reencode && !join && !picture22)
        return keep();

    frame.head.push_back(encoding == Latin1 ? Latin1 : Utf16);
    std::size_t at = 1;
    if (picture22) {
        // ID3v2.2 names the image format in three characters where ID3v2.3 has a MIME type.
        if (bytes.size() < 4)
            return !partial;
        const std::string_view format = AsChars(bytes.subspan(1, 3));
        const std::string_view mime = format == "PNG" ? "image/png"
            : format == "JPG"                         ? "image/jpeg"
                                                      : format.substr(0, format.find('\0'));
        Append(frame.head, mime);
        frame.head.push_back(0);
        at = 4;
    }
    const bool genre = m_version == 4 && id == "TCON";
    switch (ConvertFields(*layout, content, at, encoding, join, genre, frame)) {
    case Parse::NeedMore:
        return false;
    case Parse::Empty:
        return true;
    case Parse::Done:
        break;
    }
    out.push_back(std::move(frame));
    return true;
}

void Id3v23Conversion::Finish(std::vector<Id3v23Frame> &out)
{
    if (m_peopleBytes.empty() && m_peopleUnits.empty())
        return;
    // Involvement and person alternate, each ended by a terminator.
    Id3v23Frame frame;
    frame.id = IdChars("IPLS");
    frame.head.push_back(m_peopleUnicode ? Utf16 : Latin1);
    if (m_peopleUnicode) {
        for (const std::u16string &value : m_peopleUnits) {
            Append(frame.head, Utf16Text(value));
            frame.head.insert(frame.head.end(), 2, 0);
        }
    } else {
        for (const std::string &value : m_peopleBytes) {
            Append(frame.head, value);
            frame.head.push_back(0);
        }
    }
    m_peopleBytes.clear();
    m_peopleUnits.clear();
    out.push_back(std::move(frame));
}

std::int64_t Id3v23TagSize(std::span<const Id3v23Frame> frames)
{
    std::int64_t size = static_cast<std::int64_t>(TagInfo::HeaderSize);
    for (const Id3v23Frame &frame : frames)
        size += 10 + frame.DataSize();
    return size;
}

std::vector<std::uint8_t> Id3v23TagBytes(std::span<const Id3v23Frame> frames)
{
    const std::int64_t size = Id3v23TagSize(frames);
    const std::int64_t body = size - static_cast<std::int64_t>(TagInfo::HeaderSize);
    if (body >= TagBodyLimit)
        return {};
    for (const Id3v23Frame &frame : frames) {
        if (static_cast<std::int64_t>(frame.tail.size()) != frame.tailSize)
            return {};
    }
    std::vector<std::uint8_t> tag { 'I', 'D', '3', 3, 0, 0 };
    const auto sizeBytes = EncodeSynchsafe(static_cast<std::uint32_t>(body));
    tag.insert(tag.end(), sizeBytes.begin(), sizeBytes.end());
    tag.reserve(static_cast<std::size_t>(size));
    for (const Id3v23Frame &frame : frames)
        AppendFrame(tag, frame);
    return tag;
}
