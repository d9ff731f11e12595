// The run driven through a front end that only listens, with the real encoder: one file after another and
// several at once, stops, failures and message boxes left open while encoders end.
#include "ResizeRun.h"
#include "EncoderArguments.h"
#include "EncoderLookup.h"
#include "FrameChain.h"
#include "LameOutput.h"
#include "LiveChildren.h"
#include "RunRecorder.h"
#include "TagTool.h"
#include "TempDir.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string_view>

#include <csignal>

namespace {

namespace fs = std::filesystem;

// QFile::decodeName is the inverse of QFile::encodeName, so a path passed back to Qt names the
// same bytes.
QString Text(const fs::path &path)
{
    return QFile::decodeName(path.c_str());
}

/// Seconds of audio as ffprobe reads them, or a negative number when it reads none.
double ProbeDuration(const fs::path &file)
{
    // Waits up to ten seconds; a timeout, a non-zero exit or output that is not a number all give
    // -1.
    QProcess probe;
    probe.start("ffprobe",
        { "-v", "error", "-show_entries", "format=duration", "-of", "default=nw=1:nk=1", Text(file) });
    if (!probe.waitForFinished(10000) || probe.exitCode() != 0)
        return -1;
    bool ok = false;
    const double seconds = probe.readAllStandardOutput().trimmed().toDouble(&ok);
    return ok ? seconds : -1;
}

class ResizeRunTest : public testing::Test
{
protected:
    // Finds the encoder through PATH once per test; tests that need another encoder assign one
    // before makeRun.
    ResizeRunTest() { encoder = FindEncoder("/nonexistent", std::getenv("PATH")); }

    /// An MP3 of `seconds` seconds of tone at 128 kbit/s.
    QString song(const std::string &name, int seconds)
    {
        const fs::path wav = dir / (name + ".wav");
        const fs::path mp3 = dir / name;
        const std::string command = "sox -q -n -r 44100 -c 2 -b 16 '" + wav.string() + "' synth "
            + std::to_string(seconds) + " sine 440 gain -3 && lame --quiet -b 128 '" + wav.string() + "' '"
            + mp3.string() + "'";
        // EXPECT rather than ASSERT, since a gtest ASSERT cannot be used in a function that
        // returns a value.
        EXPECT_EQ(std::system(command.c_str()), 0);
        fs::remove(wav);
        return Text(mp3);
    }

    /// A copy of the minute-long test medium.
    QString longSong(const std::string &name)
    {
        // Copies the shared minute-long medium, so tests that need an encoder still running have
        // time to act.
        fs::copy_file(MediaFile("long.mp3"), dir / name);
        return Text(dir / name);
    }

    fs::path result(const QString &source) const
    {
        // Replaces the last four characters, the .mp3, with .lite.mp3: /t/a.mp3 becomes
        // /t/a.lite.mp3.
        return fs::path(source.left(source.size() - 4).toStdString() + ".lite.mp3");
    }

    ResizeRun &makeRun()
    {
        // The recorder holds a reference to the run, so it is destroyed before the run it listens
        // to is replaced.
        recorder.reset();
        run = std::make_unique<ResizeRun>(encoder);
        recorder = std::make_unique<RunRecorder>(*run);
        return *run;
    }

    /// Starts a run over `sources`, leaving out those whose index is in `unchecked`.
    bool start(const QStringList &sources, int jobs = 1, const std::vector<int> &unchecked = {})
    {
        // Items carry ids that follow source order, and the erase drops those listed in unchecked.
        std::vector<RunItem> items = ItemsFor(sources);
        std::erase_if(items, [&](const RunItem &item) {
            return std::find(unchecked.begin(), unchecked.end(), item.id) != unchecked.end();
        });
        return run->start(std::move(items), TestSettings(jobs));
    }

    bool runToEnd(int milliseconds = 120000)
    {
        // qWaitFor processes events while waiting, so the run's signals and process ends are
        // delivered; it gives false on timeout.
        return QTest::qWaitFor([this] { return !run->isRunning(); }, milliseconds);
    }

    /// Samples the number of encoders at once while the run goes on.
    void watchEncoders()
    {
        // Samples every 20 ms and keeps the largest count seen; a very short encoder can fall
        // between samples.
        sampler.setInterval(20);
        QObject::connect(&sampler, &QTimer::timeout,
            [this] { most = std::max(most, static_cast<int>(run->encoderProcessIds().size())); });
        sampler.start();
    }

