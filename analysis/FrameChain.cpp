/*
 * Walks an MPEG stream as a player would. The walk finds the tag bounds, then the first confirmed
 * frame between the leading tags and the trailing tags. It parses a VBR header from that frame and
 * checks whether the bytes before it could catch an encoder's sync. It then steps frame by frame,
 * counting confirmed frames and resynchronising past breaks, and finally derives the duration. The
 * path overload reports Missing or Unreadable for a file that does not open, and otherwise walks
 * its bytes.
 */
#include "FrameChain.h"

#include "ByteSource.h"
#include "FileBytes.h"
#include "FrameSync.h"
#include "SourceFile.h"

namespace {

// The header at `offset` that belongs to `stream`, or nothing.
std::optional<MpegHeader> StreamHeaderAt(ByteSource &bytes, std::int64_t offset, const MpegHeader &stream)
{
    // A header of another stream is treated like no header at all.
    std::optional<MpegHeader> header = MpegHeader::decode(bytes.read(offset, 4));
    if (header && !header->sameStream(stream))
        return std::nullopt;
    return header;
}

} // namespace

FrameChain WalkFrameChain(ByteSource &bytes)
{
    FrameChain chain;
    chain.fileSize = bytes.size();
    chain.tags = FindTagBounds(bytes);
    const std::int64_t audioEnd = chain.tags.trailingStart;

    const std::optional<FoundFrame> first
        = FindConfirmedFrame(bytes, chain.tags.leadingEnd, audioEnd, audioEnd);
    if (first) {
        const MpegHeader &stream = first->header;
        chain.firstFrameOffset = first->offset;
        chain.firstHeader = stream;
        chain.vbr = VbrHeader::parse(
            stream, bytes.read(first->offset, static_cast<std::size_t>(stream.frameBytes())));
        // Only the bytes between the leading tags and the first confirmed frame are checked.
        chain.encoderSyncsEarly = EncoderCouldSyncIn(bytes, chain.tags.leadingEnd, first->offset);

        std::int64_t position = first->offset;
        bool inRun = false;
        std::int64_t sampleCount = 0;
        while (position + 4 <= audioEnd) {
            const std::optional<MpegHeader> header = StreamHeaderAt(bytes, position, stream);
            if (header) {
                const std::int64_t next = position + header->frameBytes();
                // A frame that ends exactly at the audio's end counts only after a counted frame;
                // a lone frame there has no follower to confirm it.
                const bool lastOfRun = inRun && next == audioEnd;
                if (lastOfRun || (next + 4 <= audioEnd && StreamHeaderAt(bytes, next, stream))) {
                    ++chain.frames;
                    chain.frameBytes += next - position;
                    // A first frame holding a VBR header counts in frames and frameBytes but adds
                    // no audio samples.
                    if (!(position == first->offset && chain.vbr)) {
                        ++chain.audioFrames;
                        sampleCount += header->samplesPerFrame();
                    }
                    position = next;
                    inRun = true;
                    continue;
                }
            }
            inRun = false;
            // The resync starts one byte on and accepts only frames of the fixed stream;
            // everything up to the next confirmed frame, or up to the audio's end, is skipped.
            const std::optional<FoundFrame> resumed
                = FindConfirmedFrame(bytes, position + 1, audioEnd, audioEnd, &stream);
            const std::int64_t resume = resumed ? resumed->offset : audioEnd;
            chain.skippedBytes += resume - position;
            position = resume;
        }
        // The loop stops with fewer than four bytes left, and those are skipped too: ending at
        // audioEnd - 2 adds 2.
        if (position < audioEnd)
            chain.skippedBytes += audioEnd - position;

        // For example, 100 audio frames of 1152 samples at 44100 Hz give about 2.61 s.
        chain.walkedSeconds = static_cast<double>(sampleCount) / stream.sampleRate;
        chain.durationSeconds = chain.walkedSeconds;
        // The VBR frame count replaces the walked duration only when it agrees with the bytes from
        // the first frame to the audio's end.
        if (chain.vbr && chain.vbr->consistentWith(stream, audioEnd - first->offset)) {
            chain.vbrCountUsed = true;
            chain.durationSeconds = static_cast<double>(*chain.vbr->frames) * stream.frameSeconds();
        }
    }
    // A failed read marks the chain Unreadable but keeps the counts gathered so far.
    if (bytes.failed())
        chain.outcome = FrameChain::Outcome::Unreadable;
    return chain;
}

FrameChain WalkFrameChain(const std::filesystem::path &path)
{
    const SourceFile file(path);
    if (!file.isOpen()) {
        FrameChain chain;
        chain.outcome = file.missing() ? FrameChain::Outcome::Missing : FrameChain::Outcome::Unreadable;
        return chain;
    }
    FileBytes bytes(file.descriptor(), 0, file.size(), FrameChainChunkBytes);
    return WalkFrameChain(bytes);
}
