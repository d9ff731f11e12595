#pragma once

#include <cstdint>

/// What the size estimate needs to know of a source: a few numbers, kept per file, from which
/// the figure for any preset follows without reading the file again.
struct EstimateBasis
{
    std::int64_t encoderSamples = 0; // samples per channel the encoder decodes from the source
    std::int32_t sampleRate = 0; // of the source, Hz
    bool mono = false; // the source has a single channel
    bool lowSampleRate = false; // MPEG 2 or 2.5: resampled to 44.1 kHz for targets above 160 kbit/s
    /// The leading tag the encoder copies into the start of its output when it reads the file.
    std::int64_t copiedTagBytes = 0;
    /// The encoder is fed the audio only, from the first frame on (see FrameChain::encoderSyncsEarly),
    /// and so copies no tag.
    bool feedFromFirstFrame = false;
};

/// The stream LAME 3.100 writes for a constant bitrate ("-b"), as it chooses it.
struct LameOutputFormat
{
    int sampleRate = 0; // Hz
    int bitrate = 0; // kbit/s, the target except where the sample rate caps it
    int samplesPerFrame = 0;
    int infoFrameBytes = 0; // its Info frame in front of the audio; 0 when the frame is too small for it
};

/// Whether the encoder is told to resample the source to 44.1 kHz: an MPEG 2 or 2.5 source can
/// keep its rate only up to 160 kbit/s.
bool NeedsResample(const EstimateBasis &basis, int targetBitrate);

/// The output LAME makes of the source at `targetBitrate`. Without a rate of its own ("--resample"),
/// LAME lowers the sample rate for low bitrates, further for stereo than for mono ("-m m" or a
/// mono source), and never raises it; at 8 to 12 kHz (MPEG 2.5) it writes at most 64 kbit/s.
LameOutputFormat LameOutputFor(const EstimateBasis &basis, int targetBitrate, bool monoOutput);

/// The bytes of LAME's stream: its Info frame and every audio frame. LAME puts 576 samples of
/// delay in front and pads the end to a whole frame, with at least 576 samples more.
std::int64_t LameStreamBytes(const EstimateBasis &basis, int targetBitrate, bool monoOutput);

/// What the result file will take: the encoder's stream plus the tags the transfer writes.
std::int64_t EstimateResultBytes(
    const EstimateBasis &basis, int targetBitrate, std::int64_t resultTagBytes, bool monoOutput = false);

/// What the encoder's own output grows to while it runs: its stream, behind the copy of the
/// source's leading tag unless it is fed the audio only.
std::int64_t ExpectedEncoderOutputBytes(
    const EstimateBasis &basis, int targetBitrate, bool monoOutput = false);