    TempDir dir;
    fs::path encoder;
    std::unique_ptr<ResizeRun> run;
    std::unique_ptr<RunRecorder> recorder;
    QTimer sampler;
    // The peak number of encoders the sampler has seen.
    int most = 0;
};

using Kind = FileOutcome::Kind;

TEST_F(ResizeRunTest, OneFileAfterAnother)
{
    const QStringList sources { song("a.mp3", 2), song("b.mp3", 4), song("c.mp3", 1) };
    ResizeRun &r = makeRun();
    const RunRecorder &seen = *recorder;
    watchEncoders();
    // Item 1 is left unchecked, so only files 0 and 2 run.
    ASSERT_TRUE(start(sources, 1, { 1 }));
    EXPECT_TRUE(r.isRunning());
    // A second start while the run is going is refused.
    EXPECT_FALSE(r.start({}, TestSettings())) << "a second run cannot start";
    ASSERT_TRUE(runToEnd());

    EXPECT_TRUE(seen.failures().empty());
    // With one job, no two encoders ever overlap.
    EXPECT_EQ(most, 1);
    EXPECT_EQ(seen.started, (std::vector<int> { 0, 2 }));
    EXPECT_EQ(seen.done(), (std::vector<int> { 0, 2 }));
    EXPECT_NEAR(ProbeDuration(result(sources[0])), 2.0, 0.1);
    EXPECT_NEAR(ProbeDuration(result(sources[2])), 1.0, 0.1);
    // An unchecked file gets no result.
    EXPECT_FALSE(fs::exists(result(sources[1])));
    // Each outcome carries the whole files' sizes; the summary adds up those of the files done.
    std::int64_t sourceBytes = 0;
    std::int64_t resultBytes = 0;
    for (const FileOutcome &outcome : seen.outcomes) {
        const QString source = sources[outcome.id];
        // The sizes are those of the whole files on disk, tags included.
        EXPECT_EQ(outcome.sourceBytes, static_cast<std::int64_t>(fs::file_size(source.toStdString())));
        EXPECT_EQ(outcome.resultBytes, static_cast<std::int64_t>(fs::file_size(result(source))));
        sourceBytes += outcome.sourceBytes;
        resultBytes += outcome.resultBytes;
    }
    ASSERT_EQ(seen.summaries.size(), 1u);
    const RunSummary &summary = seen.summaries[0];
    EXPECT_EQ(summary.ending, RunSummary::Ending::Completed);
    EXPECT_EQ(summary.done, 2);
    EXPECT_EQ(summary.failed, 0);
    EXPECT_EQ(summary.sourceBytes, sourceBytes);
    EXPECT_EQ(summary.resultBytes, resultBytes);
    EXPECT_EQ(r.state().FilesDone, 2);
    // No encoder process outlives the run.
    EXPECT_EQ(LiveChildren(), 0);
}

TEST_F(ResizeRunTest, ProgressGrowsToTheWholeRunAndTheClockCountsTicks)
{
    const QStringList sources { song("a.mp3", 8), song("b.mp3", 8) };
    ResizeRun &r = makeRun();
    QTimer clock;
    QObject::connect(&clock, &QTimer::timeout, &r, &ResizeRun::tick);
    clock.start(100); // ten ticks a second, so that a short run counts several
    ASSERT_TRUE(start(sources));
    ASSERT_TRUE(runToEnd());
    const RunRecorder &seen = *recorder;

    ASSERT_GE(seen.progress.size(), 2u);
    int lastTotal = 0;
    for (const RunProgressReport &report : seen.progress) {
        // No report's total may fall below the one before it.
        EXPECT_GE(report.totalPercent, lastTotal) << "the total bar never goes back";
        EXPECT_LE(report.filePercent, 100);
        lastTotal = report.totalPercent;
    }
    EXPECT_GE(lastTotal, 95) << "the total is what the encoders' outputs grow to";
    // The last report follows the second file, which runs last with one job.
    EXPECT_EQ(seen.progress.back().id, 1);
    ASSERT_EQ(seen.summaries.size(), 1u);
    EXPECT_GT(seen.summaries[0].seconds, 0);
    // The summary's seconds are the ticks counted while the run went on.
    EXPECT_EQ(seen.summaries[0].seconds, r.elapsedSeconds());
    r.tick();
    EXPECT_EQ(r.elapsedSeconds(), seen.summaries[0].seconds) << "no run, no ticks";
}

class ResizeRunJobsTest : public ResizeRunTest, public testing::WithParamInterface<int>
{
};

TEST_P(ResizeRunJobsTest, EncodersThatEndOutOfOrderEachFinishTheirOwnFile)
{
    // The minute-long file starts first and ends last.
    const QStringList sources { longSong("long.mp3"), song("b.mp3", 3), song("c.mp3", 8), song("d.mp3", 1),
        song("e.mp3", 5) };
    // The expected durations by row; each result must match to within a tenth of a second.
    const std::map<int, double> seconds { { 0, 60.0 }, { 1, 3.0 }, { 2, 8.0 }, { 3, 1.0 }, { 4, 5.0 } };
    // Each file has a title of its own, which its result must carry.
    for (const QString &source : sources)
        RunTagTool(
            { "write-v23", source, QStringLiteral(R"({"TIT2":"%1"})").arg(QFileInfo(source).fileName()) });
    makeRun();
    watchEncoders();
    // The progress shown until three of the short files are done, while the long one surely still runs.
    std::size_t shownEarly = 0;
    int shortDone = 0;
    // Counts the short files' outcomes. At the third, the number of progress reports so far marks
    // the span in which only the long file may be shown.
    recorder->onOutcome = [&](const FileOutcome &outcome) {
        if (outcome.id != 0 && ++shortDone == 3)
            shownEarly = recorder->progress.size();
    };
    ASSERT_TRUE(start(sources, GetParam()));
    ASSERT_TRUE(runToEnd());
    const RunRecorder &seen = *recorder;

    EXPECT_TRUE(seen.failures().empty());
    // With five files and two or three jobs, the peak equals the job count.
    EXPECT_EQ(most, GetParam());
    EXPECT_EQ(seen.done().size(), 5u);
    for (const auto &[row, length] : seconds) {
        SCOPED_TRACE(row);
        EXPECT_NEAR(ProbeDuration(result(sources[row])), length, 0.1);
        // Each result must carry its own title, which shows the encoders' outputs were not mixed
        // up.
        const QJsonObject tags = RunTagTool({ "read", Text(result(sources[row])) })["v2"].toObject();
        EXPECT_EQ(tags["TIT2"].toString(), QFileInfo(sources[row]).fileName());
    }
    // The others went past the long file; the file the progress follows is the one that started first
    // among those running, so while the long file runs only it shows. (Its result is finished on a
    // worker, so the last short file may be reported before it.)
    const std::vector<int> done = seen.done();
    // The long file's position among the done ones is at least 3, so at least three short files
    // finished before it.
    EXPECT_GE(std::find(done.begin(), done.end(), 0) - done.begin(), 3);
    ASSERT_FALSE(seen.progress.empty());
    EXPECT_EQ(seen.progress.front().id, 0);
    for (std::size_t i = 0; i < shownEarly; ++i)
        EXPECT_EQ(seen.progress[i].id, 0);
    ASSERT_EQ(seen.summaries.size(), 1u);
    EXPECT_EQ(seen.summaries[0].ending, RunSummary::Ending::Completed);
    EXPECT_EQ(LiveChildren(), 0);
}

// Two and three encoders at once.
INSTANTIATE_TEST_SUITE_P(Jobs, ResizeRunJobsTest, testing::Values(2, 3));

TEST_F(ResizeRunTest, StopEndsEveryEncoder)
{
    ResizeRun &r = makeRun();
    // Two long files fill both jobs, and the short third one waits behind them.
    ASSERT_TRUE(start({ longSong("one.mp3"), longSong("two.mp3"), song("three.mp3", 1) }, 2));
    // Waits until both encoders run before asking the run to stop.
    ASSERT_TRUE(QTest::qWaitFor([&] { return r.encoderProcessIds().size() == 2; }, 30000));
    EXPECT_EQ(LiveChildren(), 2);
    r.requestStop();
    ASSERT_TRUE(runToEnd(30000));
    const RunRecorder &seen = *recorder;

    EXPECT_EQ(LiveChildren(), 0);
    ASSERT_EQ(seen.outcomes.size(), 2u) << "the third file never started";
    for (const FileOutcome &outcome : seen.outcomes)
        EXPECT_EQ(outcome.kind, Kind::Stopped);
    ASSERT_EQ(seen.summaries.size(), 1u);
    EXPECT_EQ(seen.summaries[0].ending, RunSummary::Ending::Stopped);
    // Both running files count as stopped, none as done.
    EXPECT_EQ(seen.summaries[0].stopped, 2);
    EXPECT_EQ(seen.summaries[0].done, 0);
}

TEST_F(ResizeRunTest, OneFailingEncoderAmongThreeStopsNoOther)
{
    // Fails for any file whose name holds "bad" (its standard input is the source), encodes the
    // others for real.
    const fs::path picky = dir / "picky-encoder.sh";
    // The loop leaves the last argument, the output, in last, and readlink of fd 0 gives the path
    // standard input comes from. For a bad source the script writes partial output and fails;
    // otherwise it execs lame with the same arguments.
    WriteBytes(picky,
        TextBytes(
            "#!/bin/sh\nfor last; do :; done\ncase \"$(readlink /proc/$$/fd/0)\" in *bad*) printf partial "
            "> \"$last\"; exit 1;; esac\nexec lame \"$@\"\n"));
    fs::permissions(picky, fs::perms::owner_all);
    encoder = picky;
    const QStringList sources { song("good1.mp3", 4), song("bad.mp3", 2), song("good2.mp3", 3) };
    makeRun();
    ASSERT_TRUE(start(sources, 3));
    ASSERT_TRUE(runToEnd());
    const RunRecorder &seen = *recorder;

    ASSERT_EQ(seen.failures().size(), 1u);
    EXPECT_EQ(seen.failures()[0].id, 1);
    EXPECT_EQ(seen.failures()[0].kind, Kind::EncoderFailed);
    // The failed encoder's partial output is not kept as a result.
    EXPECT_FALSE(fs::exists(result(sources[1])));
    EXPECT_NEAR(ProbeDuration(result(sources[0])), 4.0, 0.1);
    EXPECT_NEAR(ProbeDuration(result(sources[2])), 3.0, 0.1);
    EXPECT_EQ(seen.done().size(), 2u);
    EXPECT_EQ(seen.summaries.at(0).failed, 1);
    // One failure does not end the run early; the run still completes.
    EXPECT_EQ(seen.summaries.at(0).ending, RunSummary::Ending::Completed);
}

TEST_F(ResizeRunTest, EncoderThatEndsWhileAWarningIsOpenIsFinishedOnce)
{
    // 5000 equal bytes hold no audio stream, which gives a NoStream outcome.
    WriteBytes(dir / "noise.mp3", Fill(5000, 0x11));
    // With two jobs, a.mp3 is already encoding when the noise file is looked at.
    const QStringList sources { song("a.mp3", 6), Text(dir / "noise.mp3"), song("c.mp3", 1) };
    makeRun();
    RunRecorder &seen = *recorder;
    // The warning about the file without a header stays open until the first encoder has ended.
    bool endedMeanwhile = false;
    // Blocks inside the outcome handler, as a modal box would, until every encoder has ended, then
    // runs events for 200 ms more. a.mp3 must still not be done, so an encoder that ends meanwhile
    // is finished only after the handler returns, and only once.
    seen.onOutcome = [&](const FileOutcome &outcome) {
        if (outcome.kind != Kind::NoStream)
            return;
        endedMeanwhile = QTest::qWaitFor([&] { return LiveChildren() == 0; }, 30000);
        QTest::qWait(200);
        EXPECT_TRUE(seen.done().empty()) << "the file is finished once the box is closed";
    };
    ASSERT_TRUE(start(sources, 2));
    ASSERT_TRUE(runToEnd());

    EXPECT_TRUE(endedMeanwhile);
    ASSERT_EQ(seen.failures().size(), 1u);
    EXPECT_EQ(seen.failures()[0].id, 1);
    // Both good files end done, each listed once, in order.
    EXPECT_EQ(seen.done(), (std::vector<int> { 0, 2 }));
    EXPECT_NEAR(ProbeDuration(result(sources[0])), 6.0, 0.1);
    EXPECT_NEAR(ProbeDuration(result(sources[2])), 1.0, 0.1);
}

// Each way a file can fail before its encoder runs, told apart.
TEST_F(ResizeRunTest, SourcesThatCannotBeResizedAreToldApart)
{
    WriteBytes(dir / "noise.mp3", Fill(5000, 0x11));
    fs::create_directory(dir / "folder.mp3");
    // A missing file, a file with no stream, a folder with an audio name, and a real song.
    const QStringList sources { Text(dir / "gone.mp3"), Text(dir / "noise.mp3"), Text(dir / "folder.mp3"),
        song("fine.mp3", 1) };
    makeRun();
    ASSERT_TRUE(start(sources));
    ASSERT_TRUE(runToEnd());
    const RunRecorder &seen = *recorder;

    ASSERT_EQ(seen.outcomes.size(), 4u);
    EXPECT_EQ(seen.outcomes[0].kind, Kind::SourceMissing);
    EXPECT_EQ(seen.outcomes[1].kind, Kind::NoStream);
    EXPECT_EQ(seen.outcomes[2].kind, Kind::SourceUnreadable);
    // Opening a folder as a source fails with EISDIR.
    EXPECT_EQ(seen.outcomes[2].error, EISDIR);
    EXPECT_EQ(seen.outcomes[3].kind, Kind::Done);
    // The three failures do not keep the fourth file from running.
    EXPECT_EQ(seen.summaries.at(0).failed, 3);
    EXPECT_EQ(seen.summaries.at(0).done, 1);
}

// With a saving asked for, a file the estimate says would not shrink enough is not encoded, and a
// result that did not shrink enough is discarded, leaving what was under its name.
TEST_F(ResizeRunTest, OnlyResultsThatSaveEnoughAreKept)
{
    // Copies its input (its standard input) to its output: a result of the same audio, as large as
    // its source.
    const fs::path copier = dir / "copying-encoder.sh";
    // The loop leaves the last argument, the output path, in output, and cat copies standard input
    // there.
    WriteBytes(copier, TextBytes("#!/bin/sh\nfor output; do :; done\ncat > \"$output\"\n"));
    fs::permissions(copier, fs::perms::owner_all);
    // Two two-second songs; big.mp3 is also the basis of low.mp3.
    const QStringList sources { song("big.mp3", 2), song("copied.mp3", 2) };
    // A source at 64 kbit/s gains nothing at 128 kbit/s.
    const fs::path low = dir / "low.mp3";
    // Re-encodes big.mp3 at 64 kbit/s; such a source cannot shrink at 128 kbit/s.
    ASSERT_EQ(
        std::system(("lame --quiet -b 64 '" + sources[0].toStdString() + "' '" + low.string() + "'").c_str()),
        0);
    // A file already under copied.mp3's result name, which a discarded result must leave alone.
    WriteBytes(result(sources[1]), TextBytes("earlier result"));

    ResizeRun &real = makeRun();
    RunSettings settings = TestSettings();
    // A result must save at least 10 percent.
    settings.minSaving = 10;
    // big.mp3 at 128 kbit/s and low.mp3 at 64 kbit/s, both judged by the estimate before any
    // encoder runs.
    std::vector<RunItem> items = ItemsFor({ sources[0], Text(low) });
    ASSERT_TRUE(real.start(items, settings));
    ASSERT_TRUE(runToEnd());
    ASSERT_EQ(recorder->outcomes.size(), 2u);
    EXPECT_EQ(recorder->outcomes[0].kind, Kind::SkippedNotSmaller)
        << "a 128 kbit/s source gains nothing either";
    EXPECT_EQ(recorder->outcomes[1].kind, Kind::SkippedNotSmaller);
    EXPECT_TRUE(recorder->started.empty()) << "no encoder ran";
    EXPECT_EQ(recorder->summaries.at(0).skipped, 2);
    EXPECT_EQ(recorder->summaries.at(0).failed, 0);
    // A skipped file leaves no result.
    EXPECT_FALSE(fs::exists(result(Text(low))));

    // The copier's output is as large as its input, so the saving promised at 32 kbit/s never
    // comes.
    encoder = copier;
    ResizeRun &copying = makeRun();
    settings.bitrate = 32; // the estimate promises a saving; the encoder does not keep it
    // A saving of 5 percent would be enough, but the copy saves 0.
    settings.minSaving = 5;
    ASSERT_TRUE(copying.start(ItemsFor({ sources[1] }), settings));
    ASSERT_TRUE(runToEnd());
    ASSERT_EQ(recorder->outcomes.size(), 1u);
    EXPECT_EQ(recorder->outcomes[0].kind, Kind::SkippedTooLittleSaving);
    EXPECT_EQ(recorder->outcomes[0].savingPercent, 0) << "the same audio, no tag on either";
    EXPECT_EQ(ReadBytes(result(sources[1])), TextBytes("earlier result"))
        << "nothing under the result name changed";
    // The discarded result leaves no .brim- temporary in the folder.
    EXPECT_TRUE(std::none_of(fs::directory_iterator(dir.path()), fs::directory_iterator(),
        [](const auto &entry) { return entry.path().filename().string().starts_with(".brim-"); }));
}

// A result folder that vanishes during a run: the files still to come fail, and nothing is lost.
TEST_F(ResizeRunTest, AResultFolderThatVanishesFailsTheFilesStillToCome)
{
    const QStringList sources { song("a.mp3", 1), song("b.mp3", 1), song("c.mp3", 1) };
    const fs::path card = dir / "card";
    fs::create_directories(card);
    std::vector<RunItem> items = ItemsFor(sources);
    // Results go to card, under each source's own file name.
    for (RunItem &item : items)
        item.target = card / item.source.filename();
    RunSettings settings = TestSettings();
    settings.resultFolder = card;
    makeRun();
    // Removing card after the first outcome makes it vanish while the later files are still due.
    recorder->onOutcome = [&](const FileOutcome &outcome) {
        if (outcome.id == 0)
            fs::remove_all(card);
    };
    ASSERT_TRUE(run->start(items, settings));
    ASSERT_TRUE(runToEnd());
    ASSERT_EQ(recorder->outcomes.size(), 3u);
    EXPECT_EQ(recorder->outcomes[0].kind, Kind::Done);
    for (std::size_t i = 1; i < 3; ++i) {
        EXPECT_EQ(recorder->outcomes[i].kind, Kind::ResultFolderMissing);
        EXPECT_EQ(recorder->outcomes[i].folder, card);
    }
    for (const QString &source : sources)
        EXPECT_TRUE(fs::is_regular_file(source.toStdString())) << "the sources stay";
    EXPECT_FALSE(fs::exists(card)) << "no folder is made again below a result folder that is gone";
}

TEST(SavingTest, PercentRoundsHalfUpAndTheLimitPasses)
{
    // SavingPercent gives the saving relative to the source, rounded half up. 500 of 1000 gives
    // 50. 5 of 1000 is 0.5 and rounds to 1, while 4 of 1000 is 0.4 and rounds to 0. A result 100
    // bytes larger gives -10, and a zero-byte source gives 0.
    EXPECT_EQ(SavingPercent(1000, 500), 50);
    EXPECT_EQ(SavingPercent(1000, 995), 1) << "0.5 % rounds up";
    EXPECT_EQ(SavingPercent(1000, 996), 0);
    EXPECT_EQ(SavingPercent(1000, 1100), -10);
    EXPECT_EQ(SavingPercent(0, 10), 0);
    EXPECT_TRUE(SavesEnough(1000, 900, 10));
    // 901 saves 9.9 percent, which SavingPercent rounds to 10, yet SavesEnough refuses it, so the
    // limit is checked against the exact sizes rather than the rounded percent.
    EXPECT_FALSE(SavesEnough(1000, 901, 10));
    // With a limit of 0, an equal size passes and a larger one does not.
    EXPECT_TRUE(SavesEnough(1000, 1000, 0));
    EXPECT_FALSE(SavesEnough(1000, 1001, 0));
}

TEST_F(ResizeRunTest, NoFileStartsWhileStartsAreHeld)
{
    const QStringList sources { song("a.mp3", 2), song("b.mp3", 1) };
    ResizeRun &r = makeRun();
    const RunRecorder &seen = *recorder;
    ASSERT_TRUE(start(sources));
    // Waits for the first encoder before holding starts.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !r.encoderProcessIds().empty(); }, 30000));
    // The stop question is open: the running file ends and is finished, the next does not start.
    r.setStartsHeld(true);
    // The held run still finishes the file already running.
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen.done().size() == 1; }, 30000));
    // Half a second more, in which a second encoder would have started if starts were not held.
    QTest::qWait(500);
    EXPECT_TRUE(r.encoderProcessIds().empty());
    EXPECT_EQ(seen.started.size(), 1u);
    // Releasing the hold lets the second file start and the run end.
    r.setStartsHeld(false);
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(seen.done(), (std::vector<int> { 0, 1 }));
}

