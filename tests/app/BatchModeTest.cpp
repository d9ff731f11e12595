// The batch mode: its options, and the program run as a process without a display, as a script or
// a cron job runs it.
#include "BatchOptions.h"
#include "FileNames.h"
#include "MainWindowFixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <ostream>
#include <set>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// --- The options --------------------------------------------------------------------------------

struct OptionsCase
{
    // The instantiation uses this as the test's name, so each must be unique and made only of
    // letters and digits.
    const char *name;
    std::vector<std::string> arguments;
    // Left empty in the error cases. Calling an empty std::function would throw, which is why the
    // test calls it only when no error is expected.
    std::function<bool(const BatchOptions &)> holds; // checked when no error is expected
    const char *error = nullptr; // a part of the usage error, nullptr: none
};

// Lets GoogleTest print a case by its name instead of dumping the struct's bytes.
void PrintTo(const OptionsCase &c, std::ostream *os)
{
    *os << c.name;
}

class BatchOptionsTest : public testing::TestWithParam<OptionsCase>
{
};

TEST_P(BatchOptionsTest, ReadsTheCommandLine)
{
    const OptionsCase &c = GetParam();
    const ParsedBatchOptions parsed = ParseBatchOptions(c.arguments);
    if (c.error != nullptr) {
        // The error need only contain the given text, so the words around it can change.
        EXPECT_NE(parsed.error.find(c.error), std::string::npos) << parsed.error;
        return;
    }
    EXPECT_EQ(parsed.error, "");
    EXPECT_TRUE(c.holds(parsed.options));
}

const OptionsCase optionsCases[] = {
    { "NothingGivenTakesTheSettings", { "a.mp3" },
        [](const BatchOptions &o) {
            // With no options, every setting stays unset, so the stored settings decide, as the
            // settings cases further down show.
            return !o.bitrate && !o.quality && !o.channelMode && !o.priority && !o.jobs && !o.keepWholeTag
                && o.paths == std::vector<std::string> { "a.mp3" };
        } },
    { "EveryValue",
        { "--bitrate", "192", "--quality=3", "--mode", "mono", "--priority", "low", "--jobs", "0", "x",
            "y/" },
        [](const BatchOptions &o) {
            // Zero is accepted for --jobs, while 17 is rejected further down. Both "x" and "y/"
            // are kept as paths.
            return o.bitrate == 192 && o.quality == 3 && o.channelMode == ChannelMode::Mono
                && o.priority == Priority::Low && o.jobs == 0 && o.paths.size() == 2;
        } },
    { "Flags", { "--keep-whole-tag", "--include-results", "--dry-run", "--json", "d" },
        [](const BatchOptions &o) {
            // The error cases below show the bounds. --min-saving takes 0 but not 91, --quality
            // rejects both 10 and -1, and a bitrate outside the presets is answered with the full
            // list of thirteen presets.
            return o.keepWholeTag == true && o.includeResults && o.dryRun && o.json;
        } },
    { "MinSaving", { "--min-saving", "0", "d" }, [](const BatchOptions &o) { return o.minSaving == 0; } },
    { "MinSavingTooHigh", { "--min-saving", "91", "d" }, {}, "--min-saving" },
    { "Places", { "--into", "/card", "--keep-times", "d" },
        [](const BatchOptions &o) { return o.into == "/card" && o.keepTimes && !o.replace; } },
    { "Replace", { "--replace", "d" }, [](const BatchOptions &o) { return o.replace && !o.into; } },
    { "IntoAndReplace", { "--into", "/card", "--replace", "d" }, {}, "--replace" },
    { "LastTagChoiceWins", { "--keep-whole-tag", "--no-keep-whole-tag", "d" },
        [](const BatchOptions &o) { return o.keepWholeTag == false; } },
    { "PrioritiesAndModes", { "--priority", "above-normal", "--mode", "stereo", "d" },
        [](const BatchOptions &o) {
            // Shows the hyphenated spelling of a priority and a second channel mode.
            return o.priority == Priority::AboveNormal && o.channelMode == ChannelMode::Stereo;
        } },
    { "DoubleDashEndsOptions", { "--", "--json", "-x.mp3" },
        [](const BatchOptions &o) {
            // After "--", even words that look like options are paths, so --json stays unset.
            return !o.json && o.paths == std::vector<std::string> { "--json", "-x.mp3" };
        } },
    { "LoneDashIsAPath", { "-" }, [](const BatchOptions &o) { return o.paths.size() == 1; } },
    { "BitrateNotAPreset", { "--bitrate", "100", "a" }, {},
        "32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256" },
    { "BitrateNotANumber", { "--bitrate=128k", "a" }, {}, "--bitrate" },
    { "QualityTooHigh", { "--quality", "10", "a" }, {}, "--quality" },
    { "QualityNegative", { "--quality", "-1", "a" }, {}, "--quality" },
    { "UnknownMode", { "--mode", "joint", "a" }, {}, "--mode" },
    { "UnknownPriority", { "--priority", "high", "a" }, {}, "--priority" },
    { "TooManyJobs", { "--jobs", "17", "a" }, {}, "--jobs" },
    { "MissingValue", { "a", "--bitrate" }, {}, "--bitrate" },
    { "UnknownOption", { "--fast", "a" }, {}, "--fast" },
    { "FlagWithValue", { "--json=1", "a" }, {}, "--json=1" },
};

