/*
 * Shows a critical box with only an OK button, owned by the given window and naming the path that
 * failed.
 */
#include "SettingsWriteFailure.h"

#include "Desktop.h"

void ShowSettingsWriteFailure(Desktop &desktop, QWidget *owner, const QString &path)
{
    desktop.showMessage({ owner,
        QStringLiteral("无法写入到") + path + QStringLiteral("\n可能该文件为只读属性或者不允许操作：（"),
        QStringLiteral("Brimtoller"), QMessageBox::Critical, QMessageBox::Ok, QMessageBox::NoButton });
}
