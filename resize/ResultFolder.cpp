/*
 * Checks that a result folder exists, is a folder, and can be written and entered by this user,
 * and builds the message shown when it cannot.
 */
#include "ResultFolder.h"

#include <sys/stat.h>
#include <unistd.h>

bool ResultFolderUsable(const std::filesystem::path &folder)
{
    struct stat info = {};
    return !folder.empty() && ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode)
        && ::access(folder.c_str(), W_OK | X_OK) == 0;
}

QString ResultFolderMessage(const QString &folder)
{
    return QStringLiteral("结果文件夹不存在或无法写入：“") + folder + QStringLiteral("”");
}