// The fourth argument names each instance after the case's name field.
INSTANTIATE_TEST_SUITE_P(Cases, BatchOptionsTest, testing::ValuesIn(optionsCases),
    [](const testing::TestParamInfo<OptionsCase> &info) { return info.param.name; });

// --- The program as a process -------------------------------------------------------------------

struct BatchResult
{
    // Stays -1 when the process did not end normally, for example when it crashed or was killed,
    // since finish takes the exit code only from a normal exit.
    int exitCode = -1;
    QByteArray out;
    QString err;
    // A line that is not a JSON object still adds an empty object. Counts of objects include such
    // lines, and onlyJson tells them apart.
    std::vector<QJsonObject> objects; // standard output read as JSON lines
    bool onlyJson = true; // every line of standard output was a JSON object
};

// The environment of a shell without a display.
QProcessEnvironment NoDisplay()
{
    // Starts from the test's own environment, so PATH and the rest still reach the program.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // With all three gone, the program finds no display server and no forced platform plugin, as
    // under cron.
    for (const char *name : { "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM" })
        environment.remove(QString::fromLatin1(name));
    return environment;
}

QString Text(const fs::path &path)
{
    return QFile::decodeName(path.c_str());
}

class BatchModeTest : public MainWindowTest
{
protected:
    // ownProgram replaces this with a copy in a folder of its own.
    fs::path program = BRIM_PROGRAM_DIR "/brimtoller";

    void startBatch(QProcess &process, const QStringList &arguments)
    {
        process.setProcessEnvironment(NoDisplay());
        // The test folder as the working directory means relative paths and stray files land
        // inside it.
        process.setWorkingDirectory(Text(dir.path()));
        process.start(Text(program), QStringList { QStringLiteral("--batch") } + arguments);
    }

    BatchResult finish(QProcess &process)
    {
        BatchResult result;
        // A run may take up to two minutes. On a timeout the check fails, but the output written
        // so far is still read.
        EXPECT_TRUE(process.waitForFinished(120000));
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        result.out = process.readAllStandardOutput();
        result.err = QString::fromUtf8(process.readAllStandardError());
        // Standard output is read only after the process ends, so every line is complete.
        for (const QByteArray &line : result.out.split('\n')) {
            if (line.isEmpty())
                continue;
            const QJsonDocument document = QJsonDocument::fromJson(line);
            result.onlyJson = result.onlyJson && document.isObject();
            result.objects.push_back(document.object());
        }
        return result;
    }

    BatchResult batch(const QStringList &arguments)
    {
        QProcess process;
        startBatch(process, arguments);
        return finish(process);
    }

    /// A copy of the program in a folder of its own, with `lame` beside it: a script that records
    /// its arguments and its nice value in "encoder.log", then runs the real encoder. Its settings
    /// file is the copy's own.
    fs::path ownProgram()
    {
        const fs::path folder = dir / "own";
        fs::create_directories(folder);
        // The returned path sits beside the copy. The settings cases write stored settings there
        // and afterwards check that the file is unchanged or still absent.
        fs::copy_file(program, folder / "brimtoller");
        // With no arguments, nice prints the current niceness, so each log line begins with it.
        // exec then hands the arguments unchanged to the real encoder.
        const std::string script = "#!/bin/sh\necho \"$(nice) $*\" >> '" + (dir / "encoder.log").string()
            + "'\nexec '" + environment.encoder.string() + "' \"$@\"\n";
        WriteBytes(folder / "lame", Bytes(script.begin(), script.end()));
        // owner_all makes the script executable. Without it the program could not run the lame
        // beside it.
        fs::permissions(folder / "lame", fs::perms::owner_all);
        // Later calls to batch run the copy, so this must come before them.
        program = folder / "brimtoller";
        return folder / "brimtoller.ini";
    }

