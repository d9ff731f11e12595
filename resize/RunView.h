#pragma once

#include "EncoderOptions.h"

#include <QString>

#include <cstdint>
#include <filesystem>

/// A modal message from the run. The window shows it and returns when the user has closed it.
struct RunNotice
{
    enum class Icon { Information, Warning, Error };
    QString text;
    QString caption;
    Icon icon = Icon::Warning;
    bool owned = true; // owned by the main window; false for a box without an owner
};

/// Choices that hold for a whole run, read when it starts.
struct RunChoices
{
    int jobs = 1; // encoders at once, at least 1
    bool keepWholeTag = false; // the result keeps the source's whole tag, not only its seven texts
    Priority priority = Priority::Normal;
};

/// What the run needs of the window: its rows, its choices, its displays and its notices.
/// Everything is called on the GUI thread.
class RunView
{
public:
    virtual ~RunView();

    virtual int rowCount() const = 0;
    virtual bool isRowChecked(int row) const = 0;
    virtual QString rowSource(int row) const = 0;
    virtual void uncheckRow(int row) = 0;
    /// Scrolls the file list down by `pixels`.
    virtual void scrollList(int pixels) = 0;

    virtual RunChoices runChoices() const = 0;
    /// The encoder's settings, read again for each file.
    virtual EncoderOptions encoderOptions() const = 0;
    /// The bytes the tags of a source's result will take.
    virtual std::int64_t resultTagBytes(const std::filesystem::path &source) const = 0;
    /// What the encoders' outputs for the run's files grow to in all, as estimated when the run
    /// started; 0 when unknown.
    virtual std::int64_t expectedOutputBytes() const = 0;
    virtual QString applicationTitle() const = 0;
    /// The number of checked rows as they were last counted.
    virtual int checkedCount() const = 0;
    /// Seconds the run has taken so far, as the window's clock counts them.
    virtual int elapsedSeconds() const = 0;

    virtual void ShowProgress(
        int filePercent, int totalPercent, const QString &fileName, int estimatedSeconds)
        = 0;
    virtual void ClearProgress() = 0;
    virtual void ShowFilesDone(int done, int checked) = 0;
    virtual void resetFileProgress() = 0;
    virtual void notify(const RunNotice &notice) = 0;
    /// The run ended with at least one file done: beep, and alert the user when the window is minimised.
    virtual void announceFinished() = 0;
    /// The run has returned, whichever way it ended.
    virtual void WorkerTerminate() = 0;
};
