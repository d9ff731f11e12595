#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QUrl;
class QWidget;

/// A modal message box as the program shows it.
struct MessageBoxSpec
{
    QWidget *owner = nullptr; // the window the box belongs to; none for an ownerless box
    QString text;
    QString caption;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

/// Everything the windows ask of the desktop around them: message boxes, the open-file dialog, the
/// prompt for files from earlier runs, the beep, the taskbar alert, the task's progress on the task bar,
/// desktop notifications and the shell's open requests.
/// The program uses QtDesktop; tests answer through a fake and check what would have been shown.
class Desktop
{
public:
    virtual ~Desktop();

    virtual QMessageBox::StandardButton showMessage(const MessageBoxSpec &message) = 0;
    /// The chosen files, or an empty list when the user cancelled.
    virtual QStringList chooseFiles(QWidget *owner, const QString &folder, const QString &filter) = 0;
    /// The chosen folder, or an empty text when the user cancelled.
    virtual QString chooseFolder(QWidget *owner, const QString &folder) = 0;
    /// The prompt for a file that is itself a result of an earlier run; returns the modal result of the
    /// button pressed (TfrmYesNo::Yes, YesToAll, No or NoToAll).
    virtual int askAboutResizedFile(QWidget *owner, const QString &fileName, int osVersionNumber) = 0;
    virtual void beep() = 0;
    virtual void alert(QWidget *window) = 0;
    /// A notification on the desktop, for a user who is looking elsewhere; nothing when the desktop
    /// has no notification service.
    virtual void notify(const QString &summary, const QString &body) = 0;
    /// The run's total progress (0 to 1) on the program's task-bar entry, for the docks that show it;
    /// no value takes the progress off the entry again.
    virtual void showTaskProgress(std::optional<double> progress) = 0;
    virtual void openUrl(const QUrl &url) = 0;
    /// Hands `target`, a file's path or an address, to the desktop's launcher (xdg-open) and returns
    /// at once. `done` is called once, later, with true when the launcher started and ended
    /// successfully, and false when it could not be started, failed or crashed.
    virtual void openWithLauncher(const QString &target, std::function<void(bool ok)> done) = 0;
};

/// A warning of the program's: caption "Brimtoller", an OK button, owned by `owner` (none: no window).
void ShowWarning(QWidget *owner, Desktop &desktop, const QString &text);

/// Hands `target` to the desktop's launcher; when the launcher cannot open it, warns with `warning`
/// in a box owned by `owner`, or by no window once `owner` has closed.
void OpenOrWarn(QWidget *owner, Desktop &desktop, const QString &target, const QString &warning);
