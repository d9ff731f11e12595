#include "Id3v2File.h"

#include "FileBytes.h"
#include "LeadingTags.h"
#include "ReplacementFile.h"
#include "TagFile.h"

#include <array>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t CopyChunkSize = 64 * 1024;

// Copies the file from `offset` to its end; reads until the file ends rather than trusting the
// size taken earlier.
bool CopyRest(const TagFile &source, std::int64_t offset, ReplacementFile &target)
{
    std::vector<std::uint8_t> chunk(CopyChunkSize);
    for (std::int64_t copied = 0;;) {
        const std::int64_t got = source.readAt(offset + copied, chunk.data(), chunk.size());
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        if (!target.write(std::span<const std::uint8_t>(chunk.data(), static_cast<std::size_t>(got))))
            return false;
        copied += got;
    }
}

// Writes the new file under the temporary name and puts it in place of the original.
bool WriteReplacement(const TagFile &source, std::int64_t copyFrom, std::span<const std::uint8_t> newTag,
    std::span<const std::uint8_t> trailer, const std::filesystem::path &fileName,
    const std::filesystem::path &tempName)
{
    struct stat original = {};
    if (::fstat(source.descriptor(), &original) != 0)
        return false;
    ReplacementFile temp(fileName, tempName, S_IRUSR | S_IWUSR);
    // The new file stands in for the old one: same owner where allowed, same permission bits.
    return temp.isOpen() && temp.write(newTag) && CopyRest(source, copyFrom, temp) && temp.write(trailer)
        && temp.takeOver(original) && temp.commit();
}

} // namespace

bool LoadHeader(const TagFile &file, TagInfo &info)
{
    std::array<std::uint8_t, TagInfo::HeaderSize> header {};
    const std::int64_t got = file.readAt(0, header.data(), header.size());
    if (got < 0)
        return false;
    info.SetHeaderBytes(header);
    info.FileSize = file.size();
    return got == static_cast<std::int64_t>(header.size());
}

bool ReplaceTagInFile(const std::filesystem::path &fileName,
    std::optional<std::span<const std::uint8_t>> newTag, std::span<const std::uint8_t> trailer)
{
    struct stat status = {};
    if (::stat(fileName.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    // Make the file writable for its owner; the change stays even when the rewrite fails.
    if ((status.st_mode & S_IWUSR) == 0 && ::chmod(fileName.c_str(), (status.st_mode & 07777) | S_IWUSR) != 0)
        return false;

    // The lock keeps out any other writer that locks the file, and a program that holds it
    // locked keeps it from being rewritten here.
    TagFile source(fileName, TagFile::Mode::Read);
    if (!source.isOpen() || !source.tryLock())
        return false;
    TagInfo info;
    if (!LoadHeader(source, info))
        return false;
    if (!newTag && !info.HasIdentifier())
        return false;
    // The old tags go as the tag reader takes them, and an ID3v2.4 footer only when it is really
    // there: a result's encoder may have copied the tag without it (see LeadingTagRule).
    FileBytes bytes(source.descriptor(), 0, source.size(), 0);
    const std::int64_t copyFrom = FindLeadingTags(bytes, LeadingTagRule::Present).end;

    // A file left under the temporary name by an earlier run gives way; anything else there
    // (a folder) makes the rewrite fail without touching it.
    std::filesystem::path tempName = fileName;
    tempName += "~";
    struct stat leftover = {};
    if (::lstat(tempName.c_str(), &leftover) == 0 && !S_ISDIR(leftover.st_mode))
        ::unlink(tempName.c_str());

    return WriteReplacement(
        source, copyFrom, newTag.value_or(std::span<const std::uint8_t> {}), trailer, fileName, tempName);
}
