#include "ResultFile.h"

#include "TemporaryFile.h"

#include <cerrno>
#include <ctime>
#include <string_view>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int Attempts = 100;
constexpr std::string_view FolderPrefix = ".brim-";
constexpr std::size_t FolderRandomLength = 6;
// The names of the files inside a private folder: the result, and its rewritten copy.
constexpr const char *FileName = "result";
constexpr const char *NewFileName = "rewrite";

bool IsPrivateFolderName(std::string_view name)
{
    if (name.size() != FolderPrefix.size() + FolderRandomLength || !name.starts_with(FolderPrefix))
        return false;
    for (const char c : name.substr(FolderPrefix.size())) {
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

// A lock that belongs to the open file description, not to the process: it lasts as long as the
// descriptor, and another instance of the program (or a sweep in this one) cannot take it meanwhile.
bool LockFile(int fd)
{
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

void CloseIfOpen(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

std::string ProcPath(int fd)
{
    return "/proc/self/fd/" + std::to_string(fd);
}

// A rename that never replaces what lies under the new name; file systems without the flag get a
// check first.
int RenameNoReplace(int fromFolder, const char *from, int toFolder, const char *to)
{
    if (::renameat2(fromFolder, from, toFolder, to, RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return -1;
    struct stat info = {};
    if (::fstatat(toFolder, to, &info, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return -1;
    }
    return ::renameat(fromFolder, from, toFolder, to);
}

bool OlderThan(const struct stat &info, std::chrono::seconds age)
{
    return info.st_mtim.tv_sec + age.count() <= std::time(nullptr);
}

// The names in an open folder, "." and ".." left out.
std::vector<std::string> NamesIn(int folder)
{
    std::vector<std::string> names;
    const int own = ::dup(folder);
    DIR *const listing = own >= 0 ? ::fdopendir(own) : nullptr;
    if (!listing) {
        if (own >= 0)
            ::close(own);
        return names;
    }
    ::rewinddir(listing);
    while (const dirent *entry = ::readdir(listing)) {
        const std::string_view name(entry->d_name);
        if (name != "." && name != "..")
            names.emplace_back(name);
    }
    ::closedir(listing);
    return names;
}

// Removes the private folder `name` of `folder` when it is stale (see SweepStaleTemporaryFolders).
bool RemoveStale(int folder, const std::string &name, std::chrono::seconds age)
{
    const int inside = ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (inside < 0)
        return false;
    struct stat info = {};
    bool stale = ::fstat(inside, &info) == 0 && info.st_uid == ::geteuid() && OlderThan(info, age);
    const std::vector<std::string> names = stale ? NamesIn(inside) : std::vector<std::string>();
    std::vector<int> held; // locked until they are gone
    for (const std::string &file : names) {
        const int fd = ::openat(inside, file.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0)
            held.push_back(fd);
        if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || !OlderThan(info, age)
            || !LockFile(fd)) {
            stale = false;
            break;
        }
    }
    if (stale) {
        for (const std::string &file : names)
            ::unlinkat(inside, file.c_str(), 0);
        stale = ::unlinkat(folder, name.c_str(), AT_REMOVEDIR) == 0;
    }
    for (int fd : held)
        ::close(fd);
    ::close(inside);
    return stale;
}

} // namespace

ResultFile::ResultFile(std::filesystem::path result, bool privateFolder)
    : m_result(std::move(result))
{
    const std::filesystem::path folder = m_result.parent_path().empty() ? "." : m_result.parent_path();
    m_folder = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_folder < 0) {
        m_error = errno;
        return;
    }
    if (!privateFolder) {
        m_fd = makeFile(FileName);
        if (m_fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) {
            m_error = m_fd >= 0 ? 0 : errno;
            return;
        }
    }
    // No unnamed files here: a folder only this user can enter holds a named one.
    for (int attempt = 0; attempt < Attempts && m_private < 0; ++attempt) {
        const std::string name = std::string(FolderPrefix) + RandomPart();
        if (::mkdirat(m_folder, name.c_str(), 0700) != 0) {
            if (errno == EEXIST)
                continue;
            break;
        }
        m_private = ::openat(m_folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        struct stat info = {};
        if (m_private < 0 || ::fstat(m_private, &info) != 0 || info.st_uid != ::geteuid()
            || (info.st_mode & 077) != 0) {
            // Not the folder just made: someone put another in its place, which is left alone.
            CloseIfOpen(m_private);
            errno = EEXIST;
            break;
        }
        m_privateName = name;
    }
    if (m_private < 0) {
        m_error = errno;
        return;
    }
    m_fd = makeFile(FileName);
    m_error = m_fd >= 0 ? 0 : errno;
    if (m_fd < 0)
        removePrivateFolder();
}

ResultFile::~ResultFile()
{
    discard();
    CloseIfOpen(m_folder);
}

int ResultFile::makeFile(const char *name)
{
    if (m_private < 0)
        return ::openat(m_folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    const int fd = ::openat(m_private, name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    // On a file system without such locks (some network ones) the age alone keeps a sweep off.
    if (fd >= 0)
        LockFile(fd);
    return fd;
}

int ResultFile::newFile()
{
    if (m_fd < 0) {
        errno = EBADF;
        return -1;
    }
    if (m_newFd >= 0) {
        CloseIfOpen(m_newFd);
        if (m_private >= 0)
            ::unlinkat(m_private, NewFileName, 0);
    }
    m_newFd = makeFile(NewFileName);
    return m_newFd;
}

void ResultFile::useNewFile()
{
    if (m_newFd < 0)
        return;
    CloseIfOpen(m_fd);
    if (m_private >= 0)
        ::renameat(m_private, NewFileName, m_private, FileName);
    m_fd = m_newFd;
    m_newFd = -1;
}

bool ResultFile::commit()
{
    if (m_fd < 0) {
        errno = m_error != 0 ? m_error : EBADF;
        return false;
    }
    if (::fsync(m_fd) != 0)
        return false;
    const std::string name = m_result.filename().string();
    if (nameHoldsFile()) {
        if (::renameat(m_private, FileName, m_folder, name.c_str()) != 0)
            return false;
    } else {
        // An unnamed file is linked under a short name of its own first, since a link cannot replace
        // a name; the rename then replaces whatever lies under the result name.
        const std::string hidden = placeHidden();
        if (hidden.empty())
            return false;
        if (::renameat(m_folder, hidden.c_str(), m_folder, name.c_str()) != 0) {
            const int error = errno;
            ::unlinkat(m_folder, hidden.c_str(), 0);
            errno = error;
            return false;
        }
    }
    CloseIfOpen(m_fd);
    discard();
    ::fsync(m_folder);
    return true;
}

int ResultFile::placeAs(int folder, const std::string &name)
{
    if (m_fd < 0)
        return EBADF;
    const int placed = nameHoldsFile()
        ? RenameNoReplace(m_private, FileName, folder, name.c_str())
        : ::linkat(AT_FDCWD, ProcPath(m_fd).c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW);
    if (placed != 0)
        return errno;
    removePrivateFolder();
    return 0;
}

std::string ResultFile::placeHidden()
{
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        std::string name = std::string(FolderPrefix) + RandomPart() + ".part";
        const int error = placeAs(m_folder, name);
        if (error == 0)
            return name;
        if (error != EEXIST) {
            errno = error;
            return {};
        }
    }
    errno = EEXIST;
    return {};
}

void ResultFile::discard()
{
    CloseIfOpen(m_newFd);
    CloseIfOpen(m_fd);
    removePrivateFolder();
}

// Only this user can enter the private folder; should its name hold another file all the same, the
// file is linked from its descriptor instead, where the file system has links.
bool ResultFile::nameHoldsFile() const
{
    struct stat named = {};
    struct stat open = {};
    return m_private >= 0 && ::fstatat(m_private, FileName, &named, AT_SYMLINK_NOFOLLOW) == 0
        && ::fstat(m_fd, &open) == 0 && named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

void ResultFile::removePrivateFolder()
{
    if (m_private < 0)
        return;
    ::unlinkat(m_private, FileName, 0);
    ::unlinkat(m_private, NewFileName, 0);
    ::unlinkat(m_folder, m_privateName.c_str(), AT_REMOVEDIR);
    CloseIfOpen(m_private);
    m_privateName.clear();
}

int SweepStaleTemporaryFolders(const std::filesystem::path &folder, std::chrono::seconds age)
{
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    int removed = 0;
    for (const std::string &name : NamesIn(fd)) {
        if (IsPrivateFolderName(name) && RemoveStale(fd, name, age))
            ++removed;
    }
    ::close(fd);
    return removed;
}
