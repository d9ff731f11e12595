// The run driven through a fake view, with the real encoder: one file after another and several
// at once, stops, failures and message boxes left open while encoders end.
#include "ResizeRun.h"
#include "AnalyseFile.h"
#include "EncoderLookup.h"
#include "FakeRunView.h"
#include "LiveChildren.h"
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
#include <map>

#include <csignal>

namespace {

namespace fs = std::filesystem;

QString Text(const fs::path &path)
{
    return QFile::decodeName(path.c_str());
}

/// Seconds of audio as ffprobe reads them, or a negative number when it reads none.
double ProbeDuration(const fs::path &file)
{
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
    ResizeRunTest()
    {
        encoder = FindEncoder("/nonexistent", std::getenv("PATH"));
        view.running = [this] { return run && run->isRunning(); };
    }

    /// An MP3 of `seconds` seconds of tone at 128 kbit/s.
    QString song(const std::string &name, int seconds)
    {
        const fs::path wav = dir / (name + ".wav");
        const fs::path mp3 = dir / name;
        const std::string command = "sox -q -n -r 44100 -c 2 -b 16 '" + wav.string() + "' synth "
            + std::to_string(seconds) + " sine 440 gain -3 && lame --quiet -b 128 '" + wav.string() + "' '"
            + mp3.string() + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
        fs::remove(wav);
        return Text(mp3);
    }

    /// A copy of the minute-long test medium.
    QString longSong(const std::string &name)
    {
        fs::copy_file(MediaFile("long.mp3"), dir / name);
        return Text(dir / name);
    }

    fs::path result(const QString &source) const
    {
        return fs::path(source.left(source.size() - 4).toStdString() + ".lite.mp3");
    }

    ResizeRun &makeRun()
    {
        run = std::make_unique<ResizeRun>(view, encoder);
        return *run;
    }

    bool runToEnd(int milliseconds = 120000)
    {
        return QTest::qWaitFor([this] { return !run->isRunning(); }, milliseconds);
    }

    /// Samples the number of encoders at once while the run goes on.
    void watchEncoders()
    {
        sampler.setInterval(20);
        QObject::connect(&sampler, &QTimer::timeout,
            [this] { most = std::max(most, static_cast<int>(run->encoderProcessIds().size())); });
        sampler.start();
    }

    TempDir dir;
    fs::path encoder;
    FakeRunView view;
    std::unique_ptr<ResizeRun> run;
    QTimer sampler;
    int most = 0;
};

TEST_F(ResizeRunTest, OneFileAfterAnother)
{
    const QStringList sources { song("a.mp3", 2), song("b.mp3", 4), song("c.mp3", 1) };
    view.addRows(sources);
    view.rows[1].checked = false;
    view.checked = 2;
    ResizeRun &r = makeRun();
    watchEncoders();
    ASSERT_TRUE(r.start());
    EXPECT_TRUE(r.isRunning());
    EXPECT_FALSE(r.start()) << "a second run cannot start";
    ASSERT_TRUE(runToEnd());

    EXPECT_TRUE(view.notices.isEmpty()) << view.notices.join('\n').toStdString();
    EXPECT_EQ(most, 1);
    EXPECT_EQ(view.filesDone, (std::vector<int> { 1, 2 }));
    EXPECT_NEAR(ProbeDuration(result(sources[0])), 2.0, 0.1);
    EXPECT_NEAR(ProbeDuration(result(sources[2])), 1.0, 0.1);
    EXPECT_FALSE(fs::exists(result(sources[1])));
    EXPECT_FALSE(view.rows[0].checked);
    EXPECT_FALSE(view.rows[2].checked);
    EXPECT_EQ(view.announced, 1);
    EXPECT_EQ(view.terminated, 1);
    EXPECT_EQ(view.cleared, 0);
    EXPECT_EQ(r.state().FilesDone, 2);
    EXPECT_EQ(LiveChildren(), 0);
}

class ResizeRunJobsTest : public ResizeRunTest, public testing::WithParamInterface<int>
{
};

TEST_P(ResizeRunJobsTest, EncodersThatEndOutOfOrderEachFinishTheirOwnFile)
{
    // The minute-long file starts first and ends last.
    const QStringList sources { longSong("long.mp3"), song("b.mp3", 3), song("c.mp3", 8), song("d.mp3", 1),
        song("e.mp3", 5) };
    const std::map<int, double> seconds { { 0, 60.0 }, { 1, 3.0 }, { 2, 8.0 }, { 3, 1.0 }, { 4, 5.0 } };
    // Each file has a title of its own, which its result must carry.
    for (const QString &source : sources)
        RunTagTool(
            { "write-v23", source, QStringLiteral(R"({"TIT2":"%1"})").arg(QFileInfo(source).fileName()) });
    view.addRows(sources);
    view.choices.jobs = GetParam();
    ResizeRun &r = makeRun();
    watchEncoders();
    ASSERT_TRUE(r.start());
    ASSERT_TRUE(runToEnd());

    EXPECT_TRUE(view.notices.isEmpty()) << view.notices.join('\n').toStdString();
    EXPECT_EQ(most, GetParam());
    EXPECT_EQ(view.filesDone, (std::vector<int> { 1, 2, 3, 4, 5 }));
    for (const auto &[row, length] : seconds) {
        SCOPED_TRACE(row);
        EXPECT_NEAR(ProbeDuration(result(sources[row])), length, 0.1);
        EXPECT_FALSE(view.rows[static_cast<std::size_t>(row)].checked);
        const QJsonObject tags = RunTagTool({ "read", Text(result(sources[row])) })["v2"].toObject();
        EXPECT_EQ(tags["TIT2"].toString(), QFileInfo(sources[row]).fileName());
    }
    // The others went past the long file, and it was finished last; the file shown is always the
    // one that started first among those running, so only the long file's name shows.
    EXPECT_EQ(view.unchecked.back(), 0);
    ASSERT_FALSE(view.progress.empty());
    for (const auto &shown : view.progress)
        EXPECT_EQ(shown.fileName, "long.mp3");
    EXPECT_EQ(view.announced, 1);
    EXPECT_EQ(view.terminated, 1);
    EXPECT_EQ(LiveChildren(), 0);
}

INSTANTIATE_TEST_SUITE_P(Jobs, ResizeRunJobsTest, testing::Values(2, 3));

TEST_F(ResizeRunTest, StopEndsEveryEncoder)
{
    view.addRows({ longSong("one.mp3"), longSong("two.mp3"), song("three.mp3", 1) });
    view.choices.jobs = 2;
    ResizeRun &r = makeRun();
    ASSERT_TRUE(r.start());
    ASSERT_TRUE(QTest::qWaitFor([&] { return r.encoderProcessIds().size() == 2; }, 30000));
    EXPECT_EQ(LiveChildren(), 2);
    r.requestStop();
    ASSERT_TRUE(runToEnd(30000));

    EXPECT_EQ(LiveChildren(), 0);
    EXPECT_EQ(view.cleared, 1);
    EXPECT_EQ(view.announced, 0);
    EXPECT_EQ(view.terminated, 1);
    EXPECT_TRUE(view.notices.isEmpty());
    EXPECT_TRUE(view.filesDone.empty());
    for (const auto &row : view.rows)
        EXPECT_TRUE(row.checked);
}

TEST_F(ResizeRunTest, OneFailingEncoderAmongThreeStopsNoOther)
{
    // Fails for any file whose name holds "bad", encodes the others for real.
    const fs::path picky = dir / "picky-encoder.sh";
    WriteBytes(picky,
        TextBytes("#!/bin/sh\nfor last; do :; done\ncase \"$last\" in *bad*) printf partial > \"$last\"; "
                  "exit 1;; esac\nexec lame \"$@\"\n"));
    fs::permissions(picky, fs::perms::owner_all);
    encoder = picky;
    const QStringList sources { song("good1.mp3", 4), song("bad.mp3", 2), song("good2.mp3", 3) };
    view.addRows(sources);
    view.choices.jobs = 3;
    ResizeRun &r = makeRun();
    ASSERT_TRUE(r.start());
    ASSERT_TRUE(runToEnd());

    ASSERT_EQ(view.notices.size(), 1);
    EXPECT_TRUE(view.notices[0].contains(sources[1]));
    EXPECT_FALSE(fs::exists(result(sources[1])));
    EXPECT_TRUE(view.rows[1].checked);
    EXPECT_FALSE(view.rows[0].checked);
    EXPECT_FALSE(view.rows[2].checked);
    EXPECT_NEAR(ProbeDuration(result(sources[0])), 4.0, 0.1);
    EXPECT_NEAR(ProbeDuration(result(sources[2])), 3.0, 0.1);
    EXPECT_EQ(view.filesDone, (std::vector<int> { 1, 2 }));
    EXPECT_EQ(view.announced, 1);
}

TEST_F(ResizeRunTest, EncoderThatEndsWhileAWarningIsOpenIsFinishedOnce)
{
    WriteBytes(dir / "noise.mp3", Fill(5000, 0x11));
    const QStringList sources { song("a.mp3", 6), Text(dir / "noise.mp3"), song("c.mp3", 1) };
    view.addRows(sources);
    view.choices.jobs = 2;
    ResizeRun &r = makeRun();
    // The warning about the file without a header stays open until the first encoder has ended.
    bool endedMeanwhile = false;
    view.onNotice = [&](const RunNotice &) {
        endedMeanwhile = QTest::qWaitFor([&] { return LiveChildren() == 0; }, 30000);
        QTest::qWait(200);
        EXPECT_TRUE(view.filesDone.empty()) << "the file is finished once the box is closed";
    };
    ASSERT_TRUE(r.start());
    ASSERT_TRUE(runToEnd());

    EXPECT_TRUE(endedMeanwhile);
    ASSERT_EQ(view.notices.size(), 1);
    EXPECT_TRUE(view.notices[0].contains(sources[1]));
    EXPECT_EQ(view.filesDone, (std::vector<int> { 1, 2 }));
    EXPECT_NEAR(ProbeDuration(result(sources[0])), 6.0, 0.1);
    EXPECT_NEAR(ProbeDuration(result(sources[2])), 1.0, 0.1);
    for (const auto &row : view.rows)
        EXPECT_FALSE(row.checked);
    EXPECT_EQ(view.announced, 1);
}

TEST_F(ResizeRunTest, NoFileStartsWhileStartsAreHeld)
{
    const QStringList sources { song("a.mp3", 2), song("b.mp3", 1) };
    view.addRows(sources);
    ResizeRun &r = makeRun();
    ASSERT_TRUE(r.start());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !r.encoderProcessIds().empty(); }, 30000));
    // The stop question is open: the running file ends and is finished, the next does not start.
    r.setStartsHeld(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.filesDone.size() == 1; }, 30000));
    QTest::qWait(500);
    EXPECT_TRUE(r.encoderProcessIds().empty());
    EXPECT_TRUE(view.rows[1].checked);
    r.setStartsHeld(false);
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(view.filesDone, (std::vector<int> { 1, 2 }));
    EXPECT_FALSE(view.rows[1].checked);
}

