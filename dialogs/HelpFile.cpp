/*
 * Finds the help page in one of two folders and hands it to the desktop launcher. A missing page
 * and a launcher that fails both get the same warning text.
 */
#include "HelpFile.h"

#include "Desktop.h"

#include <QDir>
#include <QFileInfo>
#include <QWidget>

QString HelpFilePath(const QString &programFolder)
{
    // The folder beside the program is tried first; cleanPath folds the "..", so
    // "/opt/app/bin/../share/" becomes "/opt/app/share/".
    for (const QString &folder : { programFolder, programFolder + QStringLiteral("../share/brimtoller/") }) {
        const QFileInfo page(QDir::cleanPath(folder + QStringLiteral("Help.html")));
        if (page.isFile())
            return page.absoluteFilePath();
    }
    return QString();
}

namespace {

const QString NoHelp = QStringLiteral("对不起，该版本中帮助文件不可用：（");

} // namespace

void OpenHelpFile(QWidget *owner, Desktop &desktop, const QString &programFolder)
{
    const QString path = HelpFilePath(programFolder);
    if (path.isEmpty()) {
        ShowWarning(owner, desktop, NoHelp);
        return;
    }
    OpenOrWarn(owner, desktop, path, NoHelp);
}
