// Speed of the tag transfer onto an encoder's result: a source whose tag holds a 5 MB picture,
// a result of 5 MB audio that starts with the encoder's copy of that tag. Each run reads both,
// writes the new result once, flushes it to disk and renames it over the old one; the old
// result is put back between runs, outside the timing.
//   tag_benchmark --benchmark_repetitions=10 --benchmark_report_aggregates_only=true
#include "TagTransfer.h"

#include <benchmark/benchmark.h>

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

constexpr std::size_t PictureSize = 5 * 1024 * 1024;
constexpr std::size_t AudioSize = 5 * 1024 * 1024;

Bytes Synchsafe(std::size_t value)
{
    return { static_cast<std::uint8_t>((value >> 21) & 0x7F), static_cast<std::uint8_t>((value >> 14) & 0x7F),
        static_cast<std::uint8_t>((value >> 7) & 0x7F), static_cast<std::uint8_t>(value & 0x7F) };
}

void Append(Bytes &to, const Bytes &bytes)
{
    to.insert(to.end(), bytes.begin(), bytes.end());
}

void AppendText(Bytes &to, std::string_view text)
{
    to.insert(to.end(), text.begin(), text.end());
}

// A frame of `version` 3 or 4: sizes plain or synchsafe.
void AppendFrame(Bytes &tag, std::uint8_t version, std::string_view id, const Bytes &data)
{
    AppendText(tag, id);
    const std::size_t size = data.size();
    if (version == 4)
        Append(tag, Synchsafe(size));
    else
        Append(tag,
            { static_cast<std::uint8_t>(size >> 24), static_cast<std::uint8_t>(size >> 16),
                static_cast<std::uint8_t>(size >> 8), static_cast<std::uint8_t>(size) });
    Append(tag, { 0, 0 });
    Append(tag, data);
}

Bytes RandomBytes(std::size_t size, std::uint32_t seed)
{
    std::mt19937 random(seed);
    Bytes bytes(size);
    for (auto &b : bytes)
        b = static_cast<std::uint8_t>(random());
    return bytes;
}

// A tag as current taggers write it: texts in UTF-8 (ID3v2.4) or UTF-16 (ID3v2.3), a cover.
Bytes CoverTag(std::uint8_t version)
{
    const std::uint8_t encoding = version == 4 ? 3 : 0;
    const auto text = [&](std::string_view value) {
        Bytes data { encoding };
        AppendText(data, value);
        return data;
    };
    Bytes frames;
    AppendFrame(frames, version, "TIT2", text("A title of some length"));
    AppendFrame(frames, version, "TPE1", text("An artist"));
    AppendFrame(frames, version, "TALB", text("An album"));
    AppendFrame(frames, version, "TRCK", text("3/12"));
    AppendFrame(frames, version, version == 4 ? "TDRC" : "TYER", text("2004"));
    AppendFrame(frames, version, "TCON", text("Rock"));
    Bytes picture { encoding };
    AppendText(picture, std::string_view("image/jpeg\0\3Cover\0", 19));
    Append(picture, RandomBytes(PictureSize, 1));
    AppendFrame(frames, version, "APIC", picture);
    frames.resize(frames.size() + 2048); // padding
    Bytes tag { 'I', 'D', '3', version, 0, 0 };
    Append(tag, Synchsafe(frames.size()));
    Append(tag, frames);
    return tag;
}

class BenchFiles
{
public:
    explicit BenchFiles(std::uint8_t version)
    {
        std::string pattern = (fs::temp_directory_path() / "brimtoller-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        dir = pattern;
        const Bytes tag = CoverTag(version);
        Bytes source = tag;
        Append(source, RandomBytes(AudioSize, 2));
        write(dir / "song.mp3", source);
        result = tag;
        Append(result, RandomBytes(AudioSize, 3));
    }
    ~BenchFiles() { fs::remove_all(dir); }

    fs::path source() const { return dir / "song.mp3"; }
    fs::path target() const { return dir / "song.lite.mp3"; }
    // The encoder's result, before the transfer.
    void resetResult() const { write(target(), result); }

private:
    static void write(const fs::path &path, const Bytes &bytes)
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out)
            std::abort();
    }

    fs::path dir;
    Bytes result;
};

void BM_TransferTags(benchmark::State &state)
{
    const BenchFiles files(static_cast<std::uint8_t>(state.range(0)));
    const bool wholeTag = state.range(1) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        files.resetResult();
        state.ResumeTiming();
        if (!TransferTags(files.source(), files.target(), wholeTag))
            state.SkipWithError("the transfer failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * (PictureSize + AudioSize)));
}
// Arguments: the source's ID3v2 version, whether the whole tag is kept. One transfer per run.
BENCHMARK(BM_TransferTags)
    ->ArgsProduct({ { 3, 4 }, { 1, 0 } })
    ->ArgNames({ "version", "whole" })
    ->Iterations(1)
    ->Repetitions(10)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The size count for the estimate, on the same source: headers, never the picture.
void BM_ResultTagBytes(benchmark::State &state)
{
    const BenchFiles files(static_cast<std::uint8_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(ResultTagBytes(files.source(), state.range(1) != 0));
}
BENCHMARK(BM_ResultTagBytes)
    ->ArgsProduct({ { 3, 4 }, { 1, 0 } })
    ->ArgNames({ "version", "whole" })
    ->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
