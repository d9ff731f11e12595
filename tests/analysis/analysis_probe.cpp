// Prints, for each file named on the command line, one line of tab-separated fields:
// name, outcome, header offset, version code, layer code, bitrate (kbit/s).
#include "HeaderSearch.h"
#include "StreamInfo.h"

#include <cstdio>

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        const HeaderSearch search = FindFrameHeader(argv[i]);
        const char *outcome = "none";
        StreamInfo info;
        if (search.outcome == HeaderSearch::Outcome::Found) {
            info.HeaderBits = HeaderBitsOf(search.headerBytes);
            outcome = DecodeFields(info) ? "decoded" : "rejected";
        } else if (search.outcome == HeaderSearch::Outcome::Missing) {
            outcome = "missing";
        } else if (search.outcome == HeaderSearch::Outcome::Unreadable) {
            outcome = "unreadable";
        }
        std::printf("%s\t%s\t%lld\t%d\t%d\t%d\n", argv[i], outcome,
            static_cast<long long>(search.headerOffset), info.VersionCode, info.LayerCode, info.Bitrate);
    }
    return 0;
}
