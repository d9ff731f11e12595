#pragma once

#include "Desktop.h"

#include <QObject>

/// The real desktop: Qt's message boxes and file dialog, the prompt dialog, the system beep, and
/// notifications through the session bus's org.freedesktop.Notifications service, the task's progress
/// as the launcher-entry Update signal that docks and task managers listen for, and the launcher
/// "xdg-open" found on the PATH.
class QtDesktop : public Desktop
{
public:
    QMessageBox::StandardButton showMessage(const MessageBoxSpec &message) override;
    QStringList chooseFiles(QWidget *owner, const QString &folder, const QString &filter) override;
    QString chooseFolder(QWidget *owner, const QString &folder) override;
    int askAboutResizedFile(QWidget *owner, const QString &fileName, int osVersionNumber) override;
    void beep() override;
    void alert(QWidget *window) override;
    void notify(const QString &summary, const QString &body) override;
    void showTaskProgress(std::optional<double> progress) override;
    void openUrl(const QUrl &url) override;
    void openWithLauncher(const QString &target, std::function<void(bool ok)> done) override;

private:
    // Parent of the launcher processes still running. Going away first cuts their connections, so a
    // launcher killed when the program ends reports to nobody.
    QObject m_launchers;
};