    std::vector<std::string> encoderCalls() const
    {
        std::vector<std::string> calls;
        std::ifstream log(dir / "encoder.log");
        for (std::string line; std::getline(log, line);)
            calls.push_back(line);
        return calls;
    }

    std::vector<fs::path> hiddenFiles() const
    {
        std::vector<fs::path> hidden;
        // Temporaries have names starting with a dot. Any such file under music after a run is a
        // leftover.
        for (const auto &entry : fs::recursive_directory_iterator(music))
            if (entry.path().filename().string().starts_with('.'))
                hidden.push_back(entry.path());
        return hidden;
    }
};

// Every per-file object carries these keys; the summary object carries its own set.
const QStringList FileKeys { "source", "target", "outcome", "reason", "sourceBytes", "resultBytes", "seconds",
    "message" };

TEST_F(BatchModeTest, ResizesFilesAndFoldersWithoutADisplay)
{
    fs::create_directories(music / "album" / "disc 2");
    const QString top = song("top.mp3");
    fs::copy_file(MediaFile("mpeg2.mp3"), music / "album" / "one.mp3");
    fs::copy_file(MediaFile("mpeg1.mp3"), music / "album" / "disc 2" / "two.MP3");
    fs::copy_file(MediaFile("mpeg1.mp3"), music / "album" / "earlier.lite.mp3");
    fs::copy_file(MediaFile("mpeg1.mp3"), music / "named.lite.mp3");

    // A folder, a result named directly, a plain file and a path that does not exist, all in one
    // run.
    const BatchResult r = batch({ "--json", "--bitrate", "64", Text(music / "album"),
        Text(music / "named.lite.mp3"), top, Text(music / "gone.mp3") });

    // Exit code 1 means at least one file failed.
    EXPECT_EQ(r.exitCode, 1) << "a missing path is a failure" << r.err.toStdString();
    EXPECT_TRUE(r.onlyJson) << r.out.toStdString();
    // Four done files, gone.mp3 and the summary make six objects. earlier.lite.mp3 inside the
    // folder is not among them.
    ASSERT_EQ(r.objects.size(), 6u) << r.out.toStdString();
    std::map<QString, QJsonObject> byName;
    // Stopping one short skips the summary, which is always the last object.
    for (std::size_t i = 0; i + 1 < r.objects.size(); ++i) {
        const QJsonObject &o = r.objects[i];
        for (const QString &key : FileKeys)
            EXPECT_TRUE(o.contains(key)) << key.toStdString();
        // Keyed by file name alone, so the names must differ even across folders.
        byName[QFileInfo(o["source"].toString()).fileName()] = o;
    }
    EXPECT_EQ(byName.count("earlier.lite.mp3"), 0u) << "earlier results inside a folder stay out";
    for (const QString name : { "one.mp3", "two.MP3", "named.lite.mp3", "top.mp3" }) {
        SCOPED_TRACE(name.toStdString());
        const QJsonObject o = byName[name];
        EXPECT_EQ(o["outcome"].toString(), "done");
        EXPECT_EQ(o["reason"].toString(), "");
        EXPECT_EQ(o["message"].toString(), "");
        const fs::path target = LocalPath(o["target"].toString());
        ASSERT_TRUE(fs::exists(target));
        // JSON numbers arrive as doubles, so sizes are compared as doubles.
        EXPECT_EQ(o["resultBytes"].toDouble(), static_cast<double>(fs::file_size(target)));
        EXPECT_EQ(o["sourceBytes"].toDouble(),
            static_cast<double>(fs::file_size(LocalPath(o["source"].toString()))));
    }
    // An upper-case .MP3 source is taken, and its result ends in .lite.mp3 beside it.
    EXPECT_TRUE(fs::exists(music / "album" / "disc 2" / "two.lite.mp3"));
    const QJsonObject gone = byName["gone.mp3"];
    EXPECT_EQ(gone["outcome"].toString(), "failed");
    EXPECT_EQ(gone["reason"].toString(), "source-missing");
    EXPECT_EQ(gone["message"].toString(), "文件“" + Text(music / "gone.mp3") + "”不存在：（");
    // The same message goes into the JSON object and to standard error.
    EXPECT_TRUE(r.err.contains(gone["message"].toString())) << "messages go to standard error";

    const QJsonObject &summary = r.objects.back();
    EXPECT_TRUE(summary["summary"].toBool());
    EXPECT_EQ(summary["done"].toInt(), 4);
    EXPECT_EQ(summary["failed"].toInt(), 1);
    EXPECT_EQ(summary["skipped"].toInt(), 0);
    double sources = 0;
    double results = 0;
    // Only files that were done add to the totals the summary must match.
    for (const auto &[name, o] : byName)
        if (o["outcome"] == "done") {
            sources += o["sourceBytes"].toDouble();
            results += o["resultBytes"].toDouble();
        }
    EXPECT_EQ(summary["sourceBytes"].toDouble(), sources);
    EXPECT_EQ(summary["resultBytes"].toDouble(), results);
    EXPECT_TRUE(hiddenFiles().empty());
}

