// Transfers tags as a run does: for each pair of paths on the command line, gives the second
// file the tag of the first. With --whole the whole tag is kept. With --descriptors the transfer
// works on descriptors as the run's does: the result takes its tag in place when it fits, and
// otherwise the rewritten result, made in "<result>.new", is renamed over the result. Prints one
// line per pair, tab-separated: the source, the kind of tag ReadTags finds (0 none, 1 ID3v1,
// 2 ID3v2), whether the transfer succeeded (1 or 0), and the bytes ResultTagBytes counts for the
// result's tags.
#include "TagTransfer.h"

#include <cstdio>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace {

bool TransferOnDescriptors(const char *sourcePath, const char *resultPath, bool whole)
{
    const int source = ::open(sourcePath, O_RDONLY | O_CLOEXEC);
    const int result = ::open(resultPath, O_RDWR | O_CLOEXEC);
    const std::string newPath = std::string(resultPath) + ".new";
    int made = -1;
    const TagTransferResult done = TransferTags(source, result, whole, [&] {
        made = ::open(newPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        return made;
    });
    for (const int fd : { source, result, made }) {
        if (fd >= 0)
            ::close(fd);
    }
    if (done.ok && done.rewritten)
        return std::rename(newPath.c_str(), resultPath) == 0;
    ::unlink(newPath.c_str());
    if (!done.ok)
        std::fprintf(
            stderr, "%s: %s\n", sourcePath, done.error ? std::strerror(done.error) : "not convertible");
    return done.ok;
}

} // namespace

int main(int argc, char **argv)
{
    bool whole = false;
    bool descriptors = false;
    int first = 1;
    for (; first < argc && std::strncmp(argv[first], "--", 2) == 0; ++first) {
        whole = whole || std::strcmp(argv[first], "--whole") == 0;
        descriptors = descriptors || std::strcmp(argv[first], "--descriptors") == 0;
    }
    if ((argc - first) % 2 != 0) {
        std::fprintf(
            stderr, "usage: %s [--whole] [--descriptors] SOURCE RESULT [SOURCE RESULT]...\n", argv[0]);
        return 2;
    }
    for (int i = first; i + 1 < argc; i += 2) {
        TagTexts texts;
        const TagKind kind = ReadTags(argv[i], texts);
        const long long estimate = ResultTagBytes(argv[i], whole);
        const bool written = descriptors ? TransferOnDescriptors(argv[i], argv[i + 1], whole)
                                         : TransferTags(argv[i], argv[i + 1], whole);
        std::printf("%s\t%d\t%d\t%lld\n", argv[i], static_cast<int>(kind), written ? 1 : 0, estimate);
    }
    return 0;
}
