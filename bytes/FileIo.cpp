/*
 * Wraps pread, pwrite and fstat so that callers get one result for a whole range. Each loop
 * advances both the buffer and the file position by the bytes done so far, and AppendWhole builds
 * on FileSize and WriteAt to undo a partial append.
 */
#include "FileIo.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

std::int64_t ReadAt(int descriptor, std::int64_t offset, void *buffer, std::size_t count)
{
    auto *bytes = static_cast<std::uint8_t *>(buffer);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::pread(descriptor, bytes + done, count - done,
            static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
        if (n < 0) {
            // An interrupted call moved no bytes, so it is simply made again at the same position.
            if (errno == EINTR)
                continue;
            return -1;
        }
        // A zero count means the end of the file: the loop stops and the short total is returned,
        // not an error.
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<std::int64_t>(done);
}

bool WriteAt(int descriptor, std::int64_t offset, const void *buffer, std::size_t count)
{
    const auto *bytes = static_cast<const std::uint8_t *>(buffer);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::pwrite(descriptor, bytes + done, count - done,
            static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // Nothing written and no error: the file cannot grow (a size limit); trying again would spin.
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::int64_t FileSize(int descriptor)
{
    struct stat info = {};
    if (::fstat(descriptor, &info) != 0)
        return -1;
    return info.st_size;
}

bool AppendWhole(int descriptor, std::span<const std::uint8_t> bytes)
{
    // The size before the write is kept as the length to cut back to when the write fails partway.
    const std::int64_t size = FileSize(descriptor);
    if (size < 0)
        return false;
    if (WriteAt(descriptor, size, bytes.data(), bytes.size()))
        return true;
    // Saved because ftruncate may overwrite errno, and the caller must see why the write failed.
    const int error = errno;
    if (::ftruncate(descriptor, static_cast<off_t>(size)) != 0) {
        // Nothing more can be done; the write is reported as failed.
    }
    errno = error;
    return false;
}
