#pragma once

#include "FrameChain.h"
#include "RunData.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>

class ResultFile;

// The work a run does on each file's bytes: reading its source before the encoder starts, and checking,
// tagging and placing the result after the encoder has ended. A file may be many gigabytes on a slow disk,
// so the run does this on a worker thread: these functions touch no Qt object and report only through
// what they return.

/// The length of the file at `path`; 0 when there is none.
std::int64_t SizeOnDisk(const std::filesystem::path &path);

/// What the walk of a source found: what its encoder is given, and what its result should come to.
struct PreparedFile
{
    /// Set when the file is not to be encoded: NoStream, SkippedNotSmaller.
    std::optional<FileOutcome::Kind> refused;
    FrameChain chain; // the source's, which the result must match
    std::int64_t sourceBytes = 0;
    double estimate = 0.0; // the estimated size of its result, tags included
    float expectedSize = 0.0f; // what the encoder's output grows to
    bool resample = false; // the encoder resamples to 44.1 kHz
};

/// Walks and estimates the source of `item`. Once `stop` is set the walk ends early and what it returns
/// is of no use.
PreparedFile PrepareFile(const RunItem &item, const RunSettings &settings, const std::atomic<bool> &stop);

/// Finishes a file whose encoder ended well: checks that the result is as long as its source, gives it
/// the source's tag, and puts it in place, or discards it. `outcome` comes filled with what the run knows
/// (id, sizes, seconds); the kind and what goes with it are set here.
FileOutcome FinishFile(const RunItem &item, const RunSettings &settings, const FrameChain &sourceChain,
    ResultFile &output, FileOutcome outcome);