TEST_F(BatchModeTest, FilesThatWouldNotShrinkAreSkipped)
{
    const QString keep = song("keep.mp3");
    // At 256 kbit/s this file would not shrink by the margin --min-saving asks for.
    const BatchResult r = batch({ "--json", "--bitrate", "256", "--min-saving", "5", keep });
    // A skipped file is not a failure, so the run exits with 0 and writes no result.
    EXPECT_EQ(r.exitCode, 0) << "a skipped file is no failure";
    ASSERT_EQ(r.objects.size(), 2u);
    EXPECT_EQ(r.objects[0]["outcome"].toString(), "skipped");
    EXPECT_EQ(r.objects[0]["reason"].toString(), "not-smaller");
    EXPECT_EQ(r.objects[1]["skipped"].toInt(), 1);
    EXPECT_FALSE(fs::exists(music / "keep.lite.mp3"));
}

// A result name one byte longer than the file system allows fails before its encoder runs, told as such.
TEST_F(BatchModeTest, AResultNameTooLongIsToldAsSuch)
{
    const QString source = song("long.mp3");
    // The source name is 247 + 4 = 251 bytes and fits. Its result name would be 247 + 9 for
    // ".lite.mp3" = 256 bytes, one more than the 255 that common Linux file systems allow.
    const fs::path renamed = music / (std::string(247, 'a') + ".mp3");
    fs::rename(LocalPath(source), renamed);
    const BatchResult r = batch({ "--json", "--bitrate", "64", Text(renamed) });
    EXPECT_EQ(r.exitCode, 1);
    ASSERT_EQ(r.objects.size(), 2u) << r.out.toStdString();
    EXPECT_EQ(r.objects[0]["outcome"].toString(), "failed");
    EXPECT_EQ(r.objects[0]["reason"].toString(), "name-too-long");
    EXPECT_EQ(r.objects[0]["message"].toString(), "文件“" + Text(renamed) + "”的结果名太长，无法写入：（");
    // The name check comes before the encoder starts, so no temporary is made at all.
    EXPECT_TRUE(hiddenFiles().empty());
}

