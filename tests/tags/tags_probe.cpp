// Transfers tags as a run does: for each pair of paths on the command line, reads the tag of the
// first file and writes it onto the second. Prints one line per pair, tab-separated: the source,
// the kind of tag found (0 none, 1 ID3v1, 2 ID3v2) and whether writing succeeded (1 or 0).
#include "TagTransfer.h"

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc % 2 != 1) {
        std::fprintf(stderr, "usage: %s SOURCE RESULT [SOURCE RESULT]...\n", argv[0]);
        return 2;
    }
    for (int i = 1; i + 1 < argc; i += 2) {
        TagTexts texts;
        const TagKind kind = ReadTags(argv[i], texts);
        const bool written = WriteTags(argv[i + 1], kind, texts);
        std::printf("%s\t%d\t%d\n", argv[i], static_cast<int>(kind), written ? 1 : 0);
    }
    return 0;
}
