#include "FileWork.h"

#include "ByteSource.h"
#include "EncoderArguments.h"
#include "FileBytes.h"
#include "FileIo.h"
#include "ReplaceWithResult.h"
#include "ResultCheck.h"
#include "ResultFile.h"
#include "RunSource.h"
#include "SourceAnalysis.h"
#include "TagTransfer.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The bytes of a file until a stop is asked for; from then on every read finds nothing and fails, so
// that a walk over a file of many gigabytes ends at once.
class StoppableBytes : public ByteSource
{
public:
    StoppableBytes(ByteSource &bytes, const std::atomic<bool> &stop)
        : m_bytes(bytes)
        , m_stop(stop)
    { }
    std::int64_t size() const override { return m_bytes.size(); }
    std::span<const std::uint8_t> read(std::int64_t offset, std::size_t count) override
    {
        if (m_stop.load(std::memory_order_relaxed)) {
            m_stopped = true;
            return {};
        }
        return m_bytes.read(offset, count);
    }
    bool failed() const override { return m_stopped || m_bytes.failed(); }

private:
    ByteSource &m_bytes;
    const std::atomic<bool> &m_stop;
    bool m_stopped = false;
};

// A result's permission bits are its source's, but never executable, set-user or set-group; its group
// is the source's where the user may set it; with `keepTime`, so is its modification time.
void TakeFromSource(int result, const struct stat &source, bool keepTime)
{
    [[maybe_unused]] const int grouped = ::fchown(result, static_cast<uid_t>(-1), source.st_gid);
    ::fchmod(result, source.st_mode & 0666);
    if (keepTime) {
        const struct timespec times[2] = { source.st_atim, source.st_mtim };
        ::futimens(result, times);
    }
}

// Whether a result of `chain` may need a second, rewritten copy for its tags (`tagBytes`, as
// ResultTagBytes counts them: the ID3v2 tag without padding, and an ID3v1 record). The encoder copies
// the source's leading ID3v2 tag (its header and the size it declares, padding included) when it
// reads the source from its start, and nothing when it is fed from the first frame on. The tag step
// writes the new ID3v2 tag into that room in place when it fits and leaves at most InPlaceSlackBytes
// over, and rewrites the whole result otherwise; an ID3v1 record is appended and needs no room. Which
// of the two counted bytes are the ID3v1 record is not known here, so the guess counts the copy
// unless the tag fits in place either way.
bool NeedsRewrittenCopy(const FrameChain &chain, std::int64_t tagBytes)
{
    constexpr std::int64_t InPlaceSlackBytes = 4096;
    constexpr std::int64_t Id3v1Bytes = 128;
    if (tagBytes <= 0)
        return false; // nothing to write: the result is left as it is
    const std::int64_t room = chain.encoderSyncsEarly ? 0 : chain.tags.encoderCopiedBytes;
    return tagBytes > room || room - (tagBytes - Id3v1Bytes) > InPlaceSlackBytes;
}

FrameChain WalkOpenFile(int descriptor)
{
    FileBytes bytes(descriptor, 0, std::max<std::int64_t>(FileSize(descriptor), 0), FrameChainChunkBytes);
    return WalkFrameChain(bytes);
}

void Reach(const ResultStepHook &reached, ResultStep step)
{
    if (reached)
        reached(step);
}

} // namespace

PreparedFile PrepareFile(
    const RunItem &item, const RunSource &file, const RunSettings &settings, const std::atomic<bool> &stop)
{
    PreparedFile prepared;
    if (!file.isOpen()) {
        prepared.refused = FileOutcome::Kind::NoStream;
        return prepared;
    }
    prepared.sourceBytes = file.size();

    // The frame chain decides what the encoder is given: its layer, whether it must resample,
    // and where its audio starts. Fewer than two frames is nothing to re-encode.
    {
        FileBytes bytes(file.descriptor(), 0, file.size(), FrameChainChunkBytes);
        StoppableBytes stoppable(bytes, stop);
        prepared.chain = WalkFrameChain(stoppable);
    }
    const FrameChain &chain = prepared.chain;
    const EncoderOptions options { settings.bitrate, settings.quality, settings.channelMode };
    prepared.resample = chain.firstHeader && chain.firstHeader->lowSampleRate() && settings.bitrate > 160;
    if (!chain.usable()
        || EncoderArguments(prepared.resample, chain.layer(), options, {}, "-", true).empty()) {
        prepared.refused = FileOutcome::Kind::NoStream;
        return prepared;
    }
    prepared.rewrittenCopy = NeedsRewrittenCopy(chain, item.resultTagBytes);

    // This file's own estimate: what its result will hold and what the encoder's output grows to.
    const bool mono = settings.channelMode == ChannelMode::Mono;
    FileBytes bytes(file.descriptor(), 0, file.size(), SourceAnalysisChunkBytes);
    StoppableBytes stoppable(bytes, stop);
    const SourceAnalysis analysis = AnalyseSource(stoppable);
    if (analysis.header) {
        const EstimateBasis basis = analysis.basis();
        prepared.estimate
            = static_cast<double>(EstimateResultBytes(basis, settings.bitrate, item.resultTagBytes, mono));
        prepared.expectedSize = static_cast<float>(ExpectedEncoderOutputBytes(basis, settings.bitrate, mono));
    } else {
        prepared.estimate = static_cast<double>(analysis.fileSize);
        prepared.expectedSize = static_cast<float>(analysis.fileSize);
    }
    if (settings.minSaving
        && !SavesEnough(
            prepared.sourceBytes, static_cast<std::int64_t>(prepared.estimate), *settings.minSaving))
        prepared.refused = FileOutcome::Kind::SkippedNotSmaller;
    return prepared;
}

