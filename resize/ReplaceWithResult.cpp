/*
 * Carries out the replace with renames made relative to descriptors of folders held open
 * throughout, and undoes them when a step fails. ReplaceWithResult checks the source, the result
 * and the Trash, then changes names in a fixed order and calls the hooks after each step. The held
 * name records the source's name and both inode numbers. ParseHeldName reads them back, so
 * FinishInterruptedReplaces can tell from the held file's inode, and from whether the source name
 * is empty, where a kill stopped.
 */
#include "ReplaceWithResult.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr std::string_view HeldSuffix = ".brim-replacing";

struct HeldName
{
    std::string source;
    ino_t original = 0;
    ino_t result = 0;
};

// For source "a.flac" with inodes 12 and 34 this gives ".a.flac.12.34" followed by the suffix.
std::string HeldNameOf(const std::string &source, ino_t original, ino_t result)
{
    return "." + source + "." + std::to_string(original) + "." + std::to_string(result)
        + std::string(HeldSuffix);
}

// Only a run made wholly of digits is accepted; an empty run, an overflow or a trailing character
// all give nullopt.
std::optional<ino_t> ParseInode(std::string_view digits)
{
    ino_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return value;
}

// The two inodes are read from the right, because the source's name may itself hold dots. For
// ".a.flac.12.34" plus the suffix, the core "a.flac.12.34" splits at its last two dots into source
// "a.flac", original 12 and result 34. An empty source name (originalDot 0) is refused.
std::optional<HeldName> ParseHeldName(std::string_view name)
{
    if (name.size() <= HeldSuffix.size() + 1 || name.front() != '.' || !name.ends_with(HeldSuffix))
        return std::nullopt;
    name.remove_prefix(1);
    name.remove_suffix(HeldSuffix.size());
    const auto resultDot = name.rfind('.');
    if (resultDot == std::string_view::npos)
        return std::nullopt;
    const auto originalDot = name.rfind('.', resultDot - 1);
    if (originalDot == std::string_view::npos || originalDot == 0 || resultDot == 0)
        return std::nullopt;
    const auto original = ParseInode(name.substr(originalDot + 1, resultDot - originalDot - 1));
    const auto result = ParseInode(name.substr(resultDot + 1));
    if (!original || !result)
        return std::nullopt;
    return HeldName { std::string(name.substr(0, originalDot)), *original, *result };
}

// A folder kept open for the whole replace, so that every rename works in the folder that was
// checked, whatever happens to its path meanwhile.
class Folder
{
public:
    // When open fails the descriptor is -1; callers must test open() before using fd().
    explicit Folder(const fs::path &path)
        : m_fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    { }
    ~Folder()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Folder(const Folder &) = delete;
    Folder &operator=(const Folder &) = delete;

    bool open() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    // The result of fsync is not looked at, so a failed flush is not reported.
    void sync() const { ::fsync(m_fd); }

private:
    int m_fd;
};

struct Name
{
    const Folder &folder;
    std::string name;
};

