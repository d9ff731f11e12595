#include "Desktop.h"

#include <QPointer>
#include <QWidget>

Desktop::~Desktop() = default;

void ShowWarning(QWidget *owner, Desktop &desktop, const QString &text)
{
    desktop.showMessage({ owner, text, QStringLiteral("Brimtoller"), QMessageBox::Warning, QMessageBox::Ok,
        QMessageBox::NoButton });
}

void OpenOrWarn(QWidget *owner, Desktop &desktop, const QString &target, const QString &warning)
{
    // The launcher answers later; by then the window that asked may have closed, and the warning
    // goes without an owner.
    desktop.openWithLauncher(target, [owner = QPointer<QWidget>(owner), &desktop, warning](bool ok) {
        if (!ok)
            ShowWarning(owner.data(), desktop, warning);
    });
}
