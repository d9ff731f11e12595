#pragma once

#include "Desktop.h"

#include <QUrl>

#include <deque>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

/// Stands in for the desktop in widget tests: records every message box, file dialog, prompt, beep,
/// alert, notification, task-bar progress, shell request and launcher request, and answers from queues the
/// test fills. A message box without a queued answer takes its default button (or OK); a file dialog without
/// one is cancelled; a prompt without one answers "No".
class FakeDesktop : public Desktop
{
public:
    QMessageBox::StandardButton showMessage(const MessageBoxSpec &message) override
    {
        messages.push_back(message);
        if (onMessage)
            onMessage(message);
        if (!answers.empty()) {
            const auto answer = answers.front();
            answers.pop_front();
            return answer;
        }
        return message.defaultButton != QMessageBox::NoButton ? message.defaultButton : QMessageBox::Ok;
    }

    QStringList chooseFiles(QWidget *owner, const QString &folder, const QString &filter) override
    {
        dialogs.push_back({ owner, folder, filter });
        if (fileChoices.empty())
            return {};
        QStringList chosen = fileChoices.front();
        fileChoices.pop_front();
        return chosen;
    }

    QString chooseFolder(QWidget *owner, const QString &folder) override
    {
        folderDialogs.push_back({ owner, folder, QString() });
        if (folderChoices.empty())
            return {};
        const QString chosen = folderChoices.front();
        folderChoices.pop_front();
        return chosen;
    }

    int askAboutResizedFile(QWidget *owner, const QString &fileName, int osVersionNumber) override
    {
        prompts.push_back({ owner, fileName, osVersionNumber });
        if (promptAnswers.empty())
            return 7;
        const int answer = promptAnswers.front();
        promptAnswers.pop_front();
        return answer;
    }

    void beep() override { ++beeps; }
    void alert(QWidget *window) override { alerts.push_back(window); }
    void notify(const QString &summary, const QString &body) override
    {
        notifications.push_back({ summary, body });
    }
    void showTaskProgress(std::optional<double> progress) override { taskProgress.push_back(progress); }
    void openUrl(const QUrl &url) override { opened.push_back(url); }
    void openWithLauncher(const QString &target, std::function<void(bool ok)> done) override
    {
        launches.push_back({ target, std::move(done) });
        if (launcherAnswer)
            launches.back().done(*launcherAnswer);
    }

    struct FileDialog
    {
        QWidget *owner;
        QString folder;
        QString filter;
    };
    std::vector<FileDialog> folderDialogs; // the folder dialogs opened, with an empty filter
    std::deque<QString> folderChoices; // what each folder dialog returns; empty: cancelled
    struct Notification
    {
        QString summary;
        QString body;
    };
    struct Prompt
    {
        QWidget *owner;
        QString fileName;
        int osVersionNumber;
    };

    std::vector<MessageBoxSpec> messages;
    std::deque<QMessageBox::StandardButton> answers;
    std::function<void(const MessageBoxSpec &)> onMessage;
    std::vector<FileDialog> dialogs;
    std::deque<QStringList> fileChoices;
    std::vector<Prompt> prompts;
    std::deque<int> promptAnswers;
    int beeps = 0;
    std::vector<QWidget *> alerts;
    std::vector<Notification> notifications;
    std::vector<std::optional<double>> taskProgress; // each report in order; no value: taken off
    std::vector<QUrl> opened;
    struct Launch
    {
        QString target;
        std::function<void(bool ok)> done; // a test without launcherAnswer answers through it
    };
    std::vector<Launch> launches;
    std::optional<bool> launcherAnswer = true; // how the launcher ends at once; none: left to the test
};
