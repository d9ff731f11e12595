// The file list through the real window, for lists of 1,000 to 20,000 files of 16 KB: adding them
// through the add-files command, re-estimating them for another preset, removing every other row
// (the most scattered selection) and checking them all; and the fit-into-a-size dialog over 20,000
// rows. Each figure includes the events the window handles afterwards (the list's layout and
// paint), so it is what the user waits for.
//   QT_QPA_PLATFORM=offscreen list_benchmark
#include "BrimResources.h"
#include "EncoderLookup.h"
#include "FakeDesktop.h"
#include "FileListView.h"
#include "TfrmFitSize.h"
#include "TfrmMain.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QItemSelection>
#include <QItemSelectionModel>
#include <QLabel>
#include <QSpinBox>
#include <QTest>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

#include <stdlib.h>

namespace {

namespace fs = std::filesystem;
constexpr int MostFiles = 20000;
constexpr std::uintmax_t FileBytes = 16 * 1024;

class BenchFiles
{
public:
    BenchFiles()
    {
        std::string pattern = (fs::temp_directory_path() / "brimtoller-list-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        dir = pattern;
        fs::create_directories(dir / "program");
        fs::create_directories(dir / "music");
        // A real MP3 cut to 16 KB: the analysis reads its first frame header like any other file's.
        const std::string wav = (dir / "tone.wav").string();
        const std::string mp3 = (dir / "tone.mp3").string();
        if (std::system(("sox -q -n -r 44100 -c 2 -b 16 '" + wav
                + "' synth 3 sine 440 gain -3 && lame --quiet -b 128 '" + wav + "' '" + mp3 + "'")
                            .c_str())
            != 0)
            std::abort();
        fs::resize_file(mp3, FileBytes);
        for (int i = 0; i < MostFiles; ++i) {
            const fs::path song = dir / "music" / ("song" + std::to_string(100000 + i) + ".mp3");
            fs::copy_file(mp3, song);
            songs << QFile::decodeName(song.c_str());
        }
        fs::remove(wav);
        fs::remove(mp3);
    }
    ~BenchFiles() { fs::remove_all(dir); }

    fs::path dir;
    QStringList songs;
};

const BenchFiles &Files()
{
    static const BenchFiles files;
    return files;
}

/// A fresh main window, shown, with its settings in the benchmark's folder.
struct Window
{
    Window()
    {
        const BenchFiles &files = Files();
        AppEnvironment environment;
        environment.programFolder = QFile::decodeName((files.dir / "program").c_str()) + "/";
        environment.encoder = FindEncoder("/nonexistent", std::getenv("PATH"));
        environment.settingsFile = files.dir / "program" / "brimtoller.ini";
        environment.osVersionNumber = 61;
        window = std::make_unique<TfrmMain>(environment, desktop);
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            std::abort();
    }
    void add(int count)
    {
        desktop.fileChoices.push_back(Files().songs.mid(0, count));
        window->Button2Click();
    }

    FakeDesktop desktop;
    std::unique_ptr<TfrmMain> window;
};

/// Seconds that `work` and the window's handling of the events it leaves take.
double Timed(const std::function<void()> &work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    QCoreApplication::processEvents();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

void BM_AddFiles(benchmark::State &state)
{
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        Window w;
        state.SetIterationTime(Timed([&] { w.add(count); }));
        if (w.window->ListView1->rowCount() != count)
            state.SkipWithError("not every file was added");
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_Reestimate(benchmark::State &state)
{
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        Window w;
        w.add(count);
        Settle();
        const QString before = w.window->ListView1->text(count - 1, FileListView::EstimateColumn);
        w.window->ComboBox1->setCurrentIndex(8);
        state.SetIterationTime(Timed([&] { w.window->ComboBox1Change(); }));
        if (w.window->ListView1->text(count - 1, FileListView::EstimateColumn) == before)
            state.SkipWithError("the estimates did not change");
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_RemoveHalfSelected(benchmark::State &state)
{
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        Window w;
        w.add(count);
        FileListView *list = w.window->ListView1;
        // Every other row: as many separate ranges as rows removed.
        QItemSelection every;
        for (int row = 0; row < count; row += 2)
            every.select(list->model()->index(row, 0), list->model()->index(row, 3));
        list->selectionModel()->select(
            every, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        Settle();
        state.SetIterationTime(Timed([&] { w.window->Removefile1Click(); }));
        if (list->rowCount() != count / 2)
            state.SkipWithError("not every selected row was removed");
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_CheckAll(benchmark::State &state)
{
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        Window w;
        w.add(count);
        w.window->Uncheckall1Click();
        Settle();
        state.SetIterationTime(Timed([&] { w.window->Checkall1Click(); }));
        if (w.window->CountChecked() != count)
            state.SkipWithError("not every row was checked");
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void Sizes(benchmark::internal::Benchmark *benchmark)
{
    benchmark->Arg(1000)->Arg(10000)->Arg(MostFiles)->UseManualTime()->Iterations(1)->Repetitions(3)->Unit(
        benchmark::kMillisecond);
}

BENCHMARK(BM_AddFiles)->Apply(Sizes);
BENCHMARK(BM_Reestimate)->Apply(Sizes);
BENCHMARK(BM_RemoveHalfSelected)->Apply(Sizes);
BENCHMARK(BM_CheckAll)->Apply(Sizes);

// The fit-into-a-size dialog over 20,000 checked rows: opening it sums every row's estimate at
// every preset from what the rows keep (no file is read), and each change of the size then only
// compares the thirteen totals.
void BM_FitSizeOpen(benchmark::State &state)
{
    Window w;
    w.add(MostFiles);
    Settle();
    for (auto _ : state) {
        state.SetIterationTime(Timed([&] {
            int unestimated = 0;
            const PresetTotals totals = w.window->checkedRowTotals(unestimated);
            TfrmFitSize dialog(totals, unestimated, 700, w.window.get());
            benchmark::DoNotOptimize(dialog.chosenPreset());
        }));
    }
}
BENCHMARK(BM_FitSizeOpen)->UseManualTime()->Iterations(5)->Repetitions(3)->Unit(benchmark::kMillisecond);

void BM_FitSizeChange(benchmark::State &state)
{
    Window w;
    w.add(MostFiles);
    Settle();
    int unestimated = 0;
    TfrmFitSize dialog(w.window->checkedRowTotals(unestimated), unestimated, 700, w.window.get());
    dialog.show();
    auto *spin = dialog.findChild<QSpinBox *>(QStringLiteral("spnMegabytes"));
    auto *label = dialog.findChild<QLabel *>(QStringLiteral("lblFitResult"));
    // Sizes that hold the 20,000 rows at one preset or another, so that every change shows.
    const int sizes[] = { 90, 120, 180, 250, 400, 700, 5000 };
    std::size_t next = 0;
    for (auto _ : state) {
        const QString before = label->text();
        state.SetIterationTime(Timed([&] { spin->setValue(sizes[next++ % std::size(sizes)]); }));
        if (label->text() == before)
            state.SkipWithError("the label did not change");
    }
}
BENCHMARK(BM_FitSizeChange)->UseManualTime()->Iterations(7)->Repetitions(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    InitBrimResources();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
