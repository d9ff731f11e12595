// Speed of the frame analysis on the files that cost it most.
//   analysis_benchmark --benchmark_min_time=1
#include "AnalyseFile.h"
#include "SizeText.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include <stdlib.h>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

class BenchFiles
{
public:
    BenchFiles()
    {
        std::string pattern = (fs::temp_directory_path() / "brimtoller-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        dir = pattern;
        write(taggedSong(), TaggedSong);
        write(noSync(20 * 1024 * 1024), NoSync);
    }
    ~BenchFiles() { fs::remove_all(dir); }

    fs::path path(const char *name) const { return dir / name; }

    static constexpr const char *TaggedSong = "tagged.mp3";
    static constexpr const char *NoSync = "nosync.mp3";

private:
    void write(const Bytes &bytes, const char *name) const
    {
        std::ofstream out(dir / name, std::ios::binary);
        out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    // Random bytes in which no 0xFF is followed by a byte with its top three bits set.
    static Bytes randomWithoutSync(std::size_t size, std::uint32_t seed)
    {
        std::mt19937 random(seed);
        Bytes bytes(size);
        for (auto &b : bytes)
            b = static_cast<std::uint8_t>(random());
        for (std::size_t i = 0; i + 1 < size; ++i) {
            if (bytes[i] == 0xFF && (bytes[i + 1] & 0xE0) == 0xE0)
                bytes[i + 1] &= 0x1F;
        }
        if (!bytes.empty() && bytes.back() == 0xFF)
            bytes.back() = 0;
        return bytes;
    }

    static Bytes noSync(std::size_t size) { return randomWithoutSync(size, 1); }

    // An ID3v2.3 tag holding a 300 KB picture, then four seconds of 128 kbit/s frames.
    static Bytes taggedSong()
    {
        Bytes picture = randomWithoutSync(300 * 1024, 2);
        picture[0] = 0xFF, picture[1] = 0xD8, picture[2] = 0xFF, picture[3] = 0xE0;
        Bytes frame = { 'A', 'P', 'I', 'C' };
        const std::uint32_t frameSize = static_cast<std::uint32_t>(picture.size() + 14);
        for (int shift = 24; shift >= 0; shift -= 8)
            frame.push_back(static_cast<std::uint8_t>(frameSize >> shift));
        frame.insert(frame.end(), { 0, 0, 0 });
        const char mime[] = "image/jpeg";
        frame.insert(frame.end(), mime, mime + sizeof mime);
        frame.insert(frame.end(), { 3, 0 });
        frame.insert(frame.end(), picture.begin(), picture.end());

        const std::uint32_t tagSize = static_cast<std::uint32_t>(frame.size());
        Bytes file = { 'I', 'D', '3', 3, 0, 0 };
        for (int shift = 21; shift >= 0; shift -= 7)
            file.push_back(static_cast<std::uint8_t>((tagSize >> shift) & 0x7F));
        file.insert(file.end(), frame.begin(), frame.end());
        for (int i = 0; i < 153; ++i) { // 417-byte frames
            const Bytes header = { 0xFF, 0xFB, 0x90, 0x64 };
            file.insert(file.end(), header.begin(), header.end());
            file.resize(file.size() + 413, 0x55);
        }
        return file;
    }

    fs::path dir;
};

const BenchFiles &Files()
{
    static const BenchFiles files;
    return files;
}

void BM_AnalyseTaggedSong(benchmark::State &state)
{
    const fs::path path = Files().path(BenchFiles::TaggedSong);
    EstimateTotals totals;
    EstimateContext context { totals, 5 };
    for (auto _ : state)
        benchmark::DoNotOptimize(AnalyseFile(path, 0, 0, context));
    if (AnalyseFile(path, 0, 0, context).find(" Kb") == std::string::npos)
        state.SkipWithError("the tagged song did not give an estimate");
}
BENCHMARK(BM_AnalyseTaggedSong)->Unit(benchmark::kMicrosecond);

void BM_AnalyseFileWithoutSync(benchmark::State &state)
{
    const fs::path path = Files().path(BenchFiles::NoSync);
    EstimateTotals totals;
    EstimateContext context { totals, 5 };
    for (auto _ : state)
        benchmark::DoNotOptimize(AnalyseFile(path, 0, 0, context));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(fs::file_size(path)));
    if (AnalyseFile(path, 0, 0, context) != "错误 ")
        state.SkipWithError("the file without sync was not an error");
}
BENCHMARK(BM_AnalyseFileWithoutSync)->Unit(benchmark::kMillisecond);

void BM_FileSizeText(benchmark::State &state)
{
    const fs::path path = Files().path(BenchFiles::TaggedSong);
    for (auto _ : state)
        benchmark::DoNotOptimize(FileSizeText(path, "."));
}
BENCHMARK(BM_FileSizeText)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
