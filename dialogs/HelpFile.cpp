#include "HelpFile.h"

#include "Desktop.h"

#include <QFileInfo>
#include <QUrl>

void OpenHelpFile(QWidget *owner, Desktop &desktop, const QString &programFolder)
{
    const QString path = programFolder + QStringLiteral("Help.chm");
    if (QFileInfo(path).isFile()) {
        desktop.openUrl(QUrl::fromLocalFile(path));
        return;
    }
    desktop.showMessage({ owner, QStringLiteral("对不起，该版本中帮助文件不可用：（"), QStringLiteral("Brimtoller"),
                          QMessageBox::Warning, QMessageBox::Ok, QMessageBox::NoButton });
}
