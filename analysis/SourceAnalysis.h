#pragma once

#include "LameOutput.h"
#include "MpegHeader.h"
#include "TagBounds.h"
#include "VbrHeader.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>

class ByteSource;

/// What the file list and the estimate learn of a file cheaply: its tags' headers and footers,
/// its first frame (with the frame after it) and nothing of the audio beyond.
struct SourceAnalysis
{
    enum class Outcome {
        Missing, // no such file
        Unreadable, // a folder, a device, no permission, a failed read
        NoSync, // no frame sync after the leading tags
        SyncFound, // see `header` for whether it leads to a usable frame
    };

    Outcome outcome = Outcome::NoSync;
    std::int64_t fileSize = 0;
    TagBounds tags;

    /// The first offset after the leading tags whose first eleven bits are set, and the four bytes
    /// a window read there holds (see HeaderSearch); the list judges the header in these bytes.
    std::int64_t syncOffset = -1;
    std::array<std::uint8_t, 4> syncBytes {};

    /// The first frame: the first one confirmed by the frame after it, looked for from the sync on
    /// through a bounded stretch of junk; failing that, the header at the sync when it decodes.
    std::optional<MpegHeader> header;
    std::int64_t firstFrameOffset = -1;
    bool confirmed = false; // the frame after the first one agrees with it
    bool encoderSyncsEarly = false; // as FrameChain::encoderSyncsEarly, for the junk seen here
    std::optional<VbrHeader> vbr;
    bool vbrCountUsed = false; // the VBR header's frame count agrees with the bytes and is used

    /// The audio's duration: from the VBR header's frame count where it is used, else the audio
    /// bytes between the tags at the first frame's bitrate.
    double durationSeconds = 0.0;
    /// The samples per channel the encoder will decode: LAME drops the delay and padding its own
    /// tag announces, or else its decoder's delay.
    std::int64_t encoderSamples = 0;

    /// Enough for the estimate at any preset.
    EstimateBasis basis() const;
    /// The source must be resampled for `targetBitrate` (MPEG 2 or 2.5 above 160 kbit/s).
    bool needsResample(int targetBitrate) const { return NeedsResample(basis(), targetBitrate); }
};

/// The pieces an analysis of a file reads (see FileBytes): small, because it looks at a few places and the
/// first frame usually sits right behind the tags.
inline constexpr std::size_t SourceAnalysisChunkBytes = 8 * 1024;

/// Analyses the bytes.
SourceAnalysis AnalyseSource(ByteSource &bytes);

/// Analyses a file, reading its tags' headers, the stretch around its first frame and its end.
SourceAnalysis AnalyseSource(const std::filesystem::path &path);