// A rename that never replaces what lies under the new name; file systems without the flag get a
// check first, which is enough here since only this program uses these names.
int RenameNoReplace(const Name &from, const Name &to)
{
    // Returns 0 or -1 with errno set, like the calls it wraps. The fallback is taken only when the
    // kernel or file system rejects the flag itself; any other failure is returned as it is.
    if (::renameat2(from.folder.fd(), from.name.c_str(), to.folder.fd(), to.name.c_str(), RENAME_NOREPLACE)
        == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return -1;
    struct stat st = {};
    if (::fstatat(to.folder.fd(), to.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return -1;
    }
    return ::renameat(from.folder.fd(), from.name.c_str(), to.folder.fd(), to.name.c_str());
}

int Exchange(const Name &a, const Name &b)
{
    // Swaps the two names in one atomic step, so neither name is empty at any moment.
    return ::renameat2(a.folder.fd(), a.name.c_str(), b.folder.fd(), b.name.c_str(), RENAME_EXCHANGE);
}

bool CannotExchange(int error)
{
    // These errors mean the file system has no exchange at all, as opposed to an exchange that
    // failed, so the caller may take the two-rename path.
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

void Reach(const ReplaceHooks &hooks, ReplaceStep step)
{
    if (hooks.reached)
        hooks.reached(step);
}

ReplaceOutcome Failed(ReplaceFailure failure, int error, fs::path path)
{
    ReplaceOutcome outcome;
    outcome.failure = failure;
    outcome.error = error;
    outcome.path = std::move(path);
    return outcome;
}

} // namespace

ReplaceOutcome ReplaceWithResult(const fs::path &source, const fs::path &result,
    const TrashEnvironment &environment, const ReplaceHooks &hooks, int resultDescriptor)
{
    std::error_code error;
    // Resolving links here means the file a link points to is replaced while the link stays. A
    // source that does not exist also fails here.
    const fs::path target = fs::canonical(source, error);
    if (error)
        return Failed(ReplaceFailure::SourceNotAFile, error.value(), source);
    const fs::path folderPath = target.parent_path();
    const Folder folder(folderPath);
    struct stat targetSt = {};
    if (!folder.open()
        || ::fstatat(folder.fd(), target.filename().c_str(), &targetSt, AT_SYMLINK_NOFOLLOW) != 0)
        return Failed(ReplaceFailure::SourceNotAFile, errno, target);
    if (!S_ISREG(targetSt.st_mode))
        return Failed(ReplaceFailure::SourceNotAFile, EINVAL, target);

    const Folder resultFolder(result.has_parent_path() ? result.parent_path() : fs::path("."));
    struct stat folderSt = {};
    struct stat resultFolderSt = {};
    struct stat resultSt = {};
    // Both folders must be the same directory, compared by device and inode of the open
    // descriptors rather than by path. The result must be a regular file, and not another link to
    // the source's inode. Any failure is reported as EXDEV.
    if (!resultFolder.open() || ::fstat(folder.fd(), &folderSt) != 0
        || ::fstat(resultFolder.fd(), &resultFolderSt) != 0 || folderSt.st_dev != resultFolderSt.st_dev
        || folderSt.st_ino != resultFolderSt.st_ino
        || ::fstatat(folder.fd(), result.filename().c_str(), &resultSt, AT_SYMLINK_NOFOLLOW) != 0
        || !S_ISREG(resultSt.st_mode) || resultSt.st_ino == targetSt.st_ino)
        return Failed(ReplaceFailure::ResultNotBeside, EXDEV, result);
    struct stat givenSt = {};
    // This guards against a different file having been put under the result's name since the
    // caller opened it.
    if (resultDescriptor >= 0
        && (::fstat(resultDescriptor, &givenSt) != 0 || givenSt.st_dev != resultSt.st_dev
            || givenSt.st_ino != resultSt.st_ino))
        return Failed(ReplaceFailure::ResultNotBeside, EEXIST, result);

    TrashProblem problem;
    const auto trash = Trash::ForFolder(folderPath, environment, problem);
    if (!trash)
        return Failed(ReplaceFailure::NoTrash, problem.error, problem.folder);
    const Folder trashFiles(trash->files());
    if (!trashFiles.open())
        return Failed(ReplaceFailure::NoTrash, errno, trash->files());

    const Name original { folder, target.filename().string() };
    const Name given { folder, result.filename().string() };
    const Name held { folder, HeldNameOf(original.name, targetSt.st_ino, resultSt.st_ino) };
    // Without replacing, an earlier leftover under the same held name makes this fail with EEXIST
    // rather than be overwritten.
    if (RenameNoReplace(given, held) != 0)
        return Failed(ReplaceFailure::CannotHoldResult, errno, folderPath / held.name);
    Reach(hooks, ReplaceStep::ResultHeld);

    // Puts everything back as it was before the names changed.
    const auto undo = [&](const std::optional<std::string> &entry) {
        if (entry)
            trash->removeEntry(*entry);
        RenameNoReplace(held, given);
    };

    // The record is written before any name of the source changes, so after a kill
    // FinishInterruptedReplaces finds a record waiting for the original.
    const auto entry = trash->createEntry(target);
    if (!entry) {
        const int writeError = errno;
        undo(std::nullopt);
        return Failed(ReplaceFailure::CannotWriteInfo, writeError, trash->info());
    }
    Reach(hooks, ReplaceStep::InfoWritten);
    const Name trashed { trashFiles, *entry };

    const bool exchanged = !hooks.withoutExchange && Exchange(held, original) == 0;
    if (exchanged) {
        // The exchange is flushed before the original leaves, so the source's name is durably the
        // result's.
        folder.sync();
        Reach(hooks, ReplaceStep::OriginalMoved);
        if (RenameNoReplace(held, trashed) != 0) {
            const int moveError = errno;
            // If the exchange cannot be reversed, the result stays on the source's name and the
            // original stays under the held name. The held path is reported so that recovery can
            // move it.
            if (Exchange(held, original) != 0)
                return Failed(ReplaceFailure::CannotMoveOriginal, moveError, folderPath / held.name);
            undo(entry);
            return Failed(ReplaceFailure::CannotMoveOriginal, moveError, trash->files() / *entry);
        }
    } else {
        // errno still belongs to the failed Exchange here. With withoutExchange set no exchange
        // ran, so errno is ignored.
        if (!hooks.withoutExchange && !CannotExchange(errno)) {
            const int exchangeError = errno;
            undo(entry);
            return Failed(ReplaceFailure::CannotReplace, exchangeError, target);
        }
        if (RenameNoReplace(original, trashed) != 0) {
            const int moveError = errno;
            undo(entry);
            return Failed(ReplaceFailure::CannotMoveOriginal, moveError, trash->files() / *entry);
        }
        Reach(hooks, ReplaceStep::OriginalMoved);
        if (RenameNoReplace(held, original) != 0) {
            const int placeError = errno;
            // The original is brought back from the Trash before anything is undone. If even that
            // fails, the original stays in the Trash and the result stays held. The source's name
            // is then empty, and recovery places the held result there.
            if (RenameNoReplace(trashed, original) == 0)
                undo(entry);
            return Failed(ReplaceFailure::CannotReplace, placeError, target);
        }
        folder.sync();
    }
    // Flushes the new files/ entry so that the moved original survives a crash.
    trashFiles.sync();
    Reach(hooks, ReplaceStep::Finished);

    ReplaceOutcome outcome;
    outcome.trashed = trash->files() / *entry;
    return outcome;
}

bool IsReplaceLeftover(std::string_view fileName)
{
    return ParseHeldName(fileName).has_value();
}

// Returns all-zero counts when the folder cannot be resolved or opened, or when it holds no
// leftovers.
FinishedReplaces FinishInterruptedReplaces(const fs::path &folder, const TrashEnvironment &environment)
{
    FinishedReplaces finished;
    std::error_code error;
    const fs::path canonical = fs::canonical(folder, error);
    const Folder here(canonical);
    if (error || !here.open())
        return finished;

    // The names first: the folder changes while they are settled.
    std::vector<std::pair<std::string, HeldName>> leftovers;
    // With an error_code, a folder that cannot be read gives no entries instead of throwing.
    for (const auto &item : fs::directory_iterator(canonical, error)) {
        std::string name = item.path().filename().string();
        if (auto heldName = ParseHeldName(name))
            leftovers.emplace_back(std::move(name), std::move(*heldName));
    }
    if (leftovers.empty())
        return finished;
    TrashProblem problem;
    const auto trash = Trash::ForFolder(canonical, environment, problem);
    // With no Trash this descriptor stays unopened, so held originals are then kept rather than
    // moved.
    const Folder trashFiles(trash ? trash->files() : fs::path());

    for (const auto &[name, heldName] : leftovers) {
        const Name held { here, name };
        const Name original { here, heldName.source };
        const fs::path source = canonical / heldName.source;
        struct stat heldSt = {};
        // A held name that now holds something other than a regular file is passed over without
        // being counted.
        if (::fstatat(here.fd(), name.c_str(), &heldSt, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(heldSt.st_mode))
            continue;
        struct stat sourceSt = {};
        // Only ENOENT counts as missing; any other stat error treats the source as present, so
        // nothing is placed over it.
        const bool sourceMissing
            = ::fstatat(here.fd(), original.name.c_str(), &sourceSt, AT_SYMLINK_NOFOLLOW) != 0
            && errno == ENOENT;

        if (heldSt.st_ino == heldName.original) {
            // The names were exchanged; the original still has to go where its record points.
            const auto entry = trash && trashFiles.open() ? trash->findUnfilledEntry(source) : std::nullopt;
            if (entry && RenameNoReplace(held, Name { trashFiles, *entry }) == 0) {
                trashFiles.sync();
                ++finished.trashed;
            } else {
                ++finished.kept;
            }
        } else if (sourceMissing) {
            // Without an exchange the original went first; the result was on its way to the name.
            if (RenameNoReplace(held, original) == 0) {
                here.sync();
                ++finished.placed;
            } else {
                ++finished.kept;
            }
        } else if (heldSt.st_ino == heldName.result) {
            // The original never left its name: the replace did not happen.
            if (::unlinkat(here.fd(), name.c_str(), 0) == 0) {
                if (const auto entry = trash ? trash->findUnfilledEntry(source) : std::nullopt)
                    trash->removeEntry(*entry);
                ++finished.discarded;
            } else {
                ++finished.kept;
            }
        } else {
            // The held file is neither inode, for example after a copy changed its inode, so it is
            // left untouched.
            ++finished.kept;
        }
    }
    return finished;
}