TEST_F(ResizeRunTest, AThousandTinyFilesWithSixteenEncodersOnFewProcessors)
{
    const QString first = song("tiny.mp3", 1);
    QStringList sources;
    // A thousand copies of one one-second song.
    for (int i = 0; i < 1000; ++i) {
        const fs::path copy = dir / ("tiny" + std::to_string(i) + ".mp3");
        fs::copy_file(fs::path(first.toStdString()), copy);
        sources << Text(copy);
    }
    ResizeRun &r = makeRun();
    watchEncoders();
    ASSERT_TRUE(start(sources, 16));
    // Ten minutes for a thousand encodes.
    ASSERT_TRUE(runToEnd(600000));
    EXPECT_TRUE(recorder->failures().empty());
    EXPECT_EQ(r.state().FilesDone, 1000);
    // The sampler may miss peaks, so only the upper bound is checked.
    EXPECT_LE(most, 16);
    EXPECT_EQ(LiveChildren(), 0);
}
// Fed its standard input and writing by a descriptor's name, the encoder makes the very bytes it
// makes from and to named files, its Info frame included.
TEST_F(ResizeRunTest, TheResultIsWhatTheEncoderMakesOfNamedFiles)
{
    const QString source = song("song.mp3", 2);
    const fs::path named = dir / "named.mp3";
    QStringList arguments;
    // Builds the arguments for a named input and output with the options 128, 9 and
    // ChannelMode::Auto, then runs the encoder by hand.
    for (const std::string &argument :
        EncoderArguments(false, 3, EncoderOptions { 128, 9, ChannelMode::Auto }, source.toStdString(), named))
        arguments << QString::fromStdString(argument);
    QProcess lame;
    lame.start(Text(encoder), arguments);
    ASSERT_TRUE(lame.waitForFinished(60000));
    ASSERT_EQ(lame.exitCode(), 0);

    makeRun();
    ASSERT_TRUE(start({ source }));
    ASSERT_TRUE(runToEnd());
    ASSERT_EQ(recorder->done(), (std::vector<int> { 0 }));
    const Bytes made = ReadBytes(result(source));
    // The run's result, made from standard input and a descriptor's name, matches the named-file
    // output byte for byte.
    EXPECT_EQ(made, ReadBytes(named));
    ASSERT_GT(made.size(), 200u);
    // std::end of the literal, less one, drops its terminating NUL, so only the four letters are
    // searched for in the first 200 bytes.
    EXPECT_NE(std::search(made.begin(), made.begin() + 200, std::begin("Info"), std::end("Info") - 1),
        made.begin() + 200)
        << "the Info frame is there";
}

