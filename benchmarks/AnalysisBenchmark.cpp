// Speed of the frame analysis on the files that cost it most, what the estimate reads of a file,
// and the cost of checking a result against the time the encoder takes to make it.
//   analysis_benchmark --benchmark_min_time=1
#include "AnalyseFile.h"
#include "BitratePresets.h"
#include "FrameChain.h"
#include "LameOutput.h"
#include "ResultCheck.h"
#include "SizeText.h"
#include "SourceAnalysis.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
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
        write(coveredSong(), CoveredSong);
    }
    ~BenchFiles() { fs::remove_all(dir); }

    fs::path path(const char *name) const { return dir / name; }

    static constexpr const char *TaggedSong = "tagged.mp3";
    static constexpr const char *NoSync = "nosync.mp3";
    static constexpr const char *CoveredSong = "covered.mp3";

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
    static Bytes taggedSong() { return songWithPicture(300 * 1024, 153); }

    // A 500 KB picture and 5 MB of 128 kbit/s frames (five and a half minutes), as a user adds them.
    static Bytes coveredSong() { return songWithPicture(500 * 1024, 5 * 1024 * 1024 / 417); }

    static Bytes songWithPicture(std::size_t pictureBytes, int frames)
    {
        Bytes picture = randomWithoutSync(pictureBytes, 2);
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
        for (int i = 0; i < frames; ++i) { // 417-byte frames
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
    for (auto _ : state)
        benchmark::DoNotOptimize(AnalyseFile(path, 80));
    if (AnalyseFile(path, 80).outcome != EstimateOutcome::Estimated)
        state.SkipWithError("the tagged song did not give an estimate");
}
BENCHMARK(BM_AnalyseTaggedSong)->Unit(benchmark::kMicrosecond);

void BM_AnalyseFileWithoutSync(benchmark::State &state)
{
    const fs::path path = Files().path(BenchFiles::NoSync);
    for (auto _ : state)
        benchmark::DoNotOptimize(AnalyseFile(path, 80));
    state.SetBytesProcessed(
        static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(fs::file_size(path)));
    if (AnalyseFile(path, 80).outcome != EstimateOutcome::NoHeader)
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

// Bytes this process has read from files so far (the kernel's count, caches included).
std::int64_t BytesReadSoFar()
{
    std::ifstream io("/proc/self/io");
    std::string key;
    std::int64_t value = 0;
    while (io >> key >> value) {
        if (key == "rchar:")
            return value;
    }
    return 0;
}

// What the list learns of a 5 MB song behind a 500 KB cover when it is added: the bytes read and the
// time per file. 20,000 such files must not mean reading their 100 GB.
void BM_AnalyseSourceOfCoveredSong(benchmark::State &state)
{
    const fs::path path = Files().path(BenchFiles::CoveredSong);
    const std::int64_t before = BytesReadSoFar();
    for (auto _ : state)
        benchmark::DoNotOptimize(AnalyseSource(path));
    state.counters["bytes_read_per_file"] = benchmark::Counter(
        static_cast<double>(BytesReadSoFar() - before) / static_cast<double>(state.iterations()));
    if (!AnalyseSource(path).confirmed)
        state.SkipWithError("the covered song has no confirmed first frame");
}
BENCHMARK(BM_AnalyseSourceOfCoveredSong)->Unit(benchmark::kMicrosecond);

void BM_AnalyseFileEstimateOfCoveredSong(benchmark::State &state)
{
    const fs::path path = Files().path(BenchFiles::CoveredSong);
    const std::int64_t before = BytesReadSoFar();
    for (auto _ : state)
        benchmark::DoNotOptimize(AnalyseFile(path, 80));
    state.counters["bytes_read_per_file"] = benchmark::Counter(
        static_cast<double>(BytesReadSoFar() - before) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_AnalyseFileEstimateOfCoveredSong)->Unit(benchmark::kMicrosecond);

// The estimate at every preset for 20,000 rows, from what each row keeps.
void BM_EstimateEveryPresetOf20000Rows(benchmark::State &state)
{
    const EstimateBasis basis = AnalyseSource(Files().path(BenchFiles::CoveredSong)).basis();
    std::vector<EstimateBasis> rows(20000, basis);
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i].encoderSamples += static_cast<std::int64_t>(i) * 1152;
    for (auto _ : state) {
        std::int64_t sum = 0;
        for (const EstimateBasis &row : rows) {
            for (const BitratePreset &preset : BitratePresets)
                sum += EstimateResultBytes(row, preset.bitrate, 1000);
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_EstimateEveryPresetOf20000Rows)->Unit(benchmark::kMillisecond);

// A three-minute song, encoded at 80 kbit/s as the run does it, against the check of its result:
// both frame chains walked and compared. The check must cost at most 2 % of the encoding.
class EncodedSong
{
public:
    EncodedSong()
    {
        std::string pattern = (fs::temp_directory_path() / "brimtoller-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        dir = pattern;
        source = dir / "song.mp3";
        result = dir / "song.lite.mp3";
        const std::string wav = (dir / "song.wav").string();
        if (std::system(
                ("sox -q -n -r 44100 -c 2 -b 16 '" + wav + "' synth 180 sine 440 sine 660 whitenoise gain -9"
                    + " && lame --quiet -b 128 '" + wav + "' '" + source.string() + "'")
                    .c_str())
            != 0)
            std::abort();
        fs::remove(wav);
    }
    ~EncodedSong() { fs::remove_all(dir); }

    int encode() const
    {
        return std::system(
            ("lame --quiet --mp3input -c -q5 -ma -b80 '" + source.string() + "' '" + result.string() + "'")
                .c_str());
    }

    fs::path dir;
    fs::path source;
    fs::path result;
};

const EncodedSong &Song()
{
    static const EncodedSong song;
    return song;
}

void BM_EncodeThreeMinutes(benchmark::State &state)
{
    const EncodedSong &song = Song();
    for (auto _ : state) {
        if (song.encode() != 0)
            state.SkipWithError("the encoder failed");
    }
}
BENCHMARK(BM_EncodeThreeMinutes)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

void BM_CheckThreeMinuteResult(benchmark::State &state)
{
    const EncodedSong &song = Song();
    if (!fs::exists(song.result) && song.encode() != 0)
        state.SkipWithError("the encoder failed");
    for (auto _ : state) {
        const ResultCheck check = CheckResult(WalkFrameChain(song.source), WalkFrameChain(song.result));
        if (check != ResultCheck::Matches)
            state.SkipWithError("the result did not pass");
    }
}
BENCHMARK(BM_CheckThreeMinuteResult)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
