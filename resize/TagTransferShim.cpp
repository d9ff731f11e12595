/*
 * Adapts the path-based tag transfer to open descriptors. The result is copied into a fresh
 * private temporary folder, the path transfer runs on that copy with the source reached through
 * /proc/self/fd, and the copy is read back before the folder is removed. A same-size outcome
 * overwrites the result in place; a different size goes into the file newFile makes and is flagged
 * rewritten. A failure reports the errno of the failing step, or EIO when that step set none.
 */
#include "TagTransferShim.h"

#include "FileIo.h"
#include "TagTransfer.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string ProcPath(int fd)
{
    return "/proc/self/fd/" + std::to_string(fd);
}

bool ReadWhole(int fd, std::vector<std::uint8_t> &bytes)
{
    struct stat info = {};
    if (::fstat(fd, &info) != 0)
        return false;
    // The buffer is sized from fstat, and the read counts only when it returns exactly that many
    // bytes.
    bytes.resize(static_cast<std::size_t>(info.st_size));
    return ReadAt(fd, 0, bytes.data(), bytes.size()) == static_cast<std::int64_t>(bytes.size());
}

bool WriteWhole(int fd, const std::vector<std::uint8_t> &bytes)
{
    // Truncating after the write means a shorter content leaves no old tail behind it.
    return WriteAt(fd, 0, bytes.data(), bytes.size())
        && ::ftruncate(fd, static_cast<off_t>(bytes.size())) == 0;
}

TagTransferResult Failed()
{
    return TagTransferResult { false, errno != 0 ? errno : EIO, false };
}

} // namespace

// The path-based transfer works on a copy of the result in a private scratch folder; the outcome is
// written back through the descriptors.
TagTransferResult TransferTags(int source, int result, bool keepWholeTag, const NewResultFile &newFile)
{
    // mkdtemp replaces the trailing XXXXXX in place, so the string's own buffer must be writable;
    // the folder is made with mode 0700.
    std::string folder = (std::filesystem::temp_directory_path() / "brim-tags-XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr)
        return Failed();
    const std::filesystem::path copy = std::filesystem::path(folder) / "result.mp3";
    const auto removeScratch = [&] {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    };
    std::vector<std::uint8_t> before;
    std::vector<std::uint8_t> after;
    const int scratch = ::open(copy.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    // errno is cleared before each group of steps so that Failed reports the failing step's error,
    // or EIO when that step set none.
    errno = 0;
    const bool copied = scratch >= 0 && ReadWhole(result, before) && WriteWhole(scratch, before);
    if (scratch >= 0)
        ::close(scratch);
    errno = 0;
    if (!copied || !TransferTags(ProcPath(source), copy, keepWholeTag)) {
        const TagTransferResult failed = Failed();
        removeScratch();
        return failed;
    }
    const int rewritten = ::open(copy.c_str(), O_RDONLY | O_CLOEXEC);
    const bool read = rewritten >= 0 && ReadWhole(rewritten, after);
    if (rewritten >= 0)
        ::close(rewritten);
    removeScratch();
    if (!read)
        return Failed();
    // The same size means the new tag fit the room the encoder's copy left, so the result file
    // itself is overwritten.
    if (after.size() == before.size())
        return WriteWhole(result, after) ? TagTransferResult { true, 0, false } : Failed();
    // newFile is called only when the size changed, and its file receives the whole rewritten
    // result.
    const int fd = newFile();
    if (fd < 0 || !WriteWhole(fd, after))
        return Failed();
    return TagTransferResult { true, 0, true };
}

std::int64_t ResultTagBytes(int source, bool keepWholeTag)
{
    return ResultTagBytes(ProcPath(source), keepWholeTag);
}