// Results into a folder that mirrors the sources, as for a player's card: folders are made, a result
// newer than its source is left alone, and files inside the card are never sources.
TEST_F(BatchModeTest, IntoAFolderMirrorsTheSources)
{
    fs::create_directories(music / "A");
    fs::create_directories(music / "C" / "d");
    fs::copy_file(MediaFile("mpeg1.mp3"), music / "A" / "b.mp3");
    fs::copy_file(MediaFile("mpeg2.mp3"), music / "C" / "d" / "e.mp3");
    const fs::path card = dir / "card";
    fs::create_directories(card / "old");
    fs::copy_file(MediaFile("mpeg1.mp3"), card / "old" / "x.mp3");
    // One source gets unusual permission bits, to see them carried over to its result.
    fs::permissions(
        music / "A" / "b.mp3", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    // The card is also given as a source, to show that files already inside it are not taken.
    const BatchResult first
        = batch({ "--json", "--into", Text(card), "--keep-times", Text(music), Text(card) });
    EXPECT_EQ(first.exitCode, 0) << first.err.toStdString();
    ASSERT_EQ(first.objects.size(), 3u) << first.out.toStdString();
    std::map<QString, QString> targets;
    for (std::size_t i = 0; i + 1 < first.objects.size(); ++i)
        targets[first.objects[i]["source"].toString()] = first.objects[i]["target"].toString();
    EXPECT_EQ(targets,
        (std::map<QString, QString> { { Text(music / "A" / "b.mp3"), Text(card / "A" / "b.mp3") },
            { Text(music / "C" / "d" / "e.mp3"), Text(card / "C" / "d" / "e.mp3") } }))
        << "the card's own files are not sources";
    for (const fs::path &result : { card / "A" / "b.mp3", card / "C" / "d" / "e.mp3" })
        EXPECT_TRUE(fs::is_regular_file(result)) << result;
    EXPECT_EQ(fs::status(card / "A" / "b.mp3").permissions(),
        fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read)
        << "a result has its source's permission bits";
    // With --keep-times, the result's modification time equals its source's.
    EXPECT_EQ(fs::last_write_time(card / "A" / "b.mp3"), fs::last_write_time(music / "A" / "b.mp3"));

    // The results are as new as their sources, not newer: touch one to be newer, the other older.
    fs::last_write_time(
        card / "A" / "b.mp3", fs::last_write_time(music / "A" / "b.mp3") + std::chrono::hours(1));
    fs::last_write_time(
        card / "C" / "d" / "e.mp3", fs::last_write_time(music / "C" / "d" / "e.mp3") - std::chrono::hours(1));
    // With a single job, the test expects the objects in source order, so A/b.mp3 comes before
    // C/d/e.mp3.
    const BatchResult second = batch({ "--json", "--jobs", "1", "--into", Text(card), Text(music) });
    ASSERT_EQ(second.objects.size(), 3u);
    EXPECT_EQ(second.objects[0]["source"].toString(), Text(music / "A" / "b.mp3"));
    EXPECT_EQ(second.objects[0]["outcome"].toString(), "skipped");
    EXPECT_EQ(second.objects[0]["reason"].toString(), "exists");
    EXPECT_EQ(second.objects[1]["outcome"].toString(), "done") << "an older result is made anew";

    // A result folder that does not exist fails the run with exit code 1.
    const BatchResult missing = batch({ "--json", "--into", Text(dir / "no card"), Text(music) });
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.contains("结果文件夹不存在或无法写入：“" + Text(dir / "no card") + "”"));
}

// In place of the sources: each result takes its source's name and the original goes to the Trash,
// so a second run finds nothing worth doing.
TEST_F(BatchModeTest, ReplaceMovesTheOriginalsToTheTrash)
{
    const QString source = song("song.mp3", "long.mp3");
    const Bytes original = ReadBytes(music / "song.mp3");
    const auto originalTime = fs::last_write_time(music / "song.mp3");
    // The run is given the link rather than the file it points to.
    fs::create_symlink(music / "song.mp3", dir / "link.mp3");
    QProcessEnvironment environment = NoDisplay();
    // The freedesktop.org Trash specification places the Trash under XDG_DATA_HOME, so the
    // originals land in data/Trash inside the test folder.
    environment.insert("HOME", Text(dir / "home"));
    environment.insert("XDG_DATA_HOME", Text(dir / "data"));
    const auto run = [&](const QStringList &arguments) {
        QProcess process;
        startBatch(process, arguments);
        process.kill();
        process.waitForFinished();
        // The run whose output is read gets the environment with the redirected HOME and
        // XDG_DATA_HOME.
        process.setProcessEnvironment(environment);
        process.start(Text(program), QStringList { "--batch" } + arguments);
        return finish(process);
    };

    const BatchResult first = run({ "--json", "--replace", "--bitrate", "64", Text(dir / "link.mp3") });
    EXPECT_EQ(first.exitCode, 0) << first.err.toStdString();
    ASSERT_EQ(first.objects.size(), 2u) << first.out.toStdString();
    EXPECT_EQ(first.objects[0]["outcome"].toString(), "done");
    EXPECT_TRUE(fs::is_symlink(dir / "link.mp3")) << "the link stays";
    // The link stays a link, while the file behind it becomes the smaller result.
    EXPECT_LT(fs::file_size(music / "song.mp3"), original.size()) << "the file it points to is replaced";
    EXPECT_EQ(fs::last_write_time(music / "song.mp3"), originalTime) << "a replaced file keeps its time";
    const fs::path trash = dir / "data" / "Trash";
    // Under the Trash, files holds the original bytes and info holds a .trashinfo file whose Path
    // line names the original location.
    EXPECT_EQ(ReadBytes(trash / "files" / "song.mp3"), original);
    const Bytes info = ReadBytes(trash / "info" / "song.mp3.trashinfo");
    EXPECT_NE(std::string(info.begin(), info.end()).find("\nPath=" + (music / "song.mp3").string() + "\n"),
        std::string::npos);
    // No temporary and no .lite.mp3 is left in music.
    for (const auto &entry : fs::directory_iterator(music))
        EXPECT_EQ(entry.path().filename(), "song.mp3") << "nothing else is left beside it";

    const Bytes result = ReadBytes(music / "song.mp3");
    // The second run is given the file itself instead of the link.
    const BatchResult second = run({ "--json", "--replace", "--bitrate", "64", source });
    ASSERT_EQ(second.objects.size(), 2u);
    EXPECT_EQ(second.objects[0]["outcome"].toString(), "skipped");
    // The bytes are unchanged, so nothing was encoded again.
    EXPECT_EQ(ReadBytes(music / "song.mp3"), result) << "a second run re-encodes nothing";
}