class ResizeRunKillTest : public ResizeRunTest, public testing::WithParamInterface<bool>
{
};

// An unnamed result goes with the program; a named one stays in its private folder, for a later
// run's sweep.
TEST_P(ResizeRunKillTest, AKilledProgramLeavesNoResultAndNoNameOutsideItsPrivateFolder)
{
    const QString source = longSong("song.mp3");
    const Bytes before = ReadBytes(source.toStdString());
    QProcess host;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Sets BRIM_PRIVATE_TEMPORARIES for the host only when the parameter is true; otherwise it is
    // inherited from the test's environment.
    if (GetParam())
        environment.insert("BRIM_PRIVATE_TEMPORARIES", "1");
    host.setProcessEnvironment(environment);
    // The host program named by BRIM_RUN_HOST gets the encoder and the source. Its first line
    // names the running encoder's pid.
    host.start(QStringLiteral(BRIM_RUN_HOST), { Text(encoder), source });
    ASSERT_TRUE(host.waitForReadyRead(30000));
    const QByteArray line = host.readLine().trimmed();
    ASSERT_TRUE(line.startsWith("encoder ")) << line.toStdString();
    // mid(8) skips the eight characters of "encoder ".
    const qint64 encoderPid = line.mid(8).toLongLong();
    ::kill(static_cast<pid_t>(host.processId()), SIGKILL);
    ASSERT_TRUE(host.waitForFinished(10000));

    // The encoder dies with the program.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !fs::exists("/proc/" + std::to_string(encoderPid)); }, 10000));
    EXPECT_FALSE(fs::exists(result(source)));
    std::vector<std::string> left;
    for (const auto &entry : fs::directory_iterator(dir.path())) {
        if (entry.path().filename() != "song.mp3")
            left.push_back(entry.path().filename().string());
    }
    if (!GetParam()) {
        EXPECT_TRUE(left.empty());
    } else {
        ASSERT_EQ(left.size(), 1u);
        // ".brim-" plus six more characters makes twelve; a result file inside it stays for a
        // later sweep.
        EXPECT_TRUE(left[0].starts_with(".brim-") && left[0].size() == 12) << left[0];
        EXPECT_TRUE(fs::is_regular_file(dir / left[0] / "result"));
    }
    // The source is never touched, whichever way the temporary was kept.
    EXPECT_EQ(ReadBytes(source.toStdString()), before);
}

