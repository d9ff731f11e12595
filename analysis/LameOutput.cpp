#include "LameOutput.h"

#include <algorithm>

namespace {

constexpr int ResampleRate = 44100;
constexpr std::int64_t EncoderDelay = 576; // samples LAME puts in front of the audio
constexpr std::int64_t LeastEndPadding = 576; // samples LAME adds at least after the audio
constexpr int InfoTagBytes = 156; // Xing/Info fields and LAME's tag, after the side information

// The highest sample rate LAME keeps at a constant bitrate, measured with LAME 3.100 at each
// preset; it follows the lowpass LAME picks for the bitrate.
int HighestRate(int bitrate, bool mono)
{
    if (mono) {
        if (bitrate < 40)
            return 22050;
        if (bitrate < 48)
            return 24000;
        if (bitrate < 64)
            return 32000;
        return 48000;
    }
    if (bitrate < 48)
        return 16000;
    if (bitrate < 56)
        return 22050;
    if (bitrate < 80)
        return 24000;
    if (bitrate < 112)
        return 32000;
    if (bitrate < 128)
        return 44100;
    return 48000;
}

bool IsMpeg1Rate(int sampleRate)
{
    return sampleRate >= 32000;
}

} // namespace

bool NeedsResample(const EstimateBasis &basis, int targetBitrate)
{
    return basis.lowSampleRate && targetBitrate > 160;
}

LameOutputFormat LameOutputFor(const EstimateBasis &basis, int targetBitrate, bool monoOutput)
{
    LameOutputFormat format;
    const bool mono = monoOutput || basis.mono;
    format.sampleRate = NeedsResample(basis, targetBitrate)
        ? ResampleRate
        : std::min(basis.sampleRate, HighestRate(targetBitrate, mono));
    format.bitrate = targetBitrate;
    if (format.sampleRate <= 12000)
        format.bitrate = std::min(format.bitrate, 64); // MPEG 2.5, as LAME limits it
    else if (!IsMpeg1Rate(format.sampleRate))
        format.bitrate = std::min(format.bitrate, 160); // the top of the MPEG 2 table
    format.samplesPerFrame = IsMpeg1Rate(format.sampleRate) ? 1152 : 576;

    if (format.sampleRate > 0) {
        // LAME writes its Info frame only where the frame (without padding) holds the header, the
        // side information and the tag.
        const int frameBytes = format.samplesPerFrame / 8 * format.bitrate * 1000 / format.sampleRate;
        const int sideInfo = IsMpeg1Rate(format.sampleRate) ? (mono ? 17 : 32) : (mono ? 9 : 17);
        if (frameBytes >= 4 + sideInfo + InfoTagBytes)
            format.infoFrameBytes = frameBytes;
    }
    return format;
}

std::int64_t LameStreamBytes(const EstimateBasis &basis, int targetBitrate, bool monoOutput)
{
    const LameOutputFormat format = LameOutputFor(basis, targetBitrate, monoOutput);
    if (format.sampleRate <= 0 || basis.sampleRate <= 0 || format.bitrate <= 0)
        return 0;
    const std::int64_t samples
        = std::max<std::int64_t>(basis.encoderSamples, 0) * format.sampleRate / basis.sampleRate;
    const std::int64_t perFrame = format.samplesPerFrame;
    const std::int64_t frames = (samples + EncoderDelay + LeastEndPadding + perFrame - 1) / perFrame;
    // Padding slots spread over the frames make their average length exact.
    const std::int64_t audio = frames * perFrame * format.bitrate * 125 / format.sampleRate;
    return format.infoFrameBytes + audio;
}

std::int64_t EstimateResultBytes(
    const EstimateBasis &basis, int targetBitrate, std::int64_t resultTagBytes, bool monoOutput)
{
    return LameStreamBytes(basis, targetBitrate, monoOutput) + std::max<std::int64_t>(resultTagBytes, 0);
}

std::int64_t ExpectedEncoderOutputBytes(const EstimateBasis &basis, int targetBitrate, bool monoOutput)
{
    return LameStreamBytes(basis, targetBitrate, monoOutput)
        + (basis.feedFromFirstFrame ? 0 : basis.copiedTagBytes);
}
