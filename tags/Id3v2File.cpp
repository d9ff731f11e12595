#include "Id3v2File.h"

#include "FileBytes.h"
#include "FileIo.h"
#include "LeadingTags.h"
#include "ReplacementFile.h"
#include "TagFile.h"
#include "TagInfo.h"

#include <array>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t CopyChunkSize = 64 * 1024;

} // namespace

std::int64_t AudioStart(int descriptor)
{
    const std::int64_t size = FileSize(descriptor);
    if (size < 0)
        return -1;
    FileBytes bytes(descriptor, 0, size, 0);
    const std::int64_t end = FindLeadingTags(bytes, LeadingTagRule::Present).end;
    // The failed read left errno as it found it.
    return bytes.failed() ? -1 : end;
}

bool WriteWithNewTag(int descriptor, std::int64_t audioStart, std::span<const std::uint8_t> newTag,
    std::span<const std::uint8_t> trailer, int target)
{
    if (!WriteAt(target, 0, newTag.data(), newTag.size()))
        return false;
    auto written = static_cast<std::int64_t>(newTag.size());
    std::vector<std::uint8_t> chunk(CopyChunkSize);
    for (std::int64_t from = audioStart;;) {
        const std::int64_t got = ReadAt(descriptor, from, chunk.data(), chunk.size());
        if (got < 0)
            return false;
        if (got == 0)
            break;
        if (!WriteAt(target, written, chunk.data(), static_cast<std::size_t>(got)))
            return false;
        from += got;
        written += got;
    }
    return WriteAt(target, written, trailer.data(), trailer.size());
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
    std::array<std::uint8_t, TagInfo::HeaderSize> header {};
    if (ReadAt(source.descriptor(), 0, header.data(), header.size())
        != static_cast<std::int64_t>(header.size()))
        return false;
    if (!newTag && !TagInfo::Parse(header, source.size()).HasIdentifier())
        return false;
    const std::int64_t copyFrom = AudioStart(source.descriptor());
    struct stat original = {};
    if (copyFrom < 0 || ::fstat(source.descriptor(), &original) != 0)
        return false;

    // A file left under the temporary name by an earlier run gives way; anything else there
    // (a folder) makes the rewrite fail without touching it.
    std::filesystem::path tempName = fileName;
    tempName += "~";
    struct stat leftover = {};
    if (::lstat(tempName.c_str(), &leftover) == 0 && !S_ISDIR(leftover.st_mode))
        ::unlink(tempName.c_str());

    ReplacementFile temp(fileName, tempName, S_IRUSR | S_IWUSR);
    // The new file stands in for the old one: same owner where allowed, same permission bits.
    return temp.isOpen()
        && WriteWithNewTag(source.descriptor(), copyFrom, newTag.value_or(std::span<const std::uint8_t> {}),
            trailer, temp.descriptor())
        && temp.takeOver(original) && temp.commit();
}
