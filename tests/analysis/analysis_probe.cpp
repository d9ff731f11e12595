// Prints, for each file named on the command line, one line of tab-separated fields:
// name, outcome, header offset, version code (10 MPEG 1, 20 MPEG 2, 30 MPEG 2.5), layer, bitrate
// (kbit/s); the last three are 0 unless the header at the first sync decodes.
#include "HeaderSearch.h"
#include "MpegHeader.h"

#include <cstdio>
#include <optional>
#include <span>

namespace {

int VersionCode(MpegVersion version)
{
    switch (version) {
    case MpegVersion::Mpeg1:
        return 10;
    case MpegVersion::Mpeg2:
        return 20;
    case MpegVersion::Mpeg25:
        return 30;
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        const HeaderSearch search = FindFrameHeader(argv[i]);
        const char *outcome = "none";
        std::optional<MpegHeader> header;
        if (search.outcome == HeaderSearch::Outcome::Found) {
            header = MpegHeader::decode(std::span<const std::uint8_t>(search.headerBytes));
            outcome = header ? "decoded" : "rejected";
        } else if (search.outcome == HeaderSearch::Outcome::Missing) {
            outcome = "missing";
        } else if (search.outcome == HeaderSearch::Outcome::Unreadable) {
            outcome = "unreadable";
        }
        std::printf("%s\t%s\t%lld\t%d\t%d\t%d\n", argv[i], outcome,
            static_cast<long long>(search.headerOffset), header ? VersionCode(header->version) : 0,
            header ? header->layer : 0, header ? header->bitrate : 0);
    }
    return 0;
}
