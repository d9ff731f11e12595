#include "Id3v2File.h"

#include "TagFile.h"

#include <algorithm>
#include <array>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t CopyChunkSize = 64 * 1024;

// Copies the file from `offset` to its end; reads until the file ends rather than trusting the
// size taken earlier.
bool CopyRest(const TagFile &source, std::int64_t offset, TagFile &target, std::int64_t targetOffset,
    std::int64_t &copied)
{
    std::vector<std::uint8_t> chunk(CopyChunkSize);
    copied = 0;
    for (;;) {
        const std::int64_t got = source.readAt(offset + copied, chunk.data(), chunk.size());
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        if (!target.writeAt(targetOffset + copied, chunk.data(), static_cast<std::size_t>(got)))
            return false;
        copied += got;
    }
}

// Flushes a folder so that a rename inside it survives a crash. Best effort: some file systems
// do not support it, and the rename has already been done.
void SyncFolder(const std::filesystem::path &folder)
{
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// Writes the new file under the temporary name and puts it in place of the original.
bool WriteReplacement(const TagFile &source, std::int64_t copyFrom, std::span<const std::uint8_t> newTag,
    std::span<const std::uint8_t> trailer, const std::filesystem::path &fileName,
    const std::filesystem::path &tempName)
{
    struct stat original = {};
    if (::fstat(source.descriptor(), &original) != 0)
        return false;

    TagFile temp(tempName, TagFile::Mode::CreateNew);
    if (!temp.isOpen())
        return false;
    std::int64_t written = 0;
    bool done = temp.writeAt(0, newTag.data(), newTag.size())
        && CopyRest(source, copyFrom, temp, static_cast<std::int64_t>(newTag.size()), written)
        && temp.writeAt(static_cast<std::int64_t>(newTag.size()) + written, trailer.data(), trailer.size())
        && ::fsync(temp.descriptor()) == 0;
    if (done) {
        // The new file stands in for the old one: same owner where allowed (only root may give a
        // file away, and then it should), same permission bits.
        if (::fchown(temp.descriptor(), original.st_uid, original.st_gid) != 0) {
            // Not permitted for an ordinary user, whose new file is already owned by that user.
        }
        done = ::fchmod(temp.descriptor(), original.st_mode & 07777) == 0;
    }
    done = temp.close() && done;
    done = done && ::rename(tempName.c_str(), fileName.c_str()) == 0;
    if (!done) {
        ::unlink(tempName.c_str());
        return false;
    }
    SyncFolder(fileName.parent_path());
    return true;
}

} // namespace

bool LoadHeader(const std::filesystem::path &fileName, TagInfo &info)
{
    const TagFile file(fileName, TagFile::Mode::Read);
    return file.isOpen() && LoadHeader(file, info);
}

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

std::int64_t LeadingTagsEnd(const TagFile &file)
{
    const std::int64_t fileSize = file.size();
    std::int64_t end = 0;
    std::array<std::uint8_t, TagInfo::HeaderSize> header {};
    std::array<std::uint8_t, 3> footer {};
    for (;;) {
        if (file.readAt(end, header.data(), header.size()) != static_cast<std::int64_t>(header.size()))
            return end;
        const TagInfo info = TagInfo::Parse(header, fileSize);
        const std::int64_t tagEnd = end + static_cast<std::int64_t>(TagInfo::HeaderSize) + info.BodySize();
        if (!info.HasIdentifier() || tagEnd > fileSize)
            return end;
        end = tagEnd;
        // An encoder that copies a tag may leave its footer out and keep the flag that announces
        // it: only a footer that is there goes.
        if (info.HasFooter() && file.readAt(end, footer.data(), footer.size()) == 3
            && footer == std::array<std::uint8_t, 3> { '3', 'D', 'I' }
            && end + static_cast<std::int64_t>(TagInfo::FooterSize) <= fileSize)
            end += static_cast<std::int64_t>(TagInfo::FooterSize);
    }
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
    const std::int64_t copyFrom = LeadingTagsEnd(source);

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
