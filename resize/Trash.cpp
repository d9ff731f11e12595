/*
 * Finds and prepares the freedesktop Trash for a folder and manages the records in it. ForFolder
 * canonicalises the folder and finds its mount point from the mount table, or, when the table
 * cannot be read, by climbing while the device stays the same. It then tries the home Trash, then
 * top/.Trash/uid, then top/.Trash-uid, making folders as needed. createEntry claims a name by
 * exclusively creating the .trashinfo record before files/<entry> is used. removeEntry and
 * findUnfilledEntry deal with records whose file never arrived.
 */
#include "Trash.h"

#include "TrashInfo.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Bounds the name candidates; once all 10000 are taken, createEntry fails with EEXIST.
constexpr int EntryAttempts = 10000;

// An fsync on the folder makes a name created or removed in it durable; if the folder cannot be
// opened, nothing is done.
void SyncFolder(const fs::path &folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// Mount points are written with blanks, tabs, newlines and backslashes as "\ooo".
std::string UnescapeMountField(const std::string &field)
{
    std::string text;
    for (std::size_t i = 0; i < field.size(); ++i) {
        // An escape is a backslash followed by three octal digits, for example "/mnt/my\040disk"
        // becomes "/mnt/my disk". Any other backslash is kept as it is.
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string digits = field.substr(i + 1, 3);
            if (digits.find_first_not_of("01234567") == std::string::npos) {
                text.push_back(static_cast<char>(std::strtol(digits.c_str(), nullptr, 8)));
                i += 3;
                continue;
            }
        }
        text.push_back(field[i]);
    }
    return text;
}

bool Contains(const fs::path &mountPoint, const std::string &path)
{
    const std::string mount = mountPoint.string();
    // The root mount point holds every path.
    if (mount == "/")
        return true;
    // Requiring '/' after the prefix keeps "/mnt/a" from counting as containing "/mnt/ab".
    return path == mount
        || (path.size() > mount.size() && path.compare(0, mount.size(), mount) == 0
            && path[mount.size()] == '/');
}

// The mount point of the file system `dev` that holds `canonical`: the longest mount point above it,
// those of the same device first; a later line wins a tie, since it was mounted over the earlier.
std::optional<fs::path> MountPointFromTable(const fs::path &table, const fs::path &canonical, dev_t dev)
{
    std::ifstream in(table);
    if (!in)
        return std::nullopt;
    const std::string path = canonical.string();
    std::optional<fs::path> best;
    std::optional<fs::path> bestOfDevice;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string id, parent, majorMinor, root, mountPoint;
        // The first five mountinfo fields are the ID, the parent ID, major:minor, the root and the
        // mount point; a line with fewer is skipped.
        if (!(fields >> id >> parent >> majorMinor >> root >> mountPoint))
            continue;
        const fs::path point = UnescapeMountField(mountPoint);
        if (!Contains(point, path))
            continue;
        // Using >= lets a later line of equal length replace an earlier one.
        if (!best || point.string().size() >= best->string().size())
            best = point;
        unsigned major = 0;
        unsigned minor = 0;
        // Only lines whose major:minor matches dev compete for bestOfDevice, which is preferred
        // over the longest mount point of any device.
        if (std::sscanf(majorMinor.c_str(), "%u:%u", &major, &minor) == 2 && ::makedev(major, minor) == dev
            && (!bestOfDevice || point.string().size() >= bestOfDevice->string().size()))
            bestOfDevice = point;
    }
    return bestOfDevice ? bestOfDevice : best;
}

// Without a mount table: the highest folder above that is still on the same device.
fs::path MountPointByClimbing(fs::path path, dev_t dev)
{
    // Stops at the filesystem root, at a parent whose stat fails, or at a parent on another
    // device. For /home/u/x on a device mounted at /home, the result is /home.
    while (path.has_parent_path() && path.parent_path() != path) {
        struct stat parent = {};
        if (::stat(path.parent_path().c_str(), &parent) != 0 || parent.st_dev != dev)
            break;
        path = path.parent_path();
    }
    return path;
}

