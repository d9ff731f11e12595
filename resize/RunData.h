#pragma once

#include "EncoderOptions.h"
#include "LameOutput.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

/// One file a run is asked to resize.
struct RunItem
{
    int id = 0; // the caller's name for it (the window's row, the batch mode's index)
    std::filesystem::path source;
    std::filesystem::path target; // where its result goes
    /// What the estimate of its result needs, when the file could be estimated; the run's total
    /// counts only estimated files.
    std::optional<EstimateBasis> basis;
    std::int64_t resultTagBytes = 0; // the tags its result will carry
};

/// What holds for every file of a run.
struct RunSettings
{
    int bitrate = 0; // kbit/s
    int quality = 0; // 0 (best, slowest) to 9
    ChannelMode channelMode = ChannelMode::Auto;
    int niceValue = 0;
    int jobs = 1; // encoders at once, at least 1
    bool keepWholeTag = false; // the result keeps the source's whole tag, not only its seven texts
    /// When set, only results at least this many percent smaller than their sources are kept: a
    /// file whose estimate saves less is not encoded, a result that saves less is discarded.
    std::optional<int> minSaving;
    /// Results go below this folder (made as needed); empty when they lie beside their sources. A
    /// file whose result there is newer than the file is skipped, and the folder must still be
    /// usable when each file begins.
    std::filesystem::path resultFolder;
    bool keepTimes = false; // a result takes its source's modification time
    /// Each result takes its source's name and the original goes to the Trash; the items' targets
    /// are then their sources.
    bool replace = false;
};

/// How one file of a run ended.
struct FileOutcome
{
    enum class Kind {
        Done, // the result is in place with its tag
        TagNotWritten, // the result is in place, but its tag could not be written (`error`); counts as done
        SourceMissing,
        SourceUnreadable, // `error` tells why
        NoStream, // no usable MPEG stream: nothing to re-encode
        EncoderFailed, // the encoder ended badly; its output was discarded
        EncoderNotStarted, // the encoder could not be run; the run ends
        TooShort, // the result is shorter than its source; it was discarded
        NoSpace, // the file system of the result lacks room; the run ends
        NotWritable, // the result could not be made or given its name; `error` tells why
        ResultNameTooLong, // the result's name is longer than its folder's file system allows
        Stopped, // a stop ended its encoder
        SkippedNotSmaller, // its estimate saves too little: not encoded
        SkippedTooLittleSaving, // its result saved too little (`savingPercent`): discarded
        SkippedExists, // a result newer than the file already lies at its target
        TargetCollision, // an earlier file of the run has the same target
        TargetIsSource, // its target is the file itself
        ResultFolderMissing, // the folder results go into cannot take them (any more)
        NotReplaced, // the original could not go to the Trash (`folder`, `error`): the result was discarded
    };

    int id = 0;
    Kind kind = Kind::Done;
    std::int64_t sourceBytes = 0; // the whole source file
    std::int64_t resultBytes = 0; // the whole result file, when there is one
    int seconds = 0; // the run's clock while the file was encoded
    double sourceDuration = 0.0; // TooShort: both durations, in seconds
    double resultDuration = 0.0;
    std::filesystem::path mountPoint; // NoSpace: where the file system of the result is mounted
    std::filesystem::path folder; // ResultFolderMissing, NotReplaced: the folder concerned
    std::string encoderError; // EncoderFailed: the encoder's last line on its standard error
    int error = 0; // SourceUnreadable, NotWritable, TagNotWritten: the system's error number, 0 when none
    int savingPercent = 0; // SkippedTooLittleSaving: what the discarded result saved, rounded half up

    bool done() const { return kind == Kind::Done || kind == Kind::TagNotWritten; }
    bool skipped() const
    {
        return kind == Kind::SkippedNotSmaller || kind == Kind::SkippedTooLittleSaving
            || kind == Kind::SkippedExists;
    }
};

/// How much smaller `result` is than `source`, in percent rounded half up; negative when larger.
int SavingPercent(std::int64_t source, std::int64_t result);

/// Whether `result` is at least `minSaving` percent smaller than `source`.
bool SavesEnough(std::int64_t source, std::int64_t result, int minSaving);

/// What a poll of a run shows.
struct RunProgressReport
{
    int id = 0; // the file the file bar follows: the one that started first among those running
    int filePercent = 0; // its output against what it should reach, 0 to 100
    int totalPercent = 0; // all output of the run against the estimated total, 0 to 100
    int estimatedSeconds = 0; // projected length of the whole run
    int elapsedSeconds = 0;
};

/// How a run ended, and what it did.
struct RunSummary
{
    enum class Ending {
        Completed, // every item was dealt with
        Stopped, // asked to stop, or a lack of room ended it
        EncoderNotStarted, // an encoder could not be run
    };

    Ending ending = Ending::Completed;
    int done = 0;
    int skipped = 0;
    int failed = 0;
    int stopped = 0;
    std::int64_t sourceBytes = 0; // of the files done
    std::int64_t resultBytes = 0;
    int seconds = 0; // the run's clock
};