FileOutcome FinishFile(const RunItem &item, const RunSettings &settings, const RunSource &source,
    const FrameChain &sourceChain, ResultFile &output, FileOutcome outcome, const ResultStepHook &reached)
{
    // The encoder's exit code proves nothing: the result must be as long as its source.
    const FrameChain result = WalkOpenFile(output.descriptor());
    if (CheckResult(sourceChain, result) != ResultCheck::Matches) {
        output.discard();
        outcome.kind = FileOutcome::Kind::TooShort;
        outcome.resultDuration = result.usable() ? result.durationSeconds : 0.0;
        outcome.sourceDuration = sourceChain.durationSeconds;
        return outcome;
    }
    Reach(reached, ResultStep::TagsDue);
    // The encoder copied the source's ID3v2 tag; it gives way to the tag the result keeps, in place
    // or in a second file that becomes the result.
    const TagTransferResult tags = TransferTags(source.descriptor(), output.descriptor(),
        settings.keepWholeTag, [&output] { return output.newFile(); });
    if (tags.rewritten)
        output.useNewFile();
    // A failed tag write may have left the result's start damaged: it is kept without its tag only
    // while its audio still matches the source.
    if (!tags.ok && tags.error != 0) {
        if (CheckResult(sourceChain, WalkOpenFile(output.descriptor())) != ResultCheck::Matches) {
            output.discard();
            outcome.kind = FileOutcome::Kind::NotWritable;
            outcome.error = tags.error;
            return outcome;
        }
    }
    // Only a result that saves enough, tags included, takes the place of whatever lies under its name.
    const std::int64_t resultBytes = std::max<std::int64_t>(FileSize(output.descriptor()), 0);
    if (settings.minSaving && !SavesEnough(outcome.sourceBytes, resultBytes, *settings.minSaving)) {
        output.discard();
        outcome.kind = FileOutcome::Kind::SkippedTooLittleSaving;
        outcome.savingPercent = SavingPercent(outcome.sourceBytes, resultBytes);
        return outcome;
    }
    TakeFromSource(output.descriptor(), source.status(), settings.keepTimes || settings.replace);
    outcome.kind = tags.ok ? FileOutcome::Kind::Done : FileOutcome::Kind::TagNotWritten;
    outcome.error = tags.ok ? 0 : tags.error;
    outcome.resultBytes = resultBytes;
    Reach(reached, ResultStep::NameDue);
    if (settings.replace) {
        // The result takes a short hidden name of its own beside the source first; the replace then
        // takes it from there only while that name still holds this file.
        errno = 0;
        const std::string hidden = ::fsync(output.descriptor()) == 0 ? output.placeHidden() : std::string();
        if (hidden.empty()) {
            outcome.kind = FileOutcome::Kind::NotWritable;
            outcome.error = errno;
            output.discard();
            return outcome;
        }
        const std::filesystem::path held = output.result().parent_path() / hidden;
        const ReplaceOutcome replaced
            = ReplaceWithResult(item.source, held, TrashEnvironment::FromProcess(), {}, output.descriptor());
        if (!replaced.ok() && !replaced.path.filename().string().ends_with(".brim-replacing")) {
            ::unlinkat(output.folder(), hidden.c_str(), 0);
            output.discard();
            outcome.kind = FileOutcome::Kind::NotReplaced;
            outcome.error = replaced.error;
            outcome.folder = replaced.path;
            return outcome;
        }
        // The result has taken the source's name (at worst only the original's last move into the
        // Trash is still to come).
        output.discard();
        return outcome;
    }
    errno = 0;
    if (!output.commit()) {
        outcome.error = errno;
        output.discard();
        outcome.kind = outcome.error == ENAMETOOLONG ? FileOutcome::Kind::ResultNameTooLong
                                                     : FileOutcome::Kind::NotWritable;
        return outcome;
    }
    return outcome;
}