fs::path MountPointOf(const fs::path &canonical, dev_t dev, const fs::path &table)
{
    // A missing or unreadable table gives nullopt, and the climb decides instead.
    if (auto point = MountPointFromTable(table, canonical, dev))
        return *point;
    return MountPointByClimbing(canonical, dev);
}

// A folder of ours inside a Trash: made 0700 when missing, and then a real folder, not a link.
bool MakeFolder(const fs::path &folder, TrashProblem &problem)
{
    // EEXIST is tolerated; the lstat below then checks that what exists is a real folder. A link
    // gives ELOOP and any other type ENOTDIR.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        problem = { folder, errno };
        return false;
    }
    struct stat st = {};
    if (::lstat(folder.c_str(), &st) != 0) {
        problem = { folder, errno };
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        problem = { folder, S_ISLNK(st.st_mode) ? ELOOP : ENOTDIR };
        return false;
    }
    return true;
}

// A Trash under a top folder is shared ground: it must belong to the user as well.
bool MakeOwnTrash(const fs::path &root, uid_t uid, TrashProblem &problem)
{
    if (!MakeFolder(root, problem))
        return false;
    struct stat st = {};
    // A folder owned by another uid is refused with EPERM, even when it already exists.
    if (::lstat(root.c_str(), &st) != 0 || st.st_uid != uid) {
        problem = { root, EPERM };
        return false;
    }
    return MakeFolder(root / "files", problem) && MakeFolder(root / "info", problem);
}

fs::path HomeTrashOf(const TrashEnvironment &environment)
{
    // A relative XDG_DATA_HOME is ignored, as the environment's comment states.
    if (!environment.dataHome.empty() && environment.dataHome.is_absolute())
        return environment.dataHome / "Trash";
    return environment.home / ".local" / "share" / "Trash";
}

} // namespace

TrashEnvironment TrashEnvironment::FromProcess()
{
    TrashEnvironment environment;
    if (const char *home = std::getenv("HOME"))
        environment.home = home;
    if (const char *dataHome = std::getenv("XDG_DATA_HOME"))
        environment.dataHome = dataHome;
    environment.uid = ::getuid();
    return environment;
}

Trash::Trash(fs::path root, fs::path top)
    : m_root(std::move(root))
    , m_top(std::move(top))
{ }

std::optional<Trash> Trash::ForFolder(
    const fs::path &folder, const TrashEnvironment &environment, TrashProblem &problem)
{
    std::error_code error;
    const fs::path canonical = fs::canonical(folder, error);
    struct stat st = {};
    // The problem names the folder as it was passed, not its canonical form.
    if (error || ::stat(canonical.c_str(), &st) != 0) {
        problem = { folder, error ? error.value() : errno };
        return std::nullopt;
    }
    const fs::path top = MountPointOf(canonical, st.st_dev, environment.mountTable);

    // The home Trash counts only when a rename can reach it: the same device and the same mount
    // (a bind mount of the same device still refuses renames across it). Its nearest existing
    // folder decides, so that no home Trash is made for a file it cannot take.
    const fs::path home = HomeTrashOf(environment);
    if (home.is_absolute()) {
        fs::path existing = home;
        struct stat homeSt = {};
        // Walks up to the nearest existing ancestor, so that its device and mount can be compared
        // before anything is created; homeSt ends up holding that ancestor's stat.
        while (::stat(existing.c_str(), &homeSt) != 0 && existing.has_parent_path()
            && existing.parent_path() != existing)
            existing = existing.parent_path();
        const fs::path homeCanonical = fs::weakly_canonical(existing, error);
        if (!error && homeSt.st_dev == st.st_dev
            && MountPointOf(homeCanonical, homeSt.st_dev, environment.mountTable) == top) {
            // Errors here are ignored: MakeFolder reports any failure, and homeProblem is then
            // dropped so the top-folder Trashes are tried.
            fs::create_directories(home.parent_path(), error);
            TrashProblem homeProblem;
            if (MakeFolder(home, homeProblem) && MakeFolder(home / "files", homeProblem)
                && MakeFolder(home / "info", homeProblem))
                return Trash(home, {});
        }
    }

    const fs::path shared = top / ".Trash";
    struct stat sharedSt = {};
    // lstat rather than stat, so a link named .Trash is not used; the sticky bit is required as
    // well.
    if (::lstat(shared.c_str(), &sharedSt) == 0 && S_ISDIR(sharedSt.st_mode)
        && (sharedSt.st_mode & S_ISVTX)) {
        const fs::path own = shared / std::to_string(environment.uid);
        TrashProblem sharedProblem;
        // A failure here also falls through, so `problem` only ever describes the last attempt,
        // top/.Trash-uid.
        if (MakeOwnTrash(own, environment.uid, sharedProblem))
            return Trash(own, top);
    }
    const fs::path own = top / (".Trash-" + std::to_string(environment.uid));
    if (MakeOwnTrash(own, environment.uid, problem))
        return Trash(own, top);
    return std::nullopt;
}

