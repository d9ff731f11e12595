#pragma once

#include <QString>

#include <filesystem>

/// Whether results can be written into `folder`: an existing folder this user may write and enter.
bool ResultFolderUsable(const std::filesystem::path &folder);

/// "结果文件夹不存在或无法写入：“F”", naming the folder.
QString ResultFolderMessage(const QString &folder);