TEST_F(BatchModeTest, EarlierResultsInAFolderAreTakenWhenAskedFor)
{
    fs::copy_file(MediaFile("mpeg1.mp3"), music / "earlier.lite.mp3");
    // With --include-results, earlier.lite.mp3 inside the folder is estimated instead of left out.
    const BatchResult r = batch({ "--json", "--dry-run", "--include-results", Text(music) });
    EXPECT_EQ(r.exitCode, 0);
    ASSERT_EQ(r.objects.size(), 2u);
    EXPECT_EQ(r.objects[0]["outcome"].toString(), "estimated");
}

TEST_F(BatchModeTest, TextOutputHasALinePerFileAndTheSummary)
{
    const QString a = song("a.mp3");
    // 4000 bytes of 0x11 contain no mp3 header. The size is shown as 4000 / 1024 = 3.90625 Kb.
    WriteBytes(music / "noise.mp3", Bytes(4000, 0x11));
    // Two jobs let both files run at once, so the order of the lines shows which one ended first.
    const BatchResult r = batch({ "--jobs", "2", Text(music) });
    EXPECT_EQ(r.exitCode, 1);
    const QStringList lines = QString::fromUtf8(r.out).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << r.out.toStdString();
    // Files are reported as they end: the failing one ends before the other's encoder does.
    EXPECT_TRUE(lines[0].startsWith("失败  " + Text(music / "noise.mp3") + "  3.90625 Kb"))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith("完成  " + a + "  ")) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].contains(" → ")) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].startsWith("完成 1 个，跳过 0 个，失败 1 个；")) << lines[2].toStdString();
    // Standard output is a pipe here, so no progress line rewritten with carriage returns may
    // appear.
    EXPECT_FALSE(r.out.contains('\r')) << "no progress line where the output is not a terminal";
    // The reason for the failure goes to standard error.
    EXPECT_TRUE(r.err.contains("找不到可用的 mp3 头部"));
}

// The settings file the window uses gives what the options leave out; the batch mode never writes it.
struct SettingsCase
{
    const char *name;
    const char *stored; // the settings file's text; nullptr: no file
    QStringList options;
    const char *expected; // what the encoder sees: its nice value and options
};

void PrintTo(const SettingsCase &c, std::ostream *os)
{
    *os << c.name;
}

class BatchSettingsTest : public BatchModeTest, public testing::WithParamInterface<SettingsCase>
{
};

TEST_P(BatchSettingsTest, ReachTheEncoder)
{
    const SettingsCase &c = GetParam();
    // The copy must exist before the stored settings are written beside it.
    const fs::path ini = ownProgram();
    if (c.stored != nullptr)
        WriteBytes(ini, Bytes(c.stored, c.stored + std::strlen(c.stored)));
    const QString source = song("a.mp3");

    const BatchResult r = batch(c.options + QStringList { source });

    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    const std::vector<std::string> calls = encoderCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(calls[0].starts_with(c.expected)) << calls[0];
    if (c.stored != nullptr)
        EXPECT_EQ(ReadBytes(ini), Bytes(c.stored, c.stored + std::strlen(c.stored)));
    else
        EXPECT_FALSE(fs::exists(ini)) << "the batch mode writes no settings file";
}

