#pragma once

#include "AnalyseFile.h"
#include "RunData.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

/// Where a row stands in the latest run that it was part of.
struct RowStatus
{
    enum class Phase : std::uint8_t {
        None, // no run has had it yet
        Waiting, // in the run, not started
        Encoding, // its encoder runs
        Ended, // `outcome` tells how
    };

    Phase phase = Phase::None;
    int percent = 0; // Encoding: how far its result has grown
    std::optional<FileOutcome> outcome; // Ended
};

/// One row of the file list: the source, the result it will get, what is known of their sizes and
/// whether the next run processes it. The list makes its texts from these when it shows them.
/// The paths are the bytes the file system gave, which need not be UTF-8: only the texts shown
/// (PathText) stand for such bytes with U+FFFD.
struct FileRow
{
    std::filesystem::path source; // full path of the source file
    /// Full path of the result: the source without its last four bytes + ".lite.mp3".
    std::filesystem::path target;
    std::optional<std::int64_t> sourceBytes; // the source's length; nothing when it could not be opened
    /// The latest estimate, at the preset selected then; it keeps what the estimate at any other
    /// preset needs, so that no further reading of the file is needed.
    FileEstimate estimate;
    bool checked = true;
    RowStatus status;
    /// What tells it from every other row (RowKeyMaker); rows without keys are never the same file.
    std::string sourceKey;
    std::string targetKey;
};
