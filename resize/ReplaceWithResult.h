#pragma once

#include "Trash.h"

#include <filesystem>
#include <functional>
#include <string_view>

/// Putting a finished result in place of its source, with the source moved to the Trash.
///
/// At every moment the source's name holds a complete file, the original or the result, and a kill
/// at any point loses neither:
///  1. the result is renamed beside the source to its held name
///     ".<source name>.<source inode>.<result inode>.brim-replacing", which no sweep removes;
///  2. the Trash record (`info/<entry>.trashinfo`) is written and flushed;
///  3. the held name and the source's name are exchanged in one step, so the original now lies
///     under the held name;
///  4. the original is renamed into the Trash's `files/<entry>`.
/// The inode numbers in the held name tell `FinishInterruptedReplaces` whether a leftover is the
/// original or the result. Where the file system cannot exchange names (FAT), step 3 moves the
/// original into the Trash and step 4 renames the result onto the source: for that instant the
/// source's name is empty, but both files exist.

enum class ReplaceStep {
    ResultHeld = 1,
    InfoWritten,
    OriginalMoved,
    Finished,
};

struct ReplaceHooks
{
    /// Called after each step; tests end the process here.
    std::function<void(ReplaceStep)> reached;
    /// Takes the path used where names cannot be exchanged, as on FAT.
    bool withoutExchange = false;
};

enum class ReplaceFailure {
    None,
    /// The source (after links) is not a regular file.
    SourceNotAFile,
    /// The result is not a regular file in the folder of the file the source resolves to.
    ResultNotBeside,
    /// No Trash on the source's file system can be used; `path` is the folder last tried.
    NoTrash,
    CannotHoldResult,
    CannotWriteInfo,
    /// The original could not go into the Trash. When `path` is the held name, the result has
    /// replaced the source and the original waits there for `FinishInterruptedReplaces`;
    /// otherwise nothing changed.
    CannotMoveOriginal,
    /// The names could not be exchanged, or the result not renamed onto the source; nothing changed.
    CannotReplace,
};

struct ReplaceOutcome
{
    ReplaceFailure failure = ReplaceFailure::None;
    /// The system's error (errno) behind a failure.
    int error = 0;
    /// The file or folder a failure concerns.
    std::filesystem::path path;
    /// Where the original went: the Trash's `files/<entry>`.
    std::filesystem::path trashed;

    bool ok() const { return failure == ReplaceFailure::None; }
};

/// Replaces `source` with `result` and moves the original to the Trash. A `source` that is a
/// symbolic link is resolved: the file it points to is replaced and the link stays; `result` must
/// lie in that file's folder and already carry the permissions the file should have. When it fails
/// before the names change, nothing is changed: the result keeps its name and no Trash record is left.
/// With `resultDescriptor`, the file under `result` must be that open file (ResultNotBeside
/// otherwise), so that a file someone put under the name meanwhile never takes the source's place.
ReplaceOutcome ReplaceWithResult(const std::filesystem::path &source, const std::filesystem::path &result,
    const TrashEnvironment &environment, const ReplaceHooks &hooks = {}, int resultDescriptor = -1);

/// True for a held name of `ReplaceWithResult`.
bool IsReplaceLeftover(std::string_view fileName);

struct FinishedReplaces
{
    /// Originals moved into the Trash entry their record was waiting for.
    int trashed = 0;
    /// Results put onto a source name left empty.
    int placed = 0;
    /// Results of replaces that never took place, removed with their records.
    int discarded = 0;
    /// Leftovers that could not be told apart or moved, kept as they are.
    int kept = 0;
};

/// Settles what interrupted replaces left in `folder`, for a later run to call before it works
/// there. A held original whose Trash record exists and whose `files/` entry is missing is moved
/// into the Trash; a held result takes a source name that is empty, and is removed (with its
/// record) when the source was never replaced. Nothing is ever removed that might be an original.
FinishedReplaces FinishInterruptedReplaces(
    const std::filesystem::path &folder, const TrashEnvironment &environment);