// Stored bitrate index 8 picks 128 from 32, 40, 48, 56, 64, 80, 96, 112, 128 counted from zero.
// The default -b80 is index 5. The case expects nice 19 for priority 3 and -mm for mode 2. Blanks
// around section and key names are tolerated. Index 13 lies past the thirteen presets (0 to 12),
// so the defaults apply. Options override stored values.
const SettingsCase settingsCases[] = {
    { "Defaults", nullptr, {}, "0 --mp3input -c -q0 -ma -b80 " },
    { "Stored", "[常规   ]\n品质   =4\n比特率=8\n模式=2\n优先级  =3\n", {},
        "19 --mp3input -c -q4 -mm -b128 " },
    { "StoredPresetOutOfRange", "[常规]\n比特率=13\n", {}, "0 --mp3input -c -q0 -ma -b80 " },
    { "OptionsOverTheStored", "[常规   ]\n品质   =4\n比特率=8\n模式=2\n优先级  =3\n",
        { "--bitrate", "224", "--quality", "7", "--mode", "stereo", "--priority", "below-normal" },
        "10 --mp3input -c -q7 -ms -b224 " },
};

INSTANTIATE_TEST_SUITE_P(Cases, BatchSettingsTest, testing::ValuesIn(settingsCases),
    [](const testing::TestParamInfo<SettingsCase> &info) { return info.param.name; });

TEST_F(BatchModeTest, DryRunEstimatesAsTheWindowDoesAndEncodesNothing)
{
    const QStringList sources { song("a.mp3"), song("b.mp3", "mpeg2.mp3"), song("c.mp3", "long.mp3") };
    TfrmMain &w = open();
    // Index 8 is the 128 kbit/s preset, the same bitrate the batch run is given, so the window's
    // estimates must match.
    w.ComboBox1->setCurrentIndex(8);
    add(sources);

    const BatchResult r = batch({ "--dry-run", "--bitrate", "128", Text(music) });

    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList lines = QString::fromUtf8(r.out).split('\n', Qt::SkipEmptyParts);
    // Five lines are expected: three files, the total and one more.
    ASSERT_EQ(lines.size(), 5) << r.out.toStdString();
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(lines[row],
            "预计  " + sources[row] + "  " + cell(row, FileListView::SizeColumn) + " → "
                + cell(row, FileListView::EstimateColumn));
    }
    EXPECT_TRUE(lines[3].startsWith("总计 3 个文件："));
    for (const QString &source : sources)
        EXPECT_FALSE(fs::exists(LocalPath(source.left(source.size() - 4) + ".lite.mp3")));

    const BatchResult json = batch({ "--dry-run", "--json", "--bitrate", "128", Text(music) });
    ASSERT_EQ(json.objects.size(), 4u);
    double total = 0;
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(json.objects[row]["outcome"].toString(), "estimated");
        total += json.objects[row]["resultBytes"].toDouble();
    }
    // The summary's resultBytes is the sum of the estimates, and done counts the estimated files.
    EXPECT_EQ(json.objects[3]["resultBytes"].toDouble(), total);
    EXPECT_EQ(json.objects[3]["done"].toInt(), 3);
}

TEST_F(BatchModeTest, NamesThatAreNotUtf8KeepTheirBytes)
{
    const std::string name = "\xff\xfe song \xe4\xb8.mp3"; // two stray bytes and a cut-off character
    fs::copy_file(MediaFile("mpeg1.mp3"), music / name);
    const BatchResult r = batch({ "--dry-run", "--json", Text(music) });
    ASSERT_EQ(r.objects.size(), 2u) << r.out.toStdString();
    const QJsonObject &o = r.objects[0];
    // The expected name has four U+FFFD: one for each stray byte and two for the cut-off
    // character's bytes.
    EXPECT_EQ(QFileInfo(o["source"].toString()).fileName(),
        QString::fromUtf8("\uFFFD\uFFFD song \uFFFD\uFFFD.mp3"));
    // sourceRaw carries the name's raw bytes in base64, so the exact path can be rebuilt.
    EXPECT_EQ(
        QByteArray::fromBase64(o["sourceRaw"].toString().toLatin1()).toStdString(), (music / name).string());
    EXPECT_EQ(o["outcome"].toString(), "estimated");
}

struct UsageCase
{
    const char *name;
    QStringList arguments;
    const char *told;
};

void PrintTo(const UsageCase &c, std::ostream *os)
{
    *os << c.name;
}

class BatchUsageTest : public BatchModeTest, public testing::WithParamInterface<UsageCase>
{
};

TEST_P(BatchUsageTest, ExitsWithTwoAndSaysWhy)
{
    const UsageCase &c = GetParam();
    const QString source = song("a.mp3");
    const BatchResult r = batch(c.arguments + QStringList { source });
    // A usage error exits with 2, prints nothing on standard output and makes no result, even
    // though the source itself is fine.
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.told))) << r.err.toStdString();
    EXPECT_FALSE(fs::exists(music / "a.lite.mp3"));
}