std::string Trash::pathEntry(const fs::path &original) const
{
    // The home Trash records absolute paths; the others record paths relative to the top. For top
    // /media/d, "/media/d/a b.mp3" gives "a%20b.mp3".
    if (m_top.empty())
        return PercentEncodePath(original.string());
    return PercentEncodePath(original.lexically_relative(m_top).string());
}

std::optional<std::string> Trash::createEntry(const fs::path &original) const
{
    // The record text is built once, so every attempt carries the same deletion date.
    const std::string text = TrashInfoText(pathEntry(original), std::time(nullptr));
    const std::string name = original.filename().string();
    for (int attempt = 1; attempt <= EntryAttempts; ++attempt) {
        // Candidates run "x.mp3", "x.mp3.2", "x.mp3.3", and so on.
        const std::string entry = attempt == 1 ? name : name + "." + std::to_string(attempt);
        const fs::path infoFile = info() / (entry + ".trashinfo");
        // O_EXCL makes the create itself the claim, and O_NOFOLLOW refuses a link placed under the
        // record's name.
        const int fd = ::open(infoFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return std::nullopt;
        }
        // A file without its record (left by someone else) still holds the name.
        struct stat st = {};
        if (::lstat((files() / entry).c_str(), &st) == 0) {
            ::close(fd);
            ::unlink(infoFile.c_str());
            continue;
        }
        // The whole record must be written and flushed; errno is saved before close can change it.
        const bool written
            = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(fd) == 0;
        const int writeError = errno;
        ::close(fd);
        if (!written) {
            ::unlink(infoFile.c_str());
            errno = writeError;
            return std::nullopt;
        }
        // Syncing the info folder makes the record's name durable before the file is moved into
        // files.
        SyncFolder(info());
        return entry;
    }
    errno = EEXIST;
    return std::nullopt;
}

void Trash::removeEntry(const std::string &entry) const
{
    ::unlink((info() / (entry + ".trashinfo")).c_str());
    SyncFolder(info());
}

std::optional<std::string> Trash::findUnfilledEntry(const fs::path &original) const
{
    static constexpr std::string_view Suffix = ".trashinfo";
    const std::string wanted = "Path=" + pathEntry(original);
    std::error_code error;
    // An unreadable info folder yields no iterations, so nothing is returned.
    for (const auto &item : fs::directory_iterator(info(), error)) {
        const std::string fileName = item.path().filename().string();
        // Skips other files and a name that is only ".trashinfo".
        if (fileName.size() <= Suffix.size() || !fileName.ends_with(Suffix))
            continue;
        const std::string entry = fileName.substr(0, fileName.size() - Suffix.size());
        struct stat st = {};
        // Only entries whose file is missing are candidates.
        if (::lstat((files() / entry).c_str(), &st) == 0)
            continue;
        std::ifstream in(item.path());
        std::string line;
        // Whole lines are compared with "Path=" plus the encoded path, so only the same encoding
        // matches; the first match in directory order is returned.
        while (std::getline(in, line)) {
            if (line == wanted)
                return entry;
        }
    }
    return std::nullopt;
}
