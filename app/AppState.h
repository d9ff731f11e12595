#pragma once

#include "Settings.h"

#include <QString>

/// The values that live as long as the program: the last count of checked rows, the seconds the
/// current run's display shows, the settings last read from the file, the folders of the latest
/// add, and the application title that message captions and the task's text show.
struct AppState
{
    int ElapsedSeconds = 0; // timer ticks since the run began; 0 while idle
    int CheckedCount = 0;
    // As last read. The window's own choices (quality, preset, mode, priority) are then the
    // controls' to keep; the add-files dialog opens in LastFolder.
    Settings settings;
    QString BatchFolder;
    QString TargetFolder;
    QString ApplicationTitle = QStringLiteral("Brimtoller");
};