INSTANTIATE_TEST_SUITE_P(Temporaries, ResizeRunKillTest, testing::Bool(),
    [](const testing::TestParamInfo<bool> &info) { return info.param ? "PrivateFolder" : "Unnamed"; });

/// The estimate the run makes of a file's result at the test's bitrate.
double Estimate(const QString &source)
{
    // The estimate at 128 kbit/s with 0 tag bytes, from the source's analysed basis.
    return static_cast<double>(EstimateResultBytes(AnalyseSource(source.toStdString()).basis(), 128, 0));
}

TEST_F(ResizeRunTest, FreeSpaceMustHoldTheFilesStillBeingEncoded)
{
    const QStringList sources { longSong("long.mp3"), song("b.mp3", 2), song("c.mp3", 1) };
    // With two jobs, the long file and b.mp3 are encoded together, so free space must cover both
    // estimates at once.
    const double both = Estimate(sources[0]) + Estimate(sources[1]);
    for (const bool enough : { true, false }) {
        SCOPED_TRACE(enough);
        for (const QString &source : sources)
            fs::remove(result(source));
        ResizeRun &r = makeRun();
        // The enough case rounds the sum up; one byte less must keep b.mp3 from starting.
        const auto free = static_cast<std::uint64_t>(std::ceil(both)) - (enough ? 0 : 1);
        std::vector<fs::path> asked;
        // Records every folder the run asks about and always answers with the fixed amount.
        r.setDiskFree([&](const fs::path &folder) {
            asked.push_back(folder);
            return std::optional<std::uint64_t>(free);
        });
        ASSERT_TRUE(start(sources, 2));
        ASSERT_TRUE(runToEnd());
        const RunRecorder &seen = *recorder;
        for (const fs::path &folder : asked)
            EXPECT_EQ(folder, dir.path()) << "free space is judged where the results go";
        if (enough) {
            EXPECT_TRUE(seen.failures().empty());
            EXPECT_EQ(seen.done().size(), 3u);
            continue;
        }
        // The second file does not start; the first, already running, is finished; the run then
        // ends as a stopped one.
        ASSERT_EQ(seen.failures().size(), 1u);
        // The file that would not fit fails with NoSpace, naming the mount point of the results'
        // folder.
        EXPECT_EQ(seen.failures()[0].id, 1);
        EXPECT_EQ(seen.failures()[0].kind, Kind::NoSpace);
        EXPECT_EQ(seen.failures()[0].mountPoint, ResizeRun::MountPointOf(dir.path()));
        EXPECT_EQ(seen.done(), (std::vector<int> { 0 }));
        EXPECT_FALSE(fs::exists(result(sources[1])));
        EXPECT_EQ(seen.summaries.at(0).ending, RunSummary::Ending::Stopped);
    }
}

