// How much a run costs beyond the encoder itself, and what several encoders at once gain: the
// window's run over 20 files of 30 seconds with one and with two encoders at once, and the batch
// mode with two, against the same encoder with the same arguments run one file after another, and
// two at a time by xargs.
//   run_benchmark --benchmark_enable_random_interleaving=true --benchmark_filter='-BM_WindowAnswers'
// How well the window answers while a run goes on: the longest gap between two ticks of a 20 ms timer
// (counter longest_gap_ms) over a 20 GB file of zeros and over 20,000 small files with two encoders,
// and how long a stop then takes (stop_ms).
//   run_benchmark --benchmark_filter=BM_WindowAnswers
#include "AnalyseFile.h"
#include "BitratePresets.h"
#include "BrimResources.h"
#include "EncoderArguments.h"
#include "EncoderGuard.h"
#include "EncoderLookup.h"
#include "FakeDesktop.h"
#include "FileListView.h"
#include "HeaderSearch.h"
#include "IniFile.h"
#include "ResizeRun.h"
#include "TfrmMain.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <stdlib.h>

namespace {

namespace fs = std::filesystem;
constexpr int FileCount = 20;
constexpr int PresetIndex = 8; // 128 kbit/s

class BenchFiles
{
public:
    BenchFiles()
    {
        std::string pattern = (fs::temp_directory_path() / "brimtoller-run-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        dir = pattern;
        fs::create_directories(dir / "program");
        const std::string wav = (dir / "tone.wav").string();
        const std::string first = (dir / "song0.mp3").string();
        if (std::system(("sox -q -n -r 44100 -c 2 -b 16 '" + wav
                + "' synth 30 sine 440 sine 660 gain -3 && lame --quiet -b 192 '" + wav + "' '" + first + "'")
                            .c_str())
            != 0)
            std::abort();
        for (int i = 1; i < FileCount; ++i)
            fs::copy_file(first, dir / ("song" + std::to_string(i) + ".mp3"));
        fs::remove(wav);
    }
    ~BenchFiles() { fs::remove_all(dir); }

    QStringList songs() const
    {
        QStringList list;
        for (int i = 0; i < FileCount; ++i)
            list << QFile::decodeName((dir / ("song" + std::to_string(i) + ".mp3")).c_str());
        return list;
    }
    void removeResults() const
    {
        for (int i = 0; i < FileCount; ++i)
            fs::remove(dir / ("song" + std::to_string(i) + ".lite.mp3"));
    }

    fs::path dir;
};

const BenchFiles &Files()
{
    static const BenchFiles files;
    return files;
}

fs::path Encoder()
{
    return FindEncoder("/nonexistent", std::getenv("PATH"));
}

// The encoder's arguments for each song, as the run gives them.
std::vector<QStringList> EncoderCalls(const BenchFiles &files)
{
    const EncoderOptions options { PresetBitrate(PresetIndex), 0, ChannelMode::Auto };
    std::vector<QStringList> calls;
    for (const QString &song : files.songs()) {
        const fs::path source = QFile::encodeName(song).toStdString();
        fs::path target = source;
        target.replace_extension(".lite.mp3");
        QStringList arguments;
        for (const std::string &argument : EncoderArguments(false, 3, options, source, target))
            arguments << QString::fromStdString(argument);
        calls.push_back(arguments);
    }
    return calls;
}

void BM_WindowRun(benchmark::State &state)
{
    const BenchFiles &files = Files();
    AppEnvironment environment;
    environment.programFolder = QFile::decodeName((files.dir / "program").c_str()) + "/";
    environment.encoder = Encoder();
    environment.settingsFile = files.dir / "program" / "brimtoller.ini";
    environment.osVersionNumber = 61;
    IniFile(environment.settingsFile).WriteInteger("设置", "Jobs", static_cast<int>(state.range(0)));
    for (auto _ : state) {
        files.removeResults();
        FakeDesktop desktop;
        TfrmMain window(environment, desktop);
        window.show();
        desktop.fileChoices.push_back(files.songs());
        window.Button2Click();
        window.ComboBox1->setCurrentIndex(PresetIndex);
        const auto start = std::chrono::steady_clock::now();
        window.Button1Click();
        if (!QTest::qWaitFor([&] { return !window.run().isRunning(); }, 600000))
            state.SkipWithError("the run did not end");
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (window.run().state().FilesDone != FileCount || !desktop.messages.empty())
            state.SkipWithError("the run did not resize every file");
    }
}
BENCHMARK(BM_WindowRun)
    ->ArgName("jobs")
    ->Arg(1)
    ->Arg(2)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->Unit(benchmark::kSecond);

void BM_BareEncoderLoop(benchmark::State &state)
{
    const BenchFiles &files = Files();
    const fs::path encoder = Encoder();
    for (auto _ : state) {
        files.removeResults();
        const auto start = std::chrono::steady_clock::now();
        for (const QStringList &arguments : EncoderCalls(files)) {
            QProcess lame;
            lame.setStandardInputFile(QProcess::nullDevice());
            lame.setStandardOutputFile(QProcess::nullDevice());
            lame.setStandardErrorFile(QProcess::nullDevice());
            lame.start(QFile::decodeName(encoder.c_str()), arguments);
            if (!lame.waitForFinished(-1) || lame.exitCode() != 0)
                state.SkipWithError("the encoder failed");
        }
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}
BENCHMARK(BM_BareEncoderLoop)->UseManualTime()->Iterations(1)->Repetitions(3)->Unit(benchmark::kSecond);

// The same encoder calls, two at a time: xargs -P2 reads them NUL-separated from its input.
void BM_BareEncodersTwoAtATime(benchmark::State &state)
{
    const BenchFiles &files = Files();
    const std::vector<QStringList> calls = EncoderCalls(files);
    QByteArray input;
    for (const QStringList &arguments : calls) {
        for (const QString &argument : arguments)
            input += QFile::encodeName(argument) + '\0';
    }
    const QStringList xargs { "-0", "-P2", "-n", QString::number(calls.front().size()),
        QFile::decodeName(Encoder().c_str()) };
    for (auto _ : state) {
        files.removeResults();
        const auto start = std::chrono::steady_clock::now();
        QProcess runner;
        runner.setStandardOutputFile(QProcess::nullDevice());
        runner.setStandardErrorFile(QProcess::nullDevice());
        runner.start(QStringLiteral("xargs"), xargs);
        runner.write(input);
        runner.closeWriteChannel();
        if (!runner.waitForFinished(-1) || runner.exitCode() != 0)
            state.SkipWithError("the encoders failed");
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}
BENCHMARK(BM_BareEncodersTwoAtATime)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->Unit(benchmark::kSecond);

// The batch mode over the folder, as a script would start it, with the encoder arguments above.
void BM_BatchMode(benchmark::State &state)
{
    const BenchFiles &files = Files();
    const QStringList arguments { "--batch", "--jobs", "2", "--priority", "normal", "--bitrate", "128",
        "--quality", "0", "--mode", "auto", "--no-keep-whole-tag", QFile::decodeName(files.dir.c_str()) };
    for (auto _ : state) {
        files.removeResults();
        const auto start = std::chrono::steady_clock::now();
        QProcess batch;
        batch.setStandardOutputFile(QProcess::nullDevice());
        batch.setStandardErrorFile(QProcess::nullDevice());
        batch.start(QStringLiteral(BRIM_PROGRAM), arguments);
        if (!batch.waitForFinished(-1) || batch.exitCode() != 0)
            state.SkipWithError("the batch mode failed");
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}
BENCHMARK(BM_BatchMode)->UseManualTime()->Iterations(1)->Repetitions(5)->Unit(benchmark::kSecond);

// The longest time between two ticks of a timer of 20 ms on the window's thread, while it is alive.
class TickGaps
{
public:
    TickGaps()
    {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const auto now = std::chrono::steady_clock::now();
            m_longest = std::max(m_longest, std::chrono::duration<double, std::milli>(now - m_last).count());
            m_last = now;
        });
        m_timer.start();
    }
    double longestMilliseconds() const { return m_longest; }

private:
    QTimer m_timer;
    std::chrono::steady_clock::time_point m_last = std::chrono::steady_clock::now();
    double m_longest = 0.0;
};

AppEnvironment BenchEnvironment(const fs::path &folder, int jobs)
{
    AppEnvironment environment;
    environment.programFolder = QFile::decodeName(folder.c_str()) + "/";
    environment.encoder = Encoder();
    environment.settingsFile = folder / "brimtoller.ini";
    environment.osVersionNumber = 61;
    IniFile(environment.settingsFile).WriteInteger("设置", "Jobs", jobs);
    return environment;
}

// Runs the window over `paths` for a few seconds, then stops the run; reports the longest gap between
// ticks while the run went on and how long the stop took.
void MeasureWindowDuringRun(
    benchmark::State &state, const fs::path &folder, const std::vector<fs::path> &paths, int jobs)
{
    const AppEnvironment environment = BenchEnvironment(folder, jobs);
    for (auto _ : state) {
        FakeDesktop desktop;
        TfrmMain window(environment, desktop);
        window.show();
        window.AddDroppedPaths(paths);
        QTest::qWait(200);
        double longest = 0.0;
        double stopMilliseconds = 0.0;
        {
            const TickGaps gaps;
            const auto clickStart = std::chrono::steady_clock::now();
            window.Button1Click();
            state.counters["start_ms"]
                = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - clickStart)
                      .count();
            QTest::qWait(5000);
            const auto stop = std::chrono::steady_clock::now();
            window.run().requestStop();
            if (!QTest::qWaitFor([&] { return !window.run().isRunning(); }, 600000))
                state.SkipWithError("the run did not end");
            stopMilliseconds
                = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - stop).count();
            longest = gaps.longestMilliseconds();
        }
        state.counters["longest_gap_ms"] = longest;
        state.counters["stop_ms"] = stopMilliseconds;
        state.counters["rows"] = window.ListView1->rowCount();
        state.counters["files_done"] = window.run().state().FilesDone;
    }
}

// A file of 20 GB of zeros that takes no room: every byte is looked at for a frame that is not there.
void BM_WindowAnswersDuringAHugeFileOfZeros(benchmark::State &state)
{
    const BenchFiles &files = Files();
    const fs::path folder = files.dir / "zeros";
    fs::create_directories(folder);
    const fs::path huge = folder / "zeros.mp3";
    std::ofstream(huge).close();
    fs::resize_file(huge, 20LL * 1024 * 1024 * 1024);
    MeasureWindowDuringRun(state, folder, { huge }, 1);
    fs::remove_all(folder);
}
BENCHMARK(BM_WindowAnswersDuringAHugeFileOfZeros)->Iterations(1)->Unit(benchmark::kSecond);

// 20,000 files of half a second each: two encoders start and end all the time.
void BM_WindowAnswersDuringManySmallFiles(benchmark::State &state)
{
    const BenchFiles &files = Files();
    const fs::path folder = files.dir / "many";
    fs::create_directories(folder);
    const std::string wav = (folder / "short.wav").string();
    const fs::path first = folder / "s00000.mp3";
    if (std::system(("sox -q -n -r 44100 -c 2 -b 16 '" + wav + "' synth 0.5 sine 440 && lame --quiet -b 128 '"
            + wav + "' '" + first.string() + "'")
                        .c_str())
        != 0)
        std::abort();
    fs::remove(wav);
    for (int i = 1; i < 20000; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "s%05d.mp3", i);
        fs::copy_file(first, folder / name);
    }
    MeasureWindowDuringRun(state, folder, { folder }, 2);
    fs::remove_all(folder);
}
BENCHMARK(BM_WindowAnswersDuringManySmallFiles)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

// The window runs its encoders through the program it is in, so the benchmark guards them too.
int main(int argc, char **argv)
{
    if (argc > 1 && std::strcmp(argv[1], EncoderGuardOption) == 0)
        return RunEncoderGuard(argc, argv);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    InitBrimResources();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
