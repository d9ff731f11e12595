#include "FileWork.h"

#include "ByteSource.h"
#include "EncoderArguments.h"
#include "FileBytes.h"
#include "ReplaceWithResult.h"
#include "ResultCheck.h"
#include "ResultFile.h"
#include "SourceAnalysis.h"
#include "SourceFile.h"
#include "TagTransfer.h"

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
void TakeFromSource(const std::filesystem::path &result, const std::filesystem::path &source, bool keepTime)
{
    struct stat info = {};
    if (::stat(source.c_str(), &info) != 0)
        return;
    const int fd = ::open(result.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    [[maybe_unused]] const int grouped = ::fchown(fd, static_cast<uid_t>(-1), info.st_gid);
    ::fchmod(fd, info.st_mode & 0666);
    if (keepTime) {
        const struct timespec times[2] = { info.st_atim, info.st_mtim };
        ::futimens(fd, times);
    }
    ::close(fd);
}

} // namespace

std::int64_t SizeOnDisk(const std::filesystem::path &path)
{
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    return error ? 0 : static_cast<std::int64_t>(size);
}

PreparedFile PrepareFile(const RunItem &item, const RunSettings &settings, const std::atomic<bool> &stop)
{
    PreparedFile prepared;
    const SourceFile file(item.source);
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
        || EncoderArguments(prepared.resample, chain.layer(), options, item.source, item.target).empty()) {
        prepared.refused = FileOutcome::Kind::NoStream;
        return prepared;
    }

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

FileOutcome FinishFile(const RunItem &item, const RunSettings &settings, const FrameChain &sourceChain,
    ResultFile &output, FileOutcome outcome)
{
    // The encoder's exit code proves nothing: the result must be as long as its source.
    const FrameChain result = WalkFrameChain(output.temporary());
    if (CheckResult(sourceChain, result) != ResultCheck::Matches) {
        output.discard();
        outcome.kind = FileOutcome::Kind::TooShort;
        outcome.resultDuration = result.usable() ? result.durationSeconds : 0.0;
        outcome.sourceDuration = sourceChain.durationSeconds;
        return outcome;
    }
    // The encoder copied the source's ID3v2 tag; it gives way to the tag the result keeps.
    const bool tagged = TransferTags(item.source, output.temporary(), settings.keepWholeTag);
    // Only a result that saves enough, tags included, takes the place of whatever lies under its name.
    if (const std::int64_t resultBytes = SizeOnDisk(output.temporary());
        settings.minSaving && !SavesEnough(outcome.sourceBytes, resultBytes, *settings.minSaving)) {
        output.discard();
        outcome.kind = FileOutcome::Kind::SkippedTooLittleSaving;
        outcome.savingPercent = SavingPercent(outcome.sourceBytes, resultBytes);
        return outcome;
    }
    TakeFromSource(output.temporary(), item.source, settings.keepTimes || settings.replace);
    if (settings.replace) {
        const ReplaceOutcome replaced
            = ReplaceWithResult(item.source, output.temporary(), TrashEnvironment::FromProcess());
        if (!replaced.ok() && !replaced.path.filename().string().ends_with(".brim-replacing")) {
            output.discard();
            outcome.kind = FileOutcome::Kind::NotReplaced;
            outcome.error = replaced.error;
            outcome.folder = replaced.path;
            return outcome;
        }
        // The result has taken the source's name (at worst only the original's last move into the
        // Trash is still to come).
        output.release();
        outcome.kind = tagged ? FileOutcome::Kind::Done : FileOutcome::Kind::TagNotWritten;
        outcome.resultBytes = SizeOnDisk(item.source);
        return outcome;
    }
    errno = 0;
    if (!output.commit()) {
        outcome.error = errno;
        output.discard();
        outcome.kind = FileOutcome::Kind::NotWritable;
        return outcome;
    }
    outcome.kind = tagged ? FileOutcome::Kind::Done : FileOutcome::Kind::TagNotWritten;
    outcome.resultBytes = SizeOnDisk(item.target);
    return outcome;
}
