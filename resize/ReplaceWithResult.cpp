#include "ReplaceWithResult.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <optional>
#include <string>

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

std::string HeldNameOf(const std::string &source, ino_t original, ino_t result)
{
    return "." + source + "." + std::to_string(original) + "." + std::to_string(result)
        + std::string(HeldSuffix);
}

std::optional<ino_t> ParseInode(std::string_view digits)
{
    ino_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return value;
}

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

void SyncFolder(const fs::path &folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// A rename that never replaces what lies under the new name; file systems without the flag get a
// check first, which is enough here since only this program uses these names.
int RenameNoReplace(const fs::path &from, const fs::path &to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return -1;
    struct stat st
    {
    };
    if (::lstat(to.c_str(), &st) == 0) {
        errno = EEXIST;
        return -1;
    }
    return ::rename(from.c_str(), to.c_str());
}

bool CannotExchange(int error)
{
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

bool SameFolder(const fs::path &a, const fs::path &b)
{
    struct stat first
    {
    };
    struct stat second
    {
    };
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev
        && first.st_ino == second.st_ino;
}

} // namespace

ReplaceOutcome ReplaceWithResult(const fs::path &source, const fs::path &result,
    const TrashEnvironment &environment, const ReplaceHooks &hooks)
{
    std::error_code error;
    const fs::path target = fs::canonical(source, error);
    struct stat targetSt
    {
    };
    if (error)
        return Failed(ReplaceFailure::SourceNotAFile, error.value(), source);
    if (::lstat(target.c_str(), &targetSt) != 0)
        return Failed(ReplaceFailure::SourceNotAFile, errno, target);
    if (!S_ISREG(targetSt.st_mode))
        return Failed(ReplaceFailure::SourceNotAFile, EINVAL, target);
    const fs::path folder = target.parent_path();

    const fs::path resultFolder = result.has_parent_path() ? result.parent_path() : fs::path(".");
    struct stat resultSt
    {
    };
    if (::lstat(result.c_str(), &resultSt) != 0 || !S_ISREG(resultSt.st_mode)
        || !SameFolder(resultFolder, folder))
        return Failed(ReplaceFailure::ResultNotBeside, EXDEV, result);

    TrashProblem problem;
    const auto trash = Trash::ForFolder(folder, environment, problem);
    if (!trash)
        return Failed(ReplaceFailure::NoTrash, problem.error, problem.folder);

    const fs::path held = folder / HeldNameOf(target.filename().string(), targetSt.st_ino, resultSt.st_ino);
    if (RenameNoReplace(result, held) != 0)
        return Failed(ReplaceFailure::CannotHoldResult, errno, held);
    Reach(hooks, ReplaceStep::ResultHeld);

    // Puts everything back as it was before the names changed.
    const auto undo = [&](const std::optional<std::string> &entry) {
        if (entry)
            trash->removeEntry(*entry);
        RenameNoReplace(held, result);
    };

    const auto entry = trash->createEntry(target);
    if (!entry) {
        const int writeError = errno;
        undo(std::nullopt);
        return Failed(ReplaceFailure::CannotWriteInfo, writeError, trash->info());
    }
    Reach(hooks, ReplaceStep::InfoWritten);
    const fs::path trashed = trash->files() / *entry;

    const bool exchanged = !hooks.withoutExchange
        && ::renameat2(AT_FDCWD, held.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0;
    if (exchanged) {
        SyncFolder(folder);
        Reach(hooks, ReplaceStep::OriginalMoved);
        if (RenameNoReplace(held, trashed) != 0) {
            const int moveError = errno;
            if (::renameat2(AT_FDCWD, held.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) != 0)
                return Failed(ReplaceFailure::CannotMoveOriginal, moveError, held);
            undo(entry);
            return Failed(ReplaceFailure::CannotMoveOriginal, moveError, trashed);
        }
    } else {
        if (!hooks.withoutExchange && !CannotExchange(errno)) {
            const int exchangeError = errno;
            undo(entry);
            return Failed(ReplaceFailure::CannotReplace, exchangeError, target);
        }
        if (RenameNoReplace(target, trashed) != 0) {
            const int moveError = errno;
            undo(entry);
            return Failed(ReplaceFailure::CannotMoveOriginal, moveError, trashed);
        }
        Reach(hooks, ReplaceStep::OriginalMoved);
        if (::rename(held.c_str(), target.c_str()) != 0) {
            const int placeError = errno;
            if (RenameNoReplace(trashed, target) == 0)
                undo(entry);
            return Failed(ReplaceFailure::CannotReplace, placeError, target);
        }
        SyncFolder(folder);
    }
    SyncFolder(trash->files());
    Reach(hooks, ReplaceStep::Finished);

    ReplaceOutcome outcome;
    outcome.trashed = trashed;
    return outcome;
}

bool IsReplaceLeftover(std::string_view fileName)
{
    return ParseHeldName(fileName).has_value();
}

FinishedReplaces FinishInterruptedReplaces(const fs::path &folder, const TrashEnvironment &environment)
{
    FinishedReplaces finished;
    std::error_code error;
    const fs::path canonical = fs::canonical(folder, error);
    if (error)
        return finished;

    std::optional<std::optional<Trash>> trash;
    for (const auto &item : fs::directory_iterator(canonical, error)) {
        const auto heldName = ParseHeldName(item.path().filename().string());
        struct stat heldSt
        {
        };
        if (!heldName || ::lstat(item.path().c_str(), &heldSt) != 0 || !S_ISREG(heldSt.st_mode))
            continue;
        if (!trash) {
            TrashProblem problem;
            trash = Trash::ForFolder(canonical, environment, problem);
        }
        const fs::path source = canonical / heldName->source;
        struct stat sourceSt
        {
        };
        const bool sourceMissing = ::lstat(source.c_str(), &sourceSt) != 0 && errno == ENOENT;

        if (heldSt.st_ino == heldName->original) {
            // The names were exchanged; the original still has to go where its record points.
            const auto entry = *trash ? (*trash)->findUnfilledEntry(source) : std::nullopt;
            if (entry && RenameNoReplace(item.path(), (*trash)->files() / *entry) == 0) {
                SyncFolder((*trash)->files());
                ++finished.trashed;
            } else {
                ++finished.kept;
            }
        } else if (sourceMissing) {
            // Without an exchange the original went first; the result was on its way to the name.
            if (RenameNoReplace(item.path(), source) == 0) {
                SyncFolder(canonical);
                ++finished.placed;
            } else {
                ++finished.kept;
            }
        } else if (heldSt.st_ino == heldName->result) {
            // The original never left its name: the replace did not happen.
            if (::unlink(item.path().c_str()) == 0) {
                if (*trash) {
                    if (const auto entry = (*trash)->findUnfilledEntry(source))
                        (*trash)->removeEntry(*entry);
                }
                ++finished.discarded;
            } else {
                ++finished.kept;
            }
        } else {
            ++finished.kept;
        }
    }
    return finished;
}
