#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include <sys/types.h>

// Temporary files beside the file they are to replace: the same folder, so that a rename puts
// them in place in one step.

/// Six letters or digits from the kernel's random source, for names no file has yet.
std::string RandomPart();

/// Creates a new, empty file in the folder of `target` under a name no file has: `before`, six
/// random letters or digits, `after`. It is created exclusively, so nothing already there (a link
/// included) is ever written through; `mode` applies as for open(2), the umask included. Returns
/// its descriptor, open for writing, and sets `created`; -1 when the folder refuses the file.
int CreateTemporaryBeside(const std::filesystem::path &target, std::string_view before,
    std::string_view after, mode_t mode, std::filesystem::path &created);

/// Flushes a folder so that a rename inside it survives a crash. Best effort: some file systems
/// do not support it, and the rename has already been done.
void SyncFolder(const std::filesystem::path &folder);
