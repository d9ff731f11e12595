#pragma once

#include <QString>

#include <filesystem>

/// Names are handled as the bytes of their UTF-8 form, as they are on disk.

/// True for the name of a file that an earlier run made: at least 10 bytes long and ending in
/// exactly ".lite.mp3" (case counts).
bool IsResizedFileName(const QString &fileName);

/// The result file for `fileName` in `folder` (ending in '/'): the name without its last four bytes,
/// whatever they are, followed by ".lite.mp3". song.mp3 gives song.lite.mp3, song.mpeg gives
/// song..lite.mp3, and a name of four bytes or fewer gives ".lite.mp3".
QString TargetPath(const QString &folder, const QString &fileName);

/// The result file of a source path: the path without its last four bytes, followed by ".lite.mp3".
QString TargetPathOf(const QString &sourcePath);

/// The same, on the bytes of a path as the file system gave them.
std::filesystem::path TargetPathOf(const std::filesystem::path &sourcePath);

/// A path from the window as the file system takes it, and back.
std::filesystem::path LocalPath(const QString &path);
QString PathText(const std::filesystem::path &path);

/// The folder part of a path, with its trailing '/'.
QString FolderOf(const QString &path);
