// Feeds arbitrary bytes to the frame chain and checks that the walk accounts for every byte, that
// its counts hold together, and that the cheap analysis finds the same first frame.
#include "FrameChain.h"
#include "ResultCheck.h"
#include "SourceAnalysis.h"
#include "SpanBytes.h"

#include <cmath>
#include <cstdlib>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

constexpr std::int64_t CheapSearchBytes = 64 * 1024; // how far the cheap analysis looks past the sync

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    SpanBytes bytes(std::span<const std::uint8_t>(data, size));
    const FrameChain chain = WalkFrameChain(bytes);
    Check(chain.outcome == FrameChain::Outcome::Walked);
    Check(chain.fileSize == static_cast<std::int64_t>(size));

    const std::int64_t leading = chain.tags.leadingEnd;
    const std::int64_t audioEnd = chain.tags.trailingStart;
    if (chain.firstFrameOffset < 0) {
        Check(chain.frames == 0 && chain.frameBytes == 0 && chain.skippedBytes == 0 && !chain.firstHeader);
        Check(!chain.usable() && !chain.encoderSyncsEarly);
    } else {
        Check(leading <= chain.firstFrameOffset && chain.firstFrameOffset < audioEnd);
        Check(chain.frames >= 1 && chain.firstHeader.has_value());
        // Junk before the first frame, the frames and the skipped stretches make up the audio.
        Check(chain.firstFrameOffset + chain.frameBytes + chain.skippedBytes == audioEnd);
        Check(chain.audioFrames == chain.frames - (chain.vbr ? 1 : 0));
        Check(chain.frames * 4 <= chain.frameBytes);
    }
    Check(std::isfinite(chain.durationSeconds) && chain.durationSeconds >= 0.0);
    Check(std::isfinite(chain.walkedSeconds) && chain.walkedSeconds >= 0.0);
    Check(chain.vbrCountUsed || chain.durationSeconds == chain.walkedSeconds);
    Check(chain.usable() == (chain.frames >= 2));
    if (chain.usable())
        Check(CheckResult(chain, chain) == ResultCheck::Matches);
    else
        Check(CheckResult(chain, chain) == ResultCheck::Unusable);

    // Up to its limit, the cheap analysis finds the frame the walk starts from.
    SpanBytes again(std::span<const std::uint8_t>(data, size));
    const SourceAnalysis analysis = AnalyseSource(again);
    if (chain.firstFrameOffset >= 0 && chain.firstFrameOffset < analysis.syncOffset + CheapSearchBytes) {
        Check(analysis.confirmed);
        Check(analysis.firstFrameOffset == chain.firstFrameOffset);
        Check(analysis.encoderSyncsEarly == chain.encoderSyncsEarly);
        Check(analysis.vbrCountUsed == chain.vbrCountUsed);
    }
    if (analysis.confirmed)
        Check(analysis.firstFrameOffset == chain.firstFrameOffset);
    return 0;
}
