#include "TagTransfer.h"

#include "FileIo.h"
#include "Id3v2File.h"
#include "Id3v2Source.h"
#include "Mp3V1Tag.h"
#include "SynchData.h"
#include "TID3v2.h"
#include "TagFile.h"
#include "WholeTag.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <vector>

namespace {

// The most room an in-place tag may leave as padding. A little is what tag editors leave for later
// edits; more would keep bytes the result has no use for (the room of a picture the seven texts
// leave out, as zeros), and copying the audio once costs less than carrying them.
constexpr std::int64_t MostPadding = 4096;

// The largest size an ID3v2 header can declare: four 7-bit groups.
constexpr std::int64_t MostDeclared = (std::int64_t { 1 } << 28) - 1;

// The tags a result of a source gets.
struct ResultTags
{
    // False when the source's tag cannot be written: its frames are too large for an ID3v2 tag.
    bool writable = true;
    // In place of the result's leading ID3v2 tags.
    std::optional<std::vector<std::uint8_t>> id3v2;
    // After the result's end.
    std::optional<Mp3V1Tag::Record> id3v1;
};

// Where the source's ID3v2 tag ends, as far as the file holds it.
std::int64_t TagEnd(const Id3v2Source &tag)
{
    return tag.exists() ? std::min(tag.header().DeclaredEnd(), tag.header().FileSize) : 0;
}

ResultTags TagsFor(int source, bool keepWholeTag)
{
    ResultTags tags;
    if (keepWholeTag) {
        Id3v2Source tag(source);
        if (tag.exists()) {
            tags.id3v2 = WholeTagBytes(tag);
            tags.writable = !tags.id3v2->empty();
            tags.id3v1 = Mp3V1Tag::TrailingRecord(source, TagEnd(tag));
            return tags;
        }
    }
    TagTexts texts;
    const TagKind kind = ReadTags(source, texts);
    if (kind == Id3v2Tag) {
        TID3v2 id3v2;
        id3v2.Texts = texts;
        tags.id3v2 = id3v2.TagBytes();
        tags.writable = !tags.id3v2->empty();
    } else if (kind == Id3v1Tag) {
        Mp3V1Tag id3v1;
        id3v1.Texts = texts;
        tags.id3v1 = id3v1.RecordBytes();
    }
    return tags;
}

std::span<const std::uint8_t> Bytes(const std::optional<Mp3V1Tag::Record> &record)
{
    return record ? std::span<const std::uint8_t>(*record) : std::span<const std::uint8_t> {};
}

// `tag` (an ID3v2.3 tag without padding, as built here) grown to fill `room` bytes: zero padding
// after its frames, its header declaring the whole room. Empty when it does not fit or would
// leave too much padding.
std::vector<std::uint8_t> InPlaceTag(const std::vector<std::uint8_t> &tag, std::int64_t room)
{
    const auto size = static_cast<std::int64_t>(tag.size());
    const auto header = static_cast<std::int64_t>(TagInfo::HeaderSize);
    if (size < header || size > room || room - size > MostPadding || room - header > MostDeclared)
        return {};
    std::vector<std::uint8_t> block(tag);
    block.resize(static_cast<std::size_t>(room), 0);
    const std::array<std::uint8_t, 4> declared = EncodeSynchsafe(static_cast<std::uint32_t>(room - header));
    std::copy(declared.begin(), declared.end(), block.begin() + 6);
    return block;
}

TagTransferResult Failed()
{
    return { .ok = false, .error = errno, .rewritten = false };
}

} // namespace

TagKind ReadTags(int descriptor, TagTexts &texts)
{
    texts = {};
    Id3v2Source source(descriptor);
    TID3v2 id3v2;
    id3v2.ReadFromSource(source);
    if (id3v2.Exists) {
        // The ID3v1 record is not consulted, even when the ID3v2 tag is of a version left unread.
        texts = id3v2.Texts;
        return Id3v2Tag;
    }
    const std::optional<Mp3V1Tag::Record> record = Mp3V1Tag::TrailingRecord(descriptor, 0);
    Mp3V1Tag id3v1;
    if (record && id3v1.ParseRecord(*record)) {
        texts = id3v1.Texts;
        return Id3v1Tag;
    }
    return NoTag;
}

TagKind ReadTags(const std::filesystem::path &path, TagTexts &texts)
{
    const TagFile file(path, TagFile::Mode::Read);
    return ReadTags(file.descriptor(), texts);
}

bool WriteTags(const std::filesystem::path &path, TagKind kind, const TagTexts &texts)
{
    if (kind == Id3v1Tag) {
        Mp3V1Tag id3v1;
        id3v1.FileName = path;
        id3v1.Texts = texts;
        return id3v1.WriteTag();
    }
    if (kind == Id3v2Tag) {
        TID3v2 id3v2;
        id3v2.Texts = texts;
        return id3v2.SaveToFile(path);
    }
    return true;
}

TagTransferResult TransferTags(int source, int result, bool keepWholeTag, const NewResultFile &newFile)
{
    const ResultTags tags = TagsFor(source, keepWholeTag);
    if (!tags.writable)
        return {};
    const std::span<const std::uint8_t> record = Bytes(tags.id3v1);
    if (!tags.id3v2) {
        if (!record.empty() && !AppendWhole(result, record))
            return Failed();
        return { .ok = true };
    }
    const std::int64_t audioStart = AudioStart(result);
    if (audioStart < 0)
        return Failed();
    const std::vector<std::uint8_t> inPlace = InPlaceTag(*tags.id3v2, audioStart);
    if (!inPlace.empty()) {
        // The record first: it makes the file grow, which a full disk refuses, and a failed append
        // is cut off again, leaving the result as the encoder wrote it. The tag then only
        // overwrites room the file already has.
        if (!record.empty() && !AppendWhole(result, record))
            return Failed();
        if (!WriteAt(result, 0, inPlace.data(), inPlace.size()))
            return Failed();
        return { .ok = true };
    }
    const int target = newFile();
    if (target < 0 || !WriteWithNewTag(result, audioStart, *tags.id3v2, record, target))
        return Failed();
    return { .ok = true, .error = 0, .rewritten = true };
}

bool TransferTags(const std::filesystem::path &source, const std::filesystem::path &result, bool keepWholeTag)
{
    // The result is never written in place here: the rewrite through a new file keeps it whole
    // on any failure, and locks it against other writers.
    const TagFile file(source, TagFile::Mode::Read);
    const ResultTags tags = TagsFor(file.descriptor(), keepWholeTag);
    if (!tags.writable)
        return false;
    if (tags.id3v2)
        return ReplaceTagInFile(result, *tags.id3v2, Bytes(tags.id3v1));
    if (tags.id3v1)
        return Mp3V1Tag::AppendRecord(result, *tags.id3v1);
    return true;
}

std::int64_t ResultTagBytes(int source, bool keepWholeTag)
{
    Id3v2Source tag(source);
    if (tag.exists()) {
        if (keepWholeTag)
            return WholeTagSize(tag)
                + static_cast<std::int64_t>(Bytes(Mp3V1Tag::TrailingRecord(source, TagEnd(tag))).size());
        TID3v2 id3v2;
        id3v2.ReadFromSource(tag);
        return static_cast<std::int64_t>(id3v2.TagBytes().size());
    }
    return static_cast<std::int64_t>(Bytes(Mp3V1Tag::TrailingRecord(source, 0)).size());
}

std::int64_t ResultTagBytes(const std::filesystem::path &source, bool keepWholeTag)
{
    const TagFile file(source, TagFile::Mode::Read);
    return ResultTagBytes(file.descriptor(), keepWholeTag);
}
