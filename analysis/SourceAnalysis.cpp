/*
 * Learns what it can of an MPEG audio file cheaply. It finds the tag bounds and searches past the
 * leading tags for a frame sync. It then tries to confirm a frame within 64 KiB after the sync,
 * and otherwise falls back to the header read at the sync. From that header and any VBR header it
 * derives the duration and the samples the encoder will decode, which basis() repackages for the
 * size estimate. A failed read at any stage turns the outcome to Unreadable, even when fields are
 * already filled.
 */
#include "SourceAnalysis.h"

#include "ByteSource.h"
#include "FileBytes.h"
#include "FrameSync.h"
#include "HeaderSearch.h"
#include "SourceFile.h"

#include <algorithm>

namespace {

// Junk before the first frame is searched this far beyond the sync for a confirmed frame.
constexpr std::int64_t JunkSearchBytes = 64 * 1024;

// Samples the decoder of each layer puts in front of the audio; LAME drops them when the source
// carries no tag of LAME's telling how much to drop.
std::int64_t DecoderDelay(int layer)
{
    return layer == 3 ? 529 : 241;
}

} // namespace

EstimateBasis SourceAnalysis::basis() const
{
    EstimateBasis basis;
    // Without a header every field stays at its default.
    if (!header)
        return basis;
    basis.encoderSamples = encoderSamples;
    basis.sampleRate = header->sampleRate;
    basis.mono = header->mono();
    basis.lowSampleRate = header->lowSampleRate();
    basis.copiedTagBytes = tags.encoderCopiedBytes;
    basis.feedFromFirstFrame = encoderSyncsEarly;
    return basis;
}

SourceAnalysis AnalyseSource(ByteSource &bytes)
{
    SourceAnalysis analysis;
    analysis.fileSize = bytes.size();
    analysis.tags = FindTagBounds(bytes);

    const HeaderSearch search = FindFrameHeader(bytes, analysis.tags.leadingEnd);
    // The search's own figure for the size replaces the first one.
    analysis.fileSize = search.fileSize;
    if (search.outcome != HeaderSearch::Outcome::Found) {
        // The outcome is NoSync only when the reads succeeded, because after a failed read the
        // absence of a sync proves nothing.
        analysis.outcome
            = bytes.failed() ? SourceAnalysis::Outcome::Unreadable : SourceAnalysis::Outcome::NoSync;
        return analysis;
    }
    analysis.outcome = SourceAnalysis::Outcome::SyncFound;
    analysis.syncOffset = search.headerOffset;
    analysis.syncBytes = search.headerBytes;

    // No byte before the sync can start a frame, so the search for a confirmed one starts there.
    const std::int64_t audioEnd = analysis.tags.trailingStart;
    const std::optional<FoundFrame> first
        = FindConfirmedFrame(bytes, search.headerOffset, search.headerOffset + JunkSearchBytes, audioEnd);
    if (first) {
        analysis.header = first->header;
        analysis.firstFrameOffset = first->offset;
        analysis.confirmed = true;
    } else {
        // This is the unconfirmed fallback: the four bytes read at the sync must decode on their
        // own, and `confirmed` stays false.
        analysis.header = MpegHeader::decode(std::span<const std::uint8_t>(search.headerBytes));
        // With no usable header the outcome stays SyncFound with `header` empty, unless a read
        // failed.
        if (!analysis.header) {
            if (bytes.failed())
                analysis.outcome = SourceAnalysis::Outcome::Unreadable;
            return analysis;
        }
        analysis.firstFrameOffset = search.headerOffset;
    }
    const MpegHeader &header = *analysis.header;
    // Checked over the bytes from the end of the leading tags up to the first frame; basis()
    // passes the result on as feedFromFirstFrame.
    analysis.encoderSyncsEarly
        = EncoderCouldSyncIn(bytes, analysis.tags.leadingEnd, analysis.firstFrameOffset);

    // Clamped at zero for a first frame that lies at or past the start of the trailing tags.
    std::int64_t audioBytes = std::max<std::int64_t>(audioEnd - analysis.firstFrameOffset, 0);
    analysis.vbr = VbrHeader::parse(
        header, bytes.read(analysis.firstFrameOffset, static_cast<std::size_t>(header.frameBytes())));
    // The VBR frame count is used only when consistentWith accepts it for this header and these
    // audio bytes.
    if (analysis.vbr && analysis.vbr->consistentWith(header, audioBytes)) {
        analysis.vbrCountUsed = true;
        const std::int64_t frames = *analysis.vbr->frames;
        analysis.durationSeconds = static_cast<double>(frames) * header.frameSeconds();
        // Example: 1000 Layer III frames of 1152 samples, with a LAME tag giving a delay of 576
        // and padding of 1000, give 1,152,000 − 1576 = 1,150,424 samples.
        const std::int64_t dropped = analysis.vbr->lameTag
            ? analysis.vbr->encoderDelay + analysis.vbr->encoderPadding
            : DecoderDelay(header.layer);
        analysis.encoderSamples = frames * header.samplesPerFrame() - dropped;
    } else {
        // A VBR header's frame carries no audio.
        if (analysis.vbr)
            audioBytes = std::max<std::int64_t>(audioBytes - header.frameBytes(), 0);
        // kbit/s times 125 gives bytes per second, so 128 kbit/s is 16000 B/s.
        const std::int64_t bytesPerSecond = std::int64_t { header.bitrate } * 125;
        analysis.durationSeconds = static_cast<double>(audioBytes) / static_cast<double>(bytesPerSecond);
        // Example: 1,600,000 audio bytes at 128 kbit/s and 44100 Hz give 100 s, and 4,410,000 −
        // 529 = 4,409,471 samples for Layer III.
        analysis.encoderSamples
            = audioBytes * header.sampleRate / bytesPerSecond - DecoderDelay(header.layer);
    }
    // Never negative, even when the decoder delay exceeds the samples of a very short stream.
    analysis.encoderSamples = std::max<std::int64_t>(analysis.encoderSamples, 0);
    if (bytes.failed())
        analysis.outcome = SourceAnalysis::Outcome::Unreadable;
    return analysis;
}

SourceAnalysis AnalyseSource(const std::filesystem::path &path)
{
    const SourceFile file(path);
    // Missing covers only the ENOENT and ENOTDIR cases that SourceFile records; any other failure,
    // a non-regular file included, reads as Unreadable.
    if (!file.isOpen()) {
        SourceAnalysis analysis;
        analysis.outcome
            = file.missing() ? SourceAnalysis::Outcome::Missing : SourceAnalysis::Outcome::Unreadable;
        return analysis;
    }
    // Reads through the descriptor in 8 KiB pieces, from offset 0 up to the size seen at opening;
    // `file` closes the descriptor when it goes out of scope after the analysis.
    FileBytes bytes(file.descriptor(), 0, file.size(), SourceAnalysisChunkBytes);
    return AnalyseSource(bytes);
}