INSTANTIATE_TEST_SUITE_P(Cases, BatchUsageTest,
    testing::Values(
        UsageCase { "BitrateOutsideThePresets", { "--bitrate", "100" }, "32, 40, 48, 56, 64, 80, 96" },
        UsageCase { "UnknownOption", { "--fast" }, "--fast" },
        UsageCase { "JobsOutOfRange", { "--jobs", "99" }, "--jobs" }),
    [](const testing::TestParamInfo<UsageCase> &info) { return info.param.name; });

TEST_F(BatchModeTest, HelpVersionAndNothingToDo)
{
    const BatchResult help = batch({ "--help" });
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(QString::fromUtf8(help.out).contains("--dry-run"));
    const BatchResult version = batch({ "--version" });
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "brimtoller 1.0\n");
    const BatchResult none = batch({});
    // No path at all counts as a usage error.
    EXPECT_EQ(none.exitCode, 2);

    // A folder without MP3 files leaves nothing to do, which is no failure.
    fs::create_directories(music / "empty");
    const BatchResult empty = batch({ "--json", Text(music / "empty") });
    EXPECT_EQ(empty.exitCode, 0);
    // Nothing to do still gets a note on standard error, although the exit code is 0.
    EXPECT_FALSE(empty.err.isEmpty());
    ASSERT_EQ(empty.objects.size(), 1u);
    EXPECT_TRUE(empty.objects[0]["summary"].toBool());
}

// The process ids of the encoders `parent` runs now.
std::set<int> EncodersOf(qint64 parent)
{
    std::set<int> children;
    for (const auto &entry : fs::directory_iterator("/proc")) {
        const std::string pid = entry.path().filename().string();
        // Only numeric entries under /proc are processes.
        if (pid.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        // "pid (comm) state ppid ..."; the name may hold blanks, so read from its closing bracket.
        const std::size_t close = line.rfind(')');
        if (close == std::string::npos)
            continue;
        // Skipping two characters passes the closing bracket and its blank, leaving the state and
        // then the parent's id.
        std::istringstream rest(line.substr(close + 2));
        char state = 0;
        qint64 ppid = 0;
        rest >> state >> ppid;
        // Zombies have ended but are not yet reaped, so they do not count as running encoders.
        if (ppid == parent && state != 'Z')
            children.insert(std::stoi(pid));
    }
    return children;
}

class BatchSignalTest : public BatchModeTest, public testing::WithParamInterface<int>
{
};

TEST_P(BatchSignalTest, StopsAsTheStopButtonDoes)
{
    // Two long sources keep two encoders busy while the third waits its turn.
    const QStringList sources { song("one.mp3", "long.mp3"), song("two.mp3", "long.mp3"), song("three.mp3") };
    QProcess process;
    startBatch(process, { "--json", "--jobs", "2", "--quality", "0", Text(music) });
    ASSERT_TRUE(process.waitForStarted());
    std::set<int> encoders;
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return (encoders = EncodersOf(process.processId())).size() == 2; }, 30000));
    ::kill(static_cast<pid_t>(process.processId()), GetParam());
    const BatchResult r = finish(process);

    // The exit code is 128 plus the signal number: 130 for SIGINT (2) and 143 for SIGTERM (15).
    EXPECT_EQ(r.exitCode, GetParam() == SIGINT ? 130 : 143);
    for (const int pid : encoders)
        EXPECT_FALSE(fs::exists("/proc/" + std::to_string(pid))) << "no encoder is left";
    EXPECT_TRUE(hiddenFiles().empty()) << "no temporary is left";
    for (const QString &source : sources)
        EXPECT_FALSE(fs::exists(LocalPath(source.left(source.size() - 4) + ".lite.mp3")));
    ASSERT_EQ(r.objects.size(), 4u) << r.out.toStdString();
    // All three files count as stopped, including the one whose encoder never started.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(r.objects[static_cast<std::size_t>(i)]["outcome"].toString(), "stopped");
    EXPECT_TRUE(r.objects[3]["summary"].toBool());
    EXPECT_EQ(r.objects[3]["done"].toInt(), 0);
}

INSTANTIATE_TEST_SUITE_P(Signals, BatchSignalTest, testing::Values(SIGINT, SIGTERM),
    [](const testing::TestParamInfo<int> &info) { return info.param == SIGINT ? "Sigint" : "Sigterm"; });

} // namespace