// The encoder copies the source's leading tag, padding included, into its output; a result whose
// tag does not fit that room is rewritten whole into a second file, which the free space must also
// hold while both exist.
TEST_F(ResizeRunTest, FreeSpaceCountsARewrittenCopyWhenTheTagWillNotFitTheEncodersCopy)
{
    const QString source = song("a.mp3", 1);
    RunTagTool({ "write-v23", source, R"({"TIT2":"a title"})" });
    // How many bytes of leading tag the encoder copies into its output, padding included.
    const std::int64_t room = WalkFrameChain(fs::path(source.toStdString())).tags.encoderCopiedBytes;
    ASSERT_GT(room, 0);
    // A tag of room bytes fits the encoder's copy, so one result must fit. One byte more forces a
    // rewritten second file, so two must fit.
    for (const auto &[tagBytes, copies] : { std::pair { room, 1 }, std::pair { room + 1, 2 } }) {
        for (const bool enough : { true, false }) {
            SCOPED_TRACE(std::to_string(tagBytes) + (enough ? " enough" : " too little"));
            fs::remove(result(source));
            std::vector<RunItem> items = ItemsFor({ source });
            items[0].resultTagBytes = tagBytes;
            const double estimate
                = static_cast<double>(EstimateResultBytes(items[0].basis.value(), 128, tagBytes, false));
            // Rounded up, so the enough case just fits and one byte less does not.
            const auto free = static_cast<std::uint64_t>(std::ceil(estimate * copies)) - (enough ? 0 : 1);
            ResizeRun &r = makeRun();
            r.setDiskFree([&](const fs::path &) { return std::optional<std::uint64_t>(free); });
            ASSERT_TRUE(r.start(items, TestSettings()));
            ASSERT_TRUE(runToEnd());
            ASSERT_EQ(recorder->outcomes.size(), 1u);
            EXPECT_EQ(recorder->outcomes[0].kind, enough ? Kind::Done : Kind::NoSpace);
        }
    }
}

TEST_F(ResizeRunTest, UnknownFreeSpaceDoesNotStopTheRun)
{
    ResizeRun &r = makeRun();
    // An empty optional stands for free space that cannot be read; the run goes on without the
    // check.
    r.setDiskFree([](const fs::path &) { return std::optional<std::uint64_t>(); });
    ASSERT_TRUE(start({ song("a.mp3", 1) }));
    ASSERT_TRUE(runToEnd());
    EXPECT_TRUE(recorder->failures().empty());
    EXPECT_EQ(recorder->done(), (std::vector<int> { 0 }));
}

} // namespace

