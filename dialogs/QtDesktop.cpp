#include "QtDesktop.h"

#include "TfrmYesNo.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileDialog>
#include <QProcess>
#include <QUrl>
#include <QVariantMap>

#include <algorithm>

#include <memory>
#include <utility>

QMessageBox::StandardButton QtDesktop::showMessage(const MessageBoxSpec &message)
{
    QMessageBox box(message.icon, message.caption, message.text, message.buttons, message.owner);
    // Texts carry file names and paths, which may contain anything that looks like markup.
    box.setTextFormat(Qt::PlainText);
    if (message.defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(message.defaultButton);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

QStringList QtDesktop::chooseFiles(QWidget *owner, const QString &folder, const QString &filter)
{
    QFileDialog dialog(owner, QString(), folder, filter);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

QString QtDesktop::chooseFolder(QWidget *owner, const QString &folder)
{
    QFileDialog dialog(owner, QString(), folder);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

int QtDesktop::askAboutResizedFile(QWidget *owner, const QString &fileName, int osVersionNumber)
{
    TfrmYesNo prompt(*this, osVersionNumber, owner);
    prompt.setFileName(fileName);
    return prompt.exec();
}

void QtDesktop::beep()
{
    QApplication::beep();
}

void QtDesktop::alert(QWidget *window)
{
    QApplication::alert(window);
}

void QtDesktop::notify(const QString &summary, const QString &body)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("/org/freedesktop/Notifications"), QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("Notify"));
    // Application name, id to replace (none), icon, summary, body, actions, hints, time-out (the
    // server's own).
    call << QStringLiteral("Brimtoller") << 0u << QString() << summary << body << QStringList()
         << QVariantMap() << -1;
    // Sent without waiting for the reply: a missing service only makes an error reply nobody reads.
    bus.send(call);
}

void QtDesktop::showTaskProgress(std::optional<double> progress)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/com/brimtoller/LauncherEntry"),
        QStringLiteral("com.canonical.Unity.LauncherEntry"), QStringLiteral("Update"));
    // The entry is named by the desktop file the program was started from (brimtoller.desktop).
    QVariantMap properties;
    properties.insert(QStringLiteral("progress"), progress ? std::clamp(*progress, 0.0, 1.0) : 0.0);
    properties.insert(QStringLiteral("progress-visible"), progress.has_value());
    signal << QStringLiteral("application://brimtoller.desktop") << properties;
    bus.send(signal);
}

void QtDesktop::openUrl(const QUrl &url)
{
    QDesktopServices::openUrl(url);
}

void QtDesktop::openWithLauncher(const QString &target, std::function<void(bool ok)> done)
{
    auto *launcher = new QProcess(&m_launchers);
    // Whatever the launcher has to say goes where the program's own messages go.
    launcher->setProcessChannelMode(QProcess::ForwardedChannels);
    // Shared by both signals so that the answer goes out once: a crash is both an error and an end.
    auto pending = std::make_shared<std::function<void(bool)>>(std::move(done));
    auto report = [launcher, pending](bool ok) {
        if (!*pending)
            return;
        const auto answer = std::exchange(*pending, nullptr);
        launcher->deleteLater();
        answer(ok);
    };
    // Queued, as a launcher that cannot be started is told of inside start() itself.
    QObject::connect(
        launcher, &QProcess::errorOccurred, &m_launchers,
        [report](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart)
                report(false);
        },
        Qt::QueuedConnection);
    QObject::connect(
        launcher, &QProcess::finished, &m_launchers, [report](int exitCode, QProcess::ExitStatus status) {
            report(status == QProcess::NormalExit && exitCode == 0);
        });
    launcher->start(QStringLiteral("xdg-open"), { target });
}