TEST_F(ResizeRunTest, AThousandTinyFilesWithSixteenEncodersOnFewProcessors)
{
    const QString first = song("tiny.mp3", 1);
    QStringList sources;
    for (int i = 0; i < 1000; ++i) {
        const fs::path copy = dir / ("tiny" + std::to_string(i) + ".mp3");
        fs::copy_file(fs::path(first.toStdString()), copy);
        sources << Text(copy);
    }
    view.addRows(sources);
    view.choices.jobs = 16;
    ResizeRun &r = makeRun();
    watchEncoders();
    ASSERT_TRUE(r.start());
    ASSERT_TRUE(runToEnd(600000));
    EXPECT_TRUE(view.notices.isEmpty()) << view.notices.join('\n').toStdString();
    EXPECT_EQ(r.state().FilesDone, 1000);
    EXPECT_LE(most, 16);
    EXPECT_EQ(LiveChildren(), 0);
    for (const auto &row : view.rows)
        ASSERT_FALSE(row.checked);
}

TEST_F(ResizeRunTest, AKilledProgramLeavesOnlyAHiddenTemporary)
{
    const QString source = longSong("song.mp3");
    const Bytes before = ReadBytes(source.toStdString());
    QProcess host;
    host.start(QStringLiteral(BRIM_RUN_HOST), { Text(encoder), source });
    ASSERT_TRUE(host.waitForReadyRead(30000));
    const QByteArray line = host.readLine().trimmed();
    ASSERT_TRUE(line.startsWith("encoder ")) << line.toStdString();
    const qint64 encoderPid = line.mid(8).toLongLong();
    ::kill(static_cast<pid_t>(host.processId()), SIGKILL);
    ASSERT_TRUE(host.waitForFinished(10000));

    // The encoder dies with the program; what it wrote stays under a hidden name only.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !fs::exists("/proc/" + std::to_string(encoderPid)); }, 10000));
    EXPECT_FALSE(fs::exists(result(source)));
    int temporaries = 0;
    for (const auto &entry : fs::directory_iterator(dir.path())) {
        const std::string name = entry.path().filename().string();
        if (name != "song.mp3") {
            EXPECT_TRUE(name.starts_with(".song.lite.mp3.") && name.ends_with(".part")) << name;
            ++temporaries;
        }
    }
    EXPECT_EQ(temporaries, 1);
    EXPECT_EQ(ReadBytes(source.toStdString()), before);
}

