#pragma once

#include <QString>

#include <filesystem>

/// Names are handled as the bytes of their UTF-8 form, as they are on disk.

/// True for the name of a file that an earlier run made: at least 10 bytes long and ending in
/// exactly ".lite.mp3" (case counts).
bool IsResizedFileName(const std::filesystem::path &fileName);

/// The result file of a source, on the bytes of its path as the file system gave them: in the
/// source's folder, its name without the last four bytes, whatever they are, followed by
/// ".lite.mp3". song.mp3 gives song.lite.mp3, song.mpeg gives song..lite.mp3, and a name of four
/// bytes or fewer gives ".lite.mp3".
std::filesystem::path TargetPathOf(const std::filesystem::path &sourcePath);

/// A path typed or chosen in the window as the file system takes it.
std::filesystem::path LocalPath(const QString &path);
/// A path as the user reads it: each byte that is not part of valid UTF-8 becomes U+FFFD, so a
/// name from an old archive (Latin-1 "caf\xe9.mp3") shows as "caf\uFFFD.mp3". `valid`, when given,
/// tells whether every byte was valid UTF-8. The text names the file for the user only: it cannot
/// be turned back into the path.
QString PathText(const std::filesystem::path &path, bool *valid = nullptr);

/// The folder part of a path, with its trailing '/'.
QString FolderOf(const QString &path);
