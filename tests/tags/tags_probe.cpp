// Transfers tags as a run does: for each pair of paths on the command line, gives the second
// file the tag of the first. With --whole the whole tag is kept. Prints one line per pair,
// tab-separated: the source, the kind of tag ReadTags finds (0 none, 1 ID3v1, 2 ID3v2), whether
// the transfer succeeded (1 or 0), and the bytes ResultTagBytes counts for the result's tags.
#include "TagTransfer.h"

#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    int first = 1;
    const bool whole = argc > 1 && std::strcmp(argv[1], "--whole") == 0;
    if (whole)
        ++first;
    if ((argc - first) % 2 != 0) {
        std::fprintf(stderr, "usage: %s [--whole] SOURCE RESULT [SOURCE RESULT]...\n", argv[0]);
        return 2;
    }
    for (int i = first; i + 1 < argc; i += 2) {
        TagTexts texts;
        const TagKind kind = ReadTags(argv[i], texts);
        const long long estimate = ResultTagBytes(argv[i], whole);
        const bool written = TransferTags(argv[i], argv[i + 1], whole);
        std::printf("%s\t%d\t%d\t%lld\n", argv[i], static_cast<int>(kind), written ? 1 : 0, estimate);
    }
    return 0;
}
