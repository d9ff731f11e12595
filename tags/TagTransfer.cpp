#include "TagTransfer.h"

#include "Id3v2File.h"
#include "Id3v2Source.h"
#include "Mp3V1Tag.h"
#include "TID3v2.h"
#include "TagFile.h"
#include "WholeTag.h"

#include <algorithm>
#include <vector>

namespace {

// Where the source's ID3v2 tag ends, as far as the file holds it.
std::int64_t TagEnd(const Id3v2Source &tag)
{
    return tag.exists() ? std::min(tag.header().DeclaredEnd(), tag.header().FileSize) : 0;
}

} // namespace

TagKind ReadTags(const std::filesystem::path &path, TagTexts &texts)
{
    texts = {};
    TID3v2 id3v2;
    id3v2.ReadFromFile(path);
    if (id3v2.Exists) {
        // The ID3v1 record is not consulted, even when the ID3v2 tag is of a version left unread.
        texts = id3v2.Texts;
        return Id3v2Tag;
    }
    Mp3V1Tag id3v1;
    id3v1.FileName = path;
    if (id3v1.ReadTag()) {
        texts = id3v1.Texts;
        return Id3v1Tag;
    }
    return NoTag;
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

bool TransferTags(const std::filesystem::path &source, const std::filesystem::path &result, bool keepWholeTag)
{
    if (keepWholeTag) {
        const TagFile file(source, TagFile::Mode::Read);
        if (file.isOpen()) {
            Id3v2Source tag(file);
            if (tag.exists()) {
                const std::vector<std::uint8_t> id3v2 = WholeTagBytes(tag);
                if (id3v2.empty())
                    return false;
                const std::vector<std::uint8_t> id3v1 = TrailingRecord(file, TagEnd(tag));
                return ReplaceTagInFile(result, id3v2, id3v1);
            }
        }
    }
    TagTexts texts;
    const TagKind kind = ReadTags(source, texts);
    return WriteTags(result, kind, texts);
}

std::int64_t ResultTagBytes(const std::filesystem::path &source, bool keepWholeTag)
{
    const TagFile file(source, TagFile::Mode::Read);
    if (!file.isOpen())
        return 0;
    Id3v2Source tag(file);
    if (tag.exists()) {
        if (keepWholeTag) {
            return WholeTagSize(tag) + static_cast<std::int64_t>(TrailingRecord(file, TagEnd(tag)).size());
        }
        TID3v2 id3v2;
        id3v2.ReadFromSource(tag);
        return static_cast<std::int64_t>(id3v2.TagBytes().size());
    }
    return TrailingRecord(file, 0).empty() ? 0 : static_cast<std::int64_t>(Mp3V1Tag::RecordSize);
}
