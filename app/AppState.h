#pragma once

#include <QString>

#include <cstdint>

/// The values that live as long as the program: what the run's results should grow to, the last
/// count of checked rows, the seconds the current run has taken, how files from earlier runs are added, the
/// folders of the latest add, and the application title that message captions and the task's text show.
struct AppState
{
    /// What the encoders' outputs for the run's checked rows grow to, summed from their estimates
    /// when the run starts; the total bar compares the results' growth with it.
    std::int64_t RunOutputBytes = 0;
    int ElapsedSeconds = 0; // timer ticks since the run began; 0 while idle
    int CheckedCount = 0;
    std::uint8_t AddFilesMode = 3; // 1 never, 2 always, 3 ask
    bool KeepTag = false;          // results keep the source's whole tag
    int Jobs = 0;                  // encoders at once: 0 automatic, 1 to 16
    QString BatchFolder;
    QString TargetFolder;
    QString ApplicationTitle = QStringLiteral("Brimtoller");
};
