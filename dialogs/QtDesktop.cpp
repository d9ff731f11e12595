#include "QtDesktop.h"

#include "TfrmYesNo.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QUrl>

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

void QtDesktop::beep() { QApplication::beep(); }

void QtDesktop::alert(QWidget *window) { QApplication::alert(window); }

void QtDesktop::openUrl(const QUrl &url) { QDesktopServices::openUrl(url); }
