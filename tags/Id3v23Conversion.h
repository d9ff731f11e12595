#pragma once

#include "Id3v2Source.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

/// A frame of a source tag as the conversion takes it.
struct SourceFrame
{
    /// As stored: 3 characters in ID3v2.2, 4 in later versions.
    std::string id;
    /// The two flag bytes as stored.
    std::uint16_t flags = 0;
    /// Its content: all of it, or only its first bytes (see Id3v23Conversion::convert).
    FrameContent content;
};

/// A frame of an ID3v2.3 tag to be written: the frame header's identifier and flags, then the
/// data, which is `head` followed by `tail`.
struct Id3v23Frame
{
    std::array<char, 4> id {};
    std::uint16_t flags = 0;
    /// The leading data the conversion made (a group identity byte first, when the frame has one).
    std::vector<std::uint8_t> head;
    /// The rest of the data, unchanged from the source frame's content, as far as it was given
    /// (it points into that content).
    std::span<const std::uint8_t> tail;
    /// The full size of that rest.
    std::int64_t tailSize = 0;

    std::string_view Id() const { return { id.data(), id.size() }; }
    std::int64_t DataSize() const { return static_cast<std::int64_t>(head.size()) + tailSize; }
    /// The whole data; only when the tail was given whole.
    std::vector<std::uint8_t> Data() const;
};

/// Turns the frames of an ID3v2.2, 2.3 or 2.4 tag into frames of an ID3v2.3 tag.
///
/// - ID3v2.2 identifiers become their ID3v2.3 ones; a picture's image format becomes a MIME type
///   ("PNG" image/png, "JPG" image/jpeg, any other stays as it was). CRM, which has no ID3v2.3
///   form, and identifiers that are no ID3v2.2 frame are dropped.
/// - ID3v2.4: TDRC becomes TYER (its first four digits), TDAT (day and month) and TIME (hours
///   and minutes), each only when the tag has no frame of that identifier already; TDOR becomes
///   TORY; TIPL and TMCL become one IPLS (unless the tag has one); numbers in TCON become
///   references "(n)" in front of the genre texts; frames that exist only in ID3v2.4 are dropped
///   (ASPI EQU2 RVA2 SEEK SIGN TDEN TDRL TDTG TMOO TPRO TSOA TSOP TSOT TSST), as are compressed
///   and encrypted frames, whose content cannot be converted. The frames inside chapters (CHAP,
///   CTOC) are converted alike; a chapter inside a chapter is dropped. Frame flags become their ID3v2.3
///   counterparts; unsynchronisation and data length indicators are undone.
/// - ID3v2.2 and 2.4: the values of a text frame (separated by NULs) are joined with "/", as
///   ID3v2.3 allows one value; a text frame left without text is dropped.
/// - Every version: texts in UTF-8 or in UTF-16 without byte-order mark (encodings 3 and 2)
///   become UTF-16 with byte-order mark (encoding 1), as ID3v2.3 knows only that and
///   ISO-8859-1; ISO-8859-1 and UTF-16 texts keep their bytes. MLLT, SEEK and ASPI, which point
///   into the audio by byte position, are dropped: the audio they describe is gone. So are empty
///   frames and identifiers that are not capital letters and digits.
/// - ID3v2.3 frames otherwise stay as they are, byte for byte, flags included.
/// - Pictures and other binary data are never copied by the conversion: the result points into
///   the source frame.
class Id3v23Conversion
{
public:
    /// For a tag of `version` whose frames are `frames` (what the conversion of TDRC and TIPL
    /// does depends on the other frames of the tag). `unsynchronised`: the header of an
    /// ID3v2.4 tag says every frame is, chapter frames' sub-frames included.
    Id3v23Conversion(std::uint8_t version, std::span<const FrameRef> frames, bool unsynchronised = false);

    /// Whether converting the frame needs any of its content; one that does not can be given
    /// with none.
    bool NeedsContent(const FrameRef &frame) const;

    /// Appends what the frame becomes: nothing, one frame, or several (TDRC). When the content
    /// was given only in part and the conversion needs more of it, appends nothing and returns
    /// false; pictures and the like need only the bytes in front of their binary data.
    bool Convert(const SourceFrame &frame, std::vector<Id3v23Frame> &out);

    /// Appends the frames made of several source frames (the IPLS of TIPL and TMCL); once, after
    /// the last Convert.
    void Finish(std::vector<Id3v23Frame> &out);

    /// The ID3v2.3 identifier of a stored identifier of `version`, empty when it has none.
    static std::string Id3v23Id(std::uint8_t version, std::string_view id);

private:
    std::uint8_t m_version;
    bool m_unsynchronised;
    // Converting the frames of a chapter (CHAP or CTOC).
    bool m_inChapter = false;
    bool m_hasYear = false;
    bool m_hasDate = false;
    bool m_hasTime = false;
    bool m_hasOriginalYear = false;
    bool m_hasPeople = false;
    // Values of TIPL and TMCL for the IPLS they become: Latin-1 bytes, or UTF-16 code units
    // once any of them was not Latin-1.
    std::vector<std::string> m_peopleBytes;
    std::vector<std::u16string> m_peopleUnits;
    bool m_peopleUnicode = false;
};

/// The size of the ID3v2.3 tag of `frames`: header and frames, no padding.
std::int64_t Id3v23TagSize(std::span<const Id3v23Frame> frames);

/// The ID3v2.3.0 tag of `frames`: the header (no flags, no extended header), then the frames in
/// their order, no padding. Empty when the frames do not fit in the 256 MiB a tag can declare,
/// or a tail was not given whole.
std::vector<std::uint8_t> Id3v23TagBytes(std::span<const Id3v23Frame> frames);