namespace {

// ---- Others who can write into the folder ----

const Bytes VictimBytes = TextBytes("another file of the user running the program");

// Moves every temporary the run has made in `folder` away and puts a link to `victim` in its place:
// those in private folders (on the unnamed path there are none to find).
void LinkTemporaries(const fs::path &folder, const fs::path &victim)
{
    // Collected first and renamed afterwards, so the folder is not changed while it is being
    // iterated.
    std::vector<fs::path> temporaries;
    for (const auto &entry : fs::directory_iterator(folder)) {
        if (entry.path().filename().string().starts_with(".brim-") && entry.is_directory()) {
            for (const auto &file : fs::directory_iterator(entry.path()))
                temporaries.push_back(file.path());
        }
    }
    for (const fs::path &temporary : temporaries) {
        // The real temporary moves aside under "moved-" plus its name, and a link to victim takes
        // its place.
        fs::rename(temporary, folder / ("moved-" + temporary.filename().string()));
        fs::create_symlink(victim, temporary);
    }
}

struct HostileCase
{
    const char *name;
    // The step at which act runs.
    ResizeRun::ResultStep step;
    // What the other user does at `step`, in the folder of `source`.
    std::function<void(const fs::path &source, const fs::path &other, const fs::path &victim)> act;
};

void PrintTo(const HostileCase &c, std::ostream *os)
{
    *os << c.name;
}

class ResizeRunHostileTest : public ResizeRunTest,
                             public testing::WithParamInterface<std::tuple<HostileCase, bool>>
{
};

// Whatever is put under the names meanwhile, the result is made of the source first opened, carries
// its tag and its mode, and no other file is written.
TEST_P(ResizeRunHostileTest, ResultsCannotBeRedirected)
{
    // hostile says what the other user does and when; named picks private folders over unnamed
    // temporaries.
    const auto &[hostile, named] = GetParam();
    const fs::path source = song("song.mp3", 2).toStdString();
    const fs::path other = song("other.mp3", 1).toStdString();
    RunTagTool({ "write-v23", Text(source), R"({"TIT2":"the source"})" });
    RunTagTool({ "write-v23", Text(other), R"({"TIT2":"another song"})" });
    // Mode 0600 on the source, which the result must take over.
    fs::permissions(source, fs::perms::owner_read | fs::perms::owner_write);
    const fs::path victim = dir / "victim";
    WriteBytes(victim, VictimBytes);
    // A file of the same user that no step may write.
    fs::permissions(victim, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    ResizeRun &r = makeRun();
    r.setPrivateTemporaries(named);
    std::vector<ResizeRun::ResultStep> seen;
    // The hook records each step and runs the hostile act at the chosen one; its first argument is
    // ignored here.
    r.setStepHook([&](int, ResizeRun::ResultStep step) {
        seen.push_back(step);
        if (step == hostile.step)
            hostile.act(source, other, victim);
    });
    ASSERT_TRUE(start({ Text(source) }));
    ASSERT_TRUE(runToEnd());

    // All four steps happen, in this order, whatever was done at one of them.
    EXPECT_EQ(seen,
        (std::vector { ResizeRun::ResultStep::EncoderStarting, ResizeRun::ResultStep::EncoderEnded,
            ResizeRun::ResultStep::TagsDue, ResizeRun::ResultStep::NameDue }));
    ASSERT_EQ(recorder->outcomes.size(), 1u);
    EXPECT_EQ(recorder->outcomes[0].kind, Kind::Done);
    EXPECT_EQ(ReadBytes(victim), VictimBytes) << "no other file of the user is written";
    const fs::path made = dir / "song.lite.mp3";
    // The result must be a real file, not a link left in its place.
    ASSERT_EQ(fs::symlink_status(made).type(), fs::file_type::regular);
    EXPECT_NEAR(ProbeDuration(made), 2.0, 0.1) << "the source's audio";
    EXPECT_EQ(RunTagTool({ "read", Text(made) })["v2"].toObject()["TIT2"].toString(), "the source");
    // Masking with perms::all keeps only the permission bits for the comparison.
    EXPECT_EQ(fs::status(made).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write)
        << "the source's mode";
    for (const auto &entry : fs::directory_iterator(dir.path()))
        EXPECT_FALSE(entry.path().filename().string().starts_with(".brim-")) << entry.path();
    // Only for the unnamed way is it certain that LinkTemporaries found nothing to move.
    if (!named && std::string_view(hostile.name).starts_with("Temporary")) {
        EXPECT_TRUE(std::none_of(fs::directory_iterator(dir.path()), fs::directory_iterator(),
            [](const auto &entry) { return entry.path().filename().string().starts_with("moved-"); }))
            << "an unnamed temporary has no name to swap";
    }
}

// At each of the four steps the temporaries are swapped for links to victim. The source is also
// swapped for another song, or for a link, before the encoder and before the tags.
const HostileCase hostileCases[] = {
    { "TemporaryLinkedBeforeTheEncoderOpensIt", ResizeRun::ResultStep::EncoderStarting,
        [](const fs::path &s, const fs::path &, const fs::path &v) { LinkTemporaries(s.parent_path(), v); } },
    { "TemporaryLinkedAfterTheEncoderEnded", ResizeRun::ResultStep::EncoderEnded,
        [](const fs::path &s, const fs::path &, const fs::path &v) { LinkTemporaries(s.parent_path(), v); } },
    { "TemporaryLinkedBeforeTheTags", ResizeRun::ResultStep::TagsDue,
        [](const fs::path &s, const fs::path &, const fs::path &v) { LinkTemporaries(s.parent_path(), v); } },
    { "TemporaryLinkedBeforeTheRename", ResizeRun::ResultStep::NameDue,
        [](const fs::path &s, const fs::path &, const fs::path &v) { LinkTemporaries(s.parent_path(), v); } },
    { "SourceReplacedByAnotherFileBeforeTheEncoder", ResizeRun::ResultStep::EncoderStarting,
        [](const fs::path &s, const fs::path &o, const fs::path &) { fs::rename(o, s); } },
    { "SourceReplacedByALinkBeforeTheEncoder", ResizeRun::ResultStep::EncoderStarting,
        [](const fs::path &s, const fs::path &, const fs::path &v) {
            fs::remove(s);
            fs::create_symlink(v, s);
        } },
    { "SourceReplacedByAnotherFileBeforeTheTags", ResizeRun::ResultStep::TagsDue,
        [](const fs::path &s, const fs::path &o, const fs::path &) { fs::rename(o, s); } },
    { "SourceReplacedByALinkToAnotherSongBeforeTheTags", ResizeRun::ResultStep::TagsDue,
        [](const fs::path &s, const fs::path &o, const fs::path &) {
            fs::remove(s);
            fs::create_symlink(o, s);
        } },
};

INSTANTIATE_TEST_SUITE_P(Others, ResizeRunHostileTest,
    testing::Combine(testing::ValuesIn(hostileCases), testing::Bool()), [](const auto &info) {
        // Each combination is named after the case and the kind of temporary.
        return std::string(std::get<0>(info.param).name)
            + (std::get<1>(info.param) ? "PrivateFolder" : "Unnamed");
    });

// ---- Result names as long as the file system allows, and one byte more ----

struct NameCase
{
    const char *name;
    std::string stem; // the source is stem + ".mp3", its result stem + ".lite.mp3"
    // Whether the result name is expected to fit: the cases put 255 bytes in and 256 out.
    bool fits;
};

void PrintTo(const NameCase &c, std::ostream *os)
{
    *os << c.name;
}

// Each 歌 is three bytes in UTF-8, so 77 of them make 231 bytes; ".lite.mp3" adds 9, giving the 240
// of Cjk240.
std::string Cjk(std::size_t characters)
{
    std::string text;
    for (std::size_t i = 0; i < characters; ++i)
        text += "歌";
    return text;
}

class ResizeRunNameTest : public ResizeRunTest, public testing::WithParamInterface<std::tuple<NameCase, bool>>
{
};

TEST_P(ResizeRunNameTest, EveryNameTheFolderTakesCanBeAResult)
{
    const auto &[c, named] = GetParam();
    const std::string resultName = c.stem + ".lite.mp3";
    const QString source = song("song.mp3", 1);
    const fs::path renamed = dir / (c.stem + ".mp3");
    fs::rename(source.toStdString(), renamed);
    ResizeRun &r = makeRun();
    r.setPrivateTemporaries(named);
    ASSERT_TRUE(start({ Text(renamed) }));
    ASSERT_TRUE(runToEnd());
    ASSERT_EQ(recorder->outcomes.size(), 1u);
    if (c.fits) {
        EXPECT_EQ(recorder->outcomes[0].kind, Kind::Done) << resultName.size();
        EXPECT_NEAR(ProbeDuration(dir / resultName), 1.0, 0.1);
    } else {
        EXPECT_EQ(recorder->outcomes[0].kind, Kind::ResultNameTooLong);
        EXPECT_TRUE(recorder->started.empty()) << "known before encoding";
    }
    // Two entries when the name fits, the source and its result; otherwise the source alone, so no
    // temporary stays either way.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), c.fits ? 2 : 1)
        << "nothing else is left";
}

// The CJK results run from 240 to 255 bytes in steps of three, and one more 'a' makes 256. ASCII
// stems of 246 and 247 make 255 and 256 bytes.
INSTANTIATE_TEST_SUITE_P(Lengths, ResizeRunNameTest,
    testing::Combine(
        testing::Values(NameCase { "Cjk240", Cjk(77), true }, NameCase { "Cjk243", Cjk(78), true },
            NameCase { "Cjk246", Cjk(79), true }, NameCase { "Cjk249", Cjk(80), true },
            NameCase { "Cjk252", Cjk(81), true }, NameCase { "Cjk255", Cjk(82), true },
            NameCase { "Cjk256", Cjk(82) + "a", false }, NameCase { "Ascii255", std::string(246, 'a'), true },
            NameCase { "Ascii256", std::string(247, 'a'), false }),
        testing::Bool()),
    [](const auto &info) {
        return std::string(std::get<0>(info.param).name)
            + (std::get<1>(info.param) ? "PrivateFolder" : "Unnamed");
    });

// ---- An encoder that is a wrapper script ----

enum class WrapperEnding { Completes, Stop, Abort };

struct WrapperCase
{
    const char *name;
    WrapperEnding ending;
};

void PrintTo(const WrapperCase &c, std::ostream *os)
{
    *os << c.name;
}

class ResizeRunWrapperTest : public ResizeRunTest, public testing::WithParamInterface<WrapperCase>
{
};

// A wrapper runs the real encoder as its child (no exec): the source and the result's file reach
// that child through the guard and the wrapper, and however the run ends, no process of the
// encoder's group is left.
TEST_P(ResizeRunWrapperTest, TheFilesReachTheEncoderAndNothingOutlivesTheRun)
{
    const fs::path leaderFile = dir / "leader";
    const fs::path wrapper = dir / "lame";
    // The wrapper writes its pid to leaderFile and runs lame as its child rather than by exec, so
    // the encoder is a second process behind the wrapper.
    WriteBytes(wrapper, TextBytes("#!/bin/sh\necho $$ > '" + leaderFile.string() + "'\nlame \"$@\"\n"));
    fs::permissions(wrapper, fs::perms::owner_all);
    encoder = wrapper;
    const QString source
        = GetParam().ending == WrapperEnding::Completes ? song("song.mp3", 2) : longSong("song.mp3");
    ResizeRun &r = makeRun();
    // Runs the encoder through the guard program named by BRIM_ENCODER_HOST.
    r.setGuard(BRIM_ENCODER_HOST);
    ASSERT_TRUE(start({ source }));
    if (GetParam().ending == WrapperEnding::Completes) {
        ASSERT_TRUE(runToEnd());
        ASSERT_EQ(recorder->outcomes.size(), 1u);
        EXPECT_EQ(recorder->outcomes[0].kind, Kind::Done);
        EXPECT_NEAR(ProbeDuration(result(source)), 2.0, 0.1);
    } else {
        pid_t leader = 0;
        // Waits until WrapperHasChildren reports the wrapper's child, so both processes exist
        // before the run is ended.
        ASSERT_TRUE(QTest::qWaitFor([&] { return WrapperHasChildren(leaderFile, leader); }, 30000));
        if (GetParam().ending == WrapperEnding::Stop) {
            r.requestStop();
            ASSERT_TRUE(runToEnd(30000));
            ASSERT_EQ(recorder->outcomes.size(), 1u);
            EXPECT_EQ(recorder->outcomes[0].kind, Kind::Stopped);
        } else {
            // The third ending: abort instead of a stop request.
            r.abort();
        }
        errno = 0;
        // Signal 0 sent to -leader probes the whole process group; failing with ESRCH means none
        // of it is left.
        const bool empty = ::kill(-leader, 0) == -1 && errno == ESRCH;
        EXPECT_TRUE(empty) << "a process of the encoder outlived the run";
        // Kills any survivor so that it does not outlive the test.
        if (!empty)
            ::kill(-leader, SIGKILL);
        // However it ended, an unfinished run leaves no result.
        EXPECT_FALSE(fs::exists(result(source)));
    }
    EXPECT_EQ(LiveChildren(), 0);
}

INSTANTIATE_TEST_SUITE_P(Endings, ResizeRunWrapperTest,
    testing::Values(WrapperCase { "Completes", WrapperEnding::Completes },
        WrapperCase { "Stop", WrapperEnding::Stop }, WrapperCase { "Abort", WrapperEnding::Abort }),
    [](const testing::TestParamInfo<WrapperCase> &info) { return std::string(info.param.name); });

} // namespace
