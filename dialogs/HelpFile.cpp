#include "HelpFile.h"

#include "Desktop.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QWidget>

QString HelpFilePath(const QString &programFolder)
{
    for (const QString &folder : { programFolder, programFolder + QStringLiteral("../share/brimtoller/") }) {
        const QFileInfo page(QDir::cleanPath(folder + QStringLiteral("Help.html")));
        if (page.isFile())
            return page.absoluteFilePath();
    }
    return QString();
}

namespace {

void WarnNoHelp(QWidget *owner, Desktop &desktop)
{
    desktop.showMessage({ owner, QStringLiteral("对不起，该版本中帮助文件不可用：（"),
        QStringLiteral("Brimtoller"), QMessageBox::Warning, QMessageBox::Ok, QMessageBox::NoButton });
}

} // namespace

void OpenHelpFile(QWidget *owner, Desktop &desktop, const QString &programFolder)
{
    const QString path = HelpFilePath(programFolder);
    if (path.isEmpty()) {
        WarnNoHelp(owner, desktop);
        return;
    }
    // The launcher answers later; by then the window that asked may have closed, and the warning
    // goes without an owner.
    desktop.openWithLauncher(path, [owner = QPointer<QWidget>(owner), &desktop](bool ok) {
        if (!ok)
            WarnNoHelp(owner.data(), desktop);
    });
}