/// The estimate the run makes of a file's result, at the view's preset.
double Estimate(const QString &source)
{
    return static_cast<double>(AnalyseFile(source.toStdString(), 128).size.resultBytes);
}

TEST_F(ResizeRunTest, FreeSpaceMustHoldTheFilesStillBeingEncoded)
{
    const QStringList sources { longSong("long.mp3"), song("b.mp3", 2), song("c.mp3", 1) };
    const double both = Estimate(sources[0]) + Estimate(sources[1]);
    for (const bool enough : { true, false }) {
        SCOPED_TRACE(enough);
        view = FakeRunView {};
        view.running = [this] { return run && run->isRunning(); };
        view.addRows(sources);
        view.choices.jobs = 2;
        for (const QString &source : sources)
            fs::remove(result(source));
        ResizeRun &r = makeRun();
        const auto free = static_cast<std::uint64_t>(std::ceil(both)) - (enough ? 0 : 1);
        r.setDiskFree([&](const fs::path &) { return std::optional<std::uint64_t>(free); });
        ASSERT_TRUE(r.start());
        ASSERT_TRUE(runToEnd());
        if (enough) {
            EXPECT_TRUE(view.notices.isEmpty());
            EXPECT_EQ(view.filesDone.size(), 3u);
            continue;
        }
        // The second file does not start; the first, already running, is finished; the run then
        // ends as a stopped one.
        ASSERT_EQ(view.notices.size(), 1);
        EXPECT_TRUE(view.notices[0].startsWith(QStringLiteral("文件 “b.mp3” 无法被处理")))
            << view.notices[0].toStdString();
        EXPECT_EQ(view.filesDone, (std::vector<int> { 1 }));
        EXPECT_FALSE(view.rows[0].checked);
        EXPECT_TRUE(view.rows[1].checked);
        EXPECT_TRUE(view.rows[2].checked);
        EXPECT_FALSE(fs::exists(result(sources[1])));
        EXPECT_EQ(view.announced, 0);
        EXPECT_EQ(view.cleared, 1);
        EXPECT_EQ(view.terminated, 1);
    }
}

TEST_F(ResizeRunTest, UnknownFreeSpaceDoesNotStopTheRun)
{
    view.addRows({ song("a.mp3", 1) });
    ResizeRun &r = makeRun();
    r.setDiskFree([](const fs::path &) { return std::optional<std::uint64_t>(); });
    ASSERT_TRUE(r.start());
    ASSERT_TRUE(runToEnd());
    EXPECT_TRUE(view.notices.isEmpty());
    EXPECT_EQ(view.filesDone, (std::vector<int> { 1 }));
}

} // namespace
