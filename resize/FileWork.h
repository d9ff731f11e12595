#pragma once

#include "FrameChain.h"
#include "RunData.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>

class ResultFile;
class RunSource;

// The work a run does on each file's bytes: reading its source before the encoder starts, and checking,
// tagging and placing the result after the encoder has ended. A file may be many gigabytes on a slow disk,
// so the run does this on a worker thread: these functions touch no Qt object and report only through
// what they return.

/// The points of a file's way at which a test may change what lies in the result's folder.
enum class ResultStep {
    EncoderStarting, // the result's file exists; the encoder is about to be started
    EncoderEnded, // the encoder has ended well; its output is about to be checked
    TagsDue, // the output was checked; the tags are about to be written
    NameDue, // the result is complete; it is about to take its name
};
using ResultStepHook = std::function<void(ResultStep step)>;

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
    /// The result's tag will not fit the room the encoder's copy of the source's tag leaves, so the
    /// result is rewritten whole into a second file, which takes room as well while both exist.
    bool rewrittenCopy = false;
};

/// Walks and estimates `source`, the open source of `item`. Once `stop` is set the walk ends early and
/// what it returns is of no use.
PreparedFile PrepareFile(
    const RunItem &item, const RunSource &source, const RunSettings &settings, const std::atomic<bool> &stop);

/// Finishes a file whose encoder ended well: checks that the result is as long as its source, gives it
/// the tag of `source` (the open source) and its mode, group and (as the settings ask) time, and puts it
/// in place, or discards it. Both files are used only through their descriptors. `outcome` comes filled
/// with what the run knows (id, sizes, seconds); the kind and what goes with it are set here. `reached`
/// hears of TagsDue and NameDue.
FileOutcome FinishFile(const RunItem &item, const RunSettings &settings, const RunSource &source,
    const FrameChain &sourceChain, ResultFile &output, FileOutcome outcome,
    const ResultStepHook &reached = {});
