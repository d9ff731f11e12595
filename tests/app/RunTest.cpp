/*
 * Drives the main window through whole resize runs, with lame or fake-encoder.sh, and checks the
 * results and the window along the way. Results are checked with ffprobe, ffmpeg and the tag tool;
 * the window checks cover buttons, labels, statuses, summary, messages, beeps, alerts,
 * notifications and task bar progress. Each test sets up files in the fixture's music folder and
 * settings, opens a window, starts with Button1Click and waits through waitForIdle. The fake
 * desktop records what the window shows and supplies the queued answers to its questions. The
 * constructor sets one job, except where a test writes its own. At the end, ProgressTest checks
 * the progress formula on its own.
 */
#include "MainWindowFixture.h"

#include "AnalyseFile.h"
#include "FormatHms.h"
#include "LiveChildren.h"
#include "ResizeRun.h"
#include "RunProgress.h"
#include "TagTool.h"

#include <QHeaderView>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProgressBar>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>

#include <cerrno>
#include <csignal>
#include <fstream>
#include <functional>
#include <string>

#include <sys/stat.h>

namespace {

// Seconds of audio as ffprobe, an independent decoder, reads them.
double Duration(const std::filesystem::path &file)
{
    // Asks for the format duration as bare CSV, so stdout holds only the number. A probe that
    // prints nothing yields 0, which fails the caller's EXPECT_NEAR.
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"),
        { "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0",
            QFile::decodeName(file.c_str()) });
    EXPECT_TRUE(probe.waitForFinished(30000));
    return probe.readAllStandardOutput().trimmed().toDouble();
}

// Seconds of audio that ffmpeg, an independent decoder, gets out of a file; unlike its duration
// figure, this does not count junk between the frames as audio.
double DecodedSeconds(const std::filesystem::path &file)
{
    QProcess decoder;
    decoder.start(QStringLiteral("ffmpeg"),
        { "-v", "quiet", "-i", QFile::decodeName(file.c_str()), "-f", "s16le", "-ac", "1", "-ar", "44100",
            "-" });
    EXPECT_TRUE(decoder.waitForFinished(30000));
    // Decoding to 16-bit mono at 44100 Hz makes each second 88200 bytes, so bytes / 2 / 44100 are
    // the seconds decoded; e.g. 264600 bytes are 3.0 s.
    return static_cast<double>(decoder.readAllStandardOutput().size()) / 2.0 / 44100.0;
}

class RunTest : public MainWindowTest
{
protected:
    // The described run: one encoder at a time.
    RunTest() { settings().WriteInteger("设置", "Jobs", 1); }

    // Polls until the window's run stops running. It returns false after the timeout, 60 s by
    // default, so callers can ASSERT on it.
    bool waitForIdle(int milliseconds = 60000)
    {
        return QTest::qWaitFor([this] { return !window->run().isRunning(); }, milliseconds);
    }
    std::filesystem::path target(const char *name) { return music / name; }
    /// Copies a file of the shared corpus into the music folder under `name`.
    QString corpusSong(const char *corpusName, const char *name)
    {
        // Copies from BRIM_CORPUS_DIR/files and returns the copy's path as the QString the list
        // shows.
        std::filesystem::copy_file(
            std::filesystem::path(BRIM_CORPUS_DIR) / "files" / corpusName, music / name);
        return QFile::decodeName((music / name).c_str());
    }
    /// What the writing of results left with a name in the music folder: private folders, hidden names.
    std::vector<std::filesystem::path> temporaries() const
    {
        std::vector<std::filesystem::path> found;
        // Any name in music starting with ".brim-" counts as left over by the writing of results;
        // tests expect none after a run.
        for (const auto &entry : std::filesystem::directory_iterator(music)) {
            if (entry.path().filename().string().starts_with(".brim-"))
                found.push_back(entry.path());
        }
        return found;
    }
    std::vector<QString> messageTexts() const
    {
        std::vector<QString> texts;
        for (const auto &m : desktop.messages)
            texts.push_back(m.text);
        return texts;
    }
    QString status(int row) const { return cell(row, FileListView::StatusColumn); }
    // Reads the tooltip of a row's status cell through the view's model; the checks below find the
    // full message of a skip or failure there.
    QString statusTip(int row) const
    {
        return window->ListView1->rows()
            ->index(row, FileListView::StatusColumn)
            .data(Qt::ToolTipRole)
            .toString();
    }
    /// A summary's sizes as the status bar writes them: MB of 1,048,576 bytes, one decimal.
    static QString Megabytes(std::uintmax_t bytes)
    {
        return QString::number(static_cast<double>(bytes) / 1048576.0, 'f', 1);
    }
    // The look the window must have with no run going: both buttons named for starting, controls
    // enabled, every time, percentage and bar back at zero, the timer stopped, the plain title,
    // and ElapsedSeconds at 0.
    void expectIdleLook()
    {
        EXPECT_EQ(window->Button1->text(), "调整大小");
        EXPECT_EQ(window->ToolButton5->text(), "调整大小");
        EXPECT_TRUE(window->ComboBox1->isEnabled());
        EXPECT_TRUE(window->ListView1->isEnabled());
        EXPECT_EQ(window->lblEstTime->text(), "预计时间： 00:00:00     ");
        EXPECT_EQ(window->lblElapTime->text(), "逝去时间： 00:00:00   ");
        EXPECT_EQ(panel(3), "完成： 0%");
        EXPECT_EQ(panel(4), "文件：无  ");
        EXPECT_EQ(window->lblFileDone->text(), "0%");
        EXPECT_EQ(window->lblTotalDone->text(), "0%");
        EXPECT_EQ(window->PBar->value(), 0);
        EXPECT_EQ(window->PBarTotal->value(), 0);
        EXPECT_EQ(window->state().ApplicationTitle, "Brimtoller");
        EXPECT_EQ(window->windowTitle(), "Brimtoller");
        EXPECT_FALSE(window->Timer1->isActive());
        EXPECT_EQ(window->state().ElapsedSeconds, 0);
        EXPECT_FALSE(window->run().isRunning());
    }
};

TEST_F(RunTest, ResizesEveryCheckedFileAndCarriesItsTags)
{
    const QString tagged = song("tagged.mp3");
    RunTagTool({ "write-v23", tagged,
        R"({"encoding":"utf16","TIT2":"标题 Title","TPE1":"Artist","TALB":"Album","TRCK":"3/12","TYER":"2004","TCON":"(17)Rock","COMM":"note"})" });
    const QString old = song("old.mp3", "mpeg2.mp3");
    RunTagTool({ "write-v1", old,
        R"({"title":"Song","artist":"Band","album":"Disc","year":"1999","track":7,"genre":17,"comment":"hello"})" });
    const QString plain = song("plain.mp3");
    const QString skipped = song("skipped.mp3");

    TfrmMain &w = open();
    add({ tagged, old, plain, skipped });
    // Row 3 is unchecked before the run, so it must produce no result and stay unchecked
    // afterwards.
    w.ListView1->setChecked(3, false);
    w.ComboBox1->setCurrentIndex(10); // 192 kbit/s: the MPEG 2 source is resampled to 44.1 kHz
    w.Button1Click();
    // The button text, the disabled bitrate box and the active timer are checked right after
    // Button1Click, while the run goes on.
    EXPECT_EQ(w.Button1->text(), "停止！");
    EXPECT_FALSE(w.ComboBox1->isEnabled());
    EXPECT_TRUE(w.Timer1->isActive());
    ASSERT_TRUE(waitForIdle());

    EXPECT_TRUE(messageTexts().empty()) << messageTexts().front().toStdString();
    EXPECT_EQ(desktop.beeps, 1);
    EXPECT_TRUE(desktop.alerts.empty());
    // Every result must last about 3 s and begin with an MPEG-1 frame at 192 kbit/s and 44.1 kHz,
    // the MPEG 2 source included.
    for (const char *name : { "tagged.lite.mp3", "old.lite.mp3", "plain.lite.mp3" }) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(std::filesystem::exists(target(name)));
        EXPECT_NEAR(Duration(target(name)), 3.0, 0.2);
        const std::optional<MpegHeader> header = FirstFrameHeader(target(name));
        ASSERT_TRUE(header.has_value());
        EXPECT_EQ(header->version, MpegVersion::Mpeg1);
        EXPECT_EQ(header->bitrate, 192);
        EXPECT_EQ(header->sampleRate, 44100);
    }
    EXPECT_FALSE(std::filesystem::exists(target("skipped.lite.mp3")));
    // The run unchecks each row it resized.
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(w.ListView1->isChecked(i));
    EXPECT_FALSE(w.ListView1->isChecked(3)) << "a row that was not checked stays as it was";
    EXPECT_EQ(w.lblDone->text(), "文件完成：  3 /  3");
    EXPECT_EQ(panel(2), "文件完成：  3 /  3");
    expectIdleLook();

    // Tags as an independent reader sees them on the results.
    const QJsonObject first = RunTagTool({ "read", QFile::decodeName(target("tagged.lite.mp3").c_str()) });
    // v2_version is a list whose second item is the minor version, so 3 means ID3v2.3.
    EXPECT_EQ(first["v2_version"].toVariant().toList().value(1).toInt(), 3);
    const QJsonObject v2 = first["v2"].toObject();
    EXPECT_EQ(v2["TIT2"].toString(), "标题 Title");
    EXPECT_EQ(v2["TPE1"].toString(), "Artist");
    EXPECT_EQ(v2["TALB"].toString(), "Album");
    // The track "3/12" comes back as "3" and the genre "(17)Rock" as "Rock", and the v2 source
    // gains no ID3v1 record.
    EXPECT_EQ(v2["TRCK"].toString(), "3");
    EXPECT_EQ(v2["TYER"].toString(), "2004");
    EXPECT_EQ(v2["TCON"].toString(), "Rock");
    EXPECT_EQ(v2["COMM"].toString(), "note");
    EXPECT_TRUE(first["v1"].isNull());

    const QJsonObject second = RunTagTool({ "read", QFile::decodeName(target("old.lite.mp3").c_str()) });
    EXPECT_TRUE(second["v2"].isNull());
    // The v1-only source gives a result with the same v1 record and no v2 tag; the untagged one
    // stays untagged.
    EXPECT_EQ(second["v1"].toObject(), RunTagTool({ "read", old })["v1"].toObject());

    const QJsonObject third = RunTagTool({ "read", QFile::decodeName(target("plain.lite.mp3").c_str()) });
    EXPECT_TRUE(third["v2"].isNull());
    EXPECT_TRUE(third["v1"].isNull());
}

// A source tagged as today's taggers tag: ID3v2.4 with UTF-8 texts, several values, a cover and
// more, and an ID3v1 record. Without "KeepTag" its result gets the seven texts; with it, the whole
// tag as ID3v2.3 and the ID3v1 record.
TEST_F(RunTest, ResultsKeepTheTagAsTheSettingSays)
{
    // Each pass writes KeepTag, makes a fresh source and opens a new window. At its end it resets
    // the window, clears the messages and removes the result, so the second pass starts clean.
    for (const bool keepTag : { false, true }) {
        SCOPED_TRACE(keepTag);
        settings().WriteInteger("设置", "KeepTag", keepTag ? 1 : 0);
        const QString source = song("rich.mp3");
        RunTagTool({ "write-v24-rich", source });
        TfrmMain &w = open();
        add({ source });
        w.Button1Click();
        ASSERT_TRUE(waitForIdle());
        ASSERT_TRUE(messageTexts().empty()) << messageTexts().front().toStdString();

        const QString result = QFile::decodeName(target("rich.lite.mp3").c_str());
        EXPECT_NEAR(Duration(target("rich.lite.mp3")), 3.0, 0.2);
        const QJsonObject frames = RunTagTool({ "read-all", result });
        // Both settings write ID3v2.3, and TPE1's two values come out joined by a slash.
        EXPECT_EQ(frames["version"].toVariant().toList().value(1).toInt(), 3);
        EXPECT_EQ(frames["TIT2"].toString(), "标题 Title");
        EXPECT_EQ(frames["TPE1"].toString(), "Ärtist/Second");
        EXPECT_EQ(frames["TALB"].toString(), "Album");
        EXPECT_EQ(frames["TYER"].toString(), "2004");
        EXPECT_EQ(frames["TCON"].toString(), "Rock");
        EXPECT_EQ(frames["COMM::eng"].toString(), "note");
        const QJsonObject v1 = RunTagTool({ "read", result })["v1"].toObject();
        if (keepTag) {
            const QJsonObject before = RunTagTool({ "read-all", source });
            // With KeepTag the full track number and a TDAT frame survive, the listed frames equal
            // the source's, and no TDRC frame is written.
            EXPECT_EQ(frames["TRCK"].toString(), "3/12");
            EXPECT_EQ(frames["TDAT"].toString(), "0605");
            for (const char *key : { "TPE2", "TPOS", "TCOM", "TXXX:CATALOG", "USLT::eng", "APIC:" })
                EXPECT_EQ(frames[key], before[key]) << key;
            EXPECT_FALSE(frames.contains("TDRC"));
            EXPECT_EQ(v1, RunTagTool({ "read", source })["v1"].toObject()) << "the ID3v1 record comes along";
        } else {
            EXPECT_EQ(frames["TRCK"].toString(), "3");
            // Without KeepTag, the read-all object has exactly eight keys: the version and the
            // seven texts.
            EXPECT_EQ(frames.size(), 8) << "the version and the seven texts, nothing else";
            EXPECT_TRUE(v1.isEmpty());
        }
        window.reset();
        desktop.messages.clear();
        std::filesystem::remove(target("rich.lite.mp3"));
    }
}

TEST_F(RunTest, StoppingLeavesNoPartialResultAndTheRowChecked)
{
    const QString first = song("first.mp3");
    const QString slow = song("slow.mp3", "long.mp3");
    TfrmMain &w = open();
    add({ first, slow, song("after.mp3") });
    w.ComboBox1->setCurrentIndex(10);
    w.Button1Click();
    // Waits until the long file is the one shown and its bar has moved, so the stop request lands
    // in the middle of a file.
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel(4) == "文件：slow.mp3" && w.PBar->value() > 0; }, 30000));
    // The title carries the file percentage, the file name and the program name while a file is
    // encoded.
    EXPECT_EQ(w.state().ApplicationTitle.right(25), QStringLiteral("% - slow.mp3 - Brimtoller"));

    // "No" changes nothing; "Yes" stops at the next check.
    desktop.answers = { QMessageBox::No, QMessageBox::Yes };
    w.ToolButton5->click();
    // The question is recorded with the question icon, No as its default, and the run's title as
    // its caption. After the No, StopRequested stays false; Escape then asks again and gets the
    // Yes.
    ASSERT_EQ(desktop.messages.size(), 1u);
    EXPECT_EQ(desktop.messages[0].text, "确定要停止处理吗？");
    EXPECT_EQ(desktop.messages[0].icon, QMessageBox::Question);
    EXPECT_EQ(desktop.messages[0].defaultButton, QMessageBox::No);
    EXPECT_EQ(desktop.messages[0].caption, w.state().ApplicationTitle);
    EXPECT_FALSE(w.run().state().StopRequested);
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_EQ(desktop.messages.size(), 2u);
    EXPECT_TRUE(w.run().state().StopRequested);
    // The total bar drops to 0 as soon as the stop is asked for, before the run has wound down.
    EXPECT_EQ(w.PBarTotal->value(), 0);
    ASSERT_TRUE(waitForIdle());

    // No encoder process is left, and neither a cut-off result nor a temporary remains. The
    // finished first row is unchecked; the stopped one stays checked.
    EXPECT_EQ(LiveChildren(), 0);
    EXPECT_FALSE(std::filesystem::exists(target("slow.lite.mp3"))) << "no cut-off result";
    EXPECT_TRUE(temporaries().empty());
    EXPECT_FALSE(w.ListView1->isChecked(0));
    EXPECT_TRUE(w.ListView1->isChecked(1));
    EXPECT_EQ(desktop.beeps, 0);
    EXPECT_EQ(desktop.messages.size(), 2u) << "no end message";
    expectIdleLook();
    // The row finished before the stop keeps its done status. Both the stopped row and the one the
    // run never reached show the stopped status.
    EXPECT_TRUE(status(0).startsWith("完成：")) << status(0).toStdString();
    EXPECT_EQ(status(1), "已停止");
    EXPECT_EQ(status(2), "已停止") << "the file the run did not reach";
    EXPECT_TRUE(w.lblSummary->text().startsWith("完成 1 个，跳过 0 个，失败 0 个；"))
        << w.lblSummary->text().toStdString();
}

TEST_F(RunTest, ClosingDuringARun)
{
    TfrmMain &w = open();
    add({ song("slow.mp3", "long.mp3") });
    w.ComboBox1->setCurrentIndex(10);
    w.Button1Click();
    // One live child means the encoder for the long file is running.
    ASSERT_TRUE(QTest::qWaitFor([&] { return LiveChildren() == 1; }, 30000));

    // A No to the closing question keeps the window open and the encoder running, without asking
    // the run to stop.
    desktop.answers = { QMessageBox::No };
    w.close();
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(w.run().state().StopRequested);
    ASSERT_EQ(desktop.messages.size(), 1u);
    EXPECT_EQ(desktop.messages[0].text, "文件正在处理中...要停止调整文件吗？");
    EXPECT_EQ(desktop.messages[0].caption, "Brimtoller");
    EXPECT_EQ(desktop.messages[0].defaultButton, QMessageBox::No);
    EXPECT_EQ(LiveChildren(), 1);

    desktop.answers = { QMessageBox::Yes };
    // The bitrate is changed before the accepted close, so the test can read index 3 back from the
    // settings the close wrote.
    w.ComboBox1->setCurrentIndex(3);
    w.close();
    EXPECT_FALSE(w.isVisible());
    window.reset(); // the program ends
    EXPECT_EQ(LiveChildren(), 0) << "no encoder outlives the program";
    EXPECT_TRUE(temporaries().empty());
    EXPECT_FALSE(std::filesystem::exists(target("slow.lite.mp3")));
    EXPECT_EQ(settings().ReadInteger("常规   ", "比特率", -1), 3);
    EXPECT_EQ(desktop.beeps, 0);
}

TEST_F(RunTest, ClosingEndsEveryEncoder)
{
    // Two jobs let two encoders run at once, and closing must end both.
    settings().WriteInteger("设置", "Jobs", 2);
    TfrmMain &w = open();
    add({ song("one.mp3", "long.mp3"), song("two.mp3", "long.mp3"), song("three.mp3") });
    w.Button1Click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return LiveChildren() == 2; }, 30000));
    desktop.answers = { QMessageBox::Yes };
    w.close();
    EXPECT_FALSE(w.isVisible());
    window.reset();
    EXPECT_EQ(LiveChildren(), 0) << "no encoder outlives the program";
}

TEST_F(RunTest, ClosingEndsEverythingAWrapperScriptStarted)
{
    // A wrapper that pins a version runs the encoder as its child instead of replacing itself with it;
    // its helper here outlasts the encoder.
    const std::filesystem::path leaderFile = dir / "leader";
    environment.encoder = dir / "program" / "lame";
    std::filesystem::create_directories(environment.encoder.parent_path());
    // The script writes its own pid to leaderFile, starts a 60-second sleep in the background,
    // runs lame with the same arguments and then waits. The sleep thus outlives lame.
    WriteBytes(environment.encoder,
        TextBytes("#!/bin/sh\necho $$ > '" + leaderFile.string() + "'\nsleep 60 &\nlame \"$@\"\nwait\n"));
    std::filesystem::permissions(environment.encoder, std::filesystem::perms::owner_all);
    TfrmMain &w = open();
    add({ song("slow.mp3", "long.mp3") });
    w.Button1Click();
    pid_t leader = 0;
    // Waits until the wrapper has started the processes that must not outlive the program.
    ASSERT_TRUE(QTest::qWaitFor([&] { return WrapperHasChildren(leaderFile, leader); }, 30000));
    desktop.answers = { QMessageBox::Yes };
    w.close();
    window.reset();
    errno = 0;
    // kill with the negated pid and signal 0 probes the whole process group led by the script
    // without signalling it. A result of -1 with ESRCH means no process is left in that group.
    const bool empty = ::kill(-leader, 0) == -1 && errno == ESRCH;
    EXPECT_TRUE(empty) << "a process the encoder started outlived the program";
    // Any survivor is killed so it does not outlast the test.
    if (!empty)
        ::kill(-leader, SIGKILL);
}

TEST_F(RunTest, MissingSourceIsReportedAndNothingIsResized)
{
    TfrmMain &w = open();
    const QString gone = song("gone.mp3");
    add({ gone });
    // The file is removed after its row was added, so the run finds no source. It shows a warning
    // naming the file, owned by the window, then the closing message, and unchecks the row.
    std::filesystem::remove(music / "gone.mp3");
    w.Button1Click();
    ASSERT_TRUE(waitForIdle());
    ASSERT_EQ(desktop.messages.size(), 2u);
    EXPECT_EQ(desktop.messages[0].text, "文件“" + gone + "”不存在：（");
    EXPECT_EQ(desktop.messages[0].icon, QMessageBox::Warning);
    EXPECT_EQ(desktop.messages[0].caption, "Brimtoller");
    EXPECT_EQ(desktop.messages[0].owner, &w);
    EXPECT_EQ(desktop.messages[1].text, "未作调整：（");
    EXPECT_EQ(desktop.messages[1].caption, "Brimtoller");
    EXPECT_EQ(desktop.messages[1].icon, QMessageBox::Information);
    EXPECT_FALSE(w.ListView1->isChecked(0));
    EXPECT_EQ(desktop.beeps, 0);
}

TEST_F(RunTest, FileWithoutUsableHeaderStartsNoEncoder)
{
    TfrmMain &w = open();
    // 5000 bytes of 0x11 hold no frame header.
    WriteBytes(music / "noise.mp3", Fill(5000, 0x11));
    const QString noise = QFile::decodeName((music / "noise.mp3").c_str());
    add({ noise, song("good.mp3") });
    w.Button1Click();
    ASSERT_TRUE(waitForIdle());
    ASSERT_EQ(desktop.messages.size(), 1u);
    EXPECT_TRUE(desktop.messages[0].text.contains(noise));
    EXPECT_EQ(desktop.messages[0].icon, QMessageBox::Warning);
    EXPECT_FALSE(std::filesystem::exists(target("noise.lite.mp3")));
    EXPECT_FALSE(w.ListView1->isChecked(0));
    EXPECT_TRUE(std::filesystem::exists(target("good.lite.mp3")));
    // The file without a header is left out of the count of files to do, so the label reads 1 of
    // 1... of 2 as shown, and the good file still gets its result and the beep.
    EXPECT_EQ(w.lblDone->text(), "文件完成：  1 /  2") << "the file without header is not counted";
    EXPECT_EQ(desktop.beeps, 1);
}

TEST_F(RunTest, ARunAfterASortGoesInTheShownOrder)
{
    TfrmMain &w = open();
    const QString a = song("a.mp3");
    const QString b = song("b.mp3");
    const QString c = song("c.mp3");
    add({ c, a, b });
    QHeaderView *header = w.ListView1->header();
    // Clicks 10 pixels into the source column's header section; two clicks sort that column in
    // descending order.
    const auto clickSource = [header] {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(FileListView::SourceColumn) + 10, header->height() / 2));
    };
    clickSource();
    clickSource();
    const auto sources = [&] { return QStringList { cell(0, 0), cell(1, 0), cell(2, 0) }; };
    ASSERT_EQ(sources(), (QStringList { c, b, a })) << "descending";
    w.ListView1->setChecked(1, false);

    QStringList started;
    // Records, for each started file id, the source shown in that row, giving the order in which
    // files started.
    QObject::connect(&w.run(), &ResizeRun::fileStarted, &w, [&](int id) { started << cell(id, 0); });
    w.Button1Click();
    // A click during the run must leave the rows in their order.
    clickSource(); // no sorting during a run
    ASSERT_TRUE(waitForIdle());

    EXPECT_EQ(started, (QStringList { c, a })) << "top row first";
    EXPECT_EQ(sources(), (QStringList { c, b, a }));
    for (const int row : { 0, 2 }) {
        EXPECT_TRUE(cell(row, FileListView::StatusColumn).startsWith("完成")) << row;
        EXPECT_FALSE(w.ListView1->isChecked(row));
    }
    EXPECT_EQ(cell(1, FileListView::StatusColumn), "") << "b was not in the run";
    EXPECT_TRUE(std::filesystem::exists(target("a.lite.mp3")));
    EXPECT_TRUE(std::filesystem::exists(target("c.lite.mp3")));
    EXPECT_FALSE(std::filesystem::exists(target("b.lite.mp3")));
}

TEST_F(RunTest, FailingEncoderRemovesItsOutputAndKeepsTheRow)
{
    environment.encoder = BRIM_TEST_APP_DIR "/fake-encoder.sh";
    for (const char *mode : { "exit", "crash" }) {
        SCOPED_TRACE(mode);
        desktop.messages.clear();
        // The mode reaches fake-encoder.sh through the environment. For both exit and crash, the
        // run shows a warning naming the source and then the closing message, leaves no output or
        // temporary, and keeps the row checked.
        qputenv("FAKE_ENCODER_MODE", mode);
        TfrmMain &w = open();
        const QString source = song("tagged.mp3");
        RunTagTool({ "write-v23", source, R"({"TIT2":"Title"})" });
        add({ source });
        w.Button1Click();
        ASSERT_TRUE(waitForIdle());
        ASSERT_EQ(desktop.messages.size(), 2u);
        EXPECT_TRUE(desktop.messages[0].text.contains(source));
        EXPECT_EQ(desktop.messages[0].icon, QMessageBox::Warning);
        EXPECT_EQ(desktop.messages[1].text, "未作调整：（");
        EXPECT_FALSE(std::filesystem::exists(target("tagged.lite.mp3")));
        EXPECT_TRUE(temporaries().empty());
        EXPECT_TRUE(w.ListView1->isChecked(0));
    }
    // Cleared so later tests start without it.
    qunsetenv("FAKE_ENCODER_MODE");
}

// ---- what a hostile file system or encoder can do to a run ------------------------------------

namespace fs = std::filesystem;

/// What lies under the result name after the run.
enum class Outcome {
    NewResult, // a regular file holding the whole re-encoded source
    AsBefore, // exactly what was placed there before the run
};

// One hostile case. place sets its trap before the window opens, encoderMode selects
// fake-encoder.sh, outcome says what the result name must hold afterwards, and told is a fragment
// of the expected warning.
struct HostileCase
{
    const char *name;
    // Places something under the result name (or elsewhere); `other` is an unrelated file.
    std::function<void(const fs::path &source, const fs::path &result, const fs::path &other)> place;
    const char *encoderMode; // for the fake encoder; nullptr: the real one
    Outcome outcome;
    const char *told; // a part of the one warning shown, nullptr: none
    const char *sourceFile = nullptr; // a corpus file to resize in place of a tone made by lame
    bool rowStaysChecked = true; // for a file that is not counted
};

void PrintTo(const HostileCase &c, std::ostream *os)
{
    *os << c.name;
}

class HostileRunTest : public RunTest, public testing::WithParamInterface<HostileCase>
{
};

/// The kind of a path and, for a regular file, its bytes: enough to tell whether it changed.
std::pair<fs::file_type, Bytes> Snapshot(const fs::path &path)
{
    // symlink_status looks at a link itself rather than at its target, so a link counts as a link.
    // Only a regular file contributes its bytes.
    const fs::file_type type = fs::symlink_status(path).type();
    return { type, type == fs::file_type::regular ? ReadBytes(path) : Bytes {} };
}

TEST_P(HostileRunTest, SourceAndOtherFilesAreSafeAndTheUserIsTold)
{
    const HostileCase &c = GetParam();
    // The source is either the usual tone or a copy of the corpus file the case names.
    const QString source = c.sourceFile == nullptr ? song("song.mp3") : corpusSong(c.sourceFile, "song.mp3");
    const fs::path sourcePath = music / "song.mp3";
    const fs::path result = target("song.lite.mp3");
    const fs::path other = dir / "other.mp3";
    WriteBytes(other, TextBytes("someone else's file"));
    const Bytes sourceBytes = ReadBytes(sourcePath);
    c.place(sourcePath, result, other);
    // The snapshot is taken after the trap is placed, so AsBefore compares with the trap and not
    // with an empty name.
    const auto before = Snapshot(result);
    if (c.encoderMode != nullptr) {
        environment.encoder = BRIM_TEST_APP_DIR "/fake-encoder.sh";
        qputenv("FAKE_ENCODER_MODE", c.encoderMode);
    }

    TfrmMain &w = open();
    add({ source });
    w.Button1Click();
    ASSERT_TRUE(waitForIdle());
    // Cleared straight after the run so the mode does not leak into the next case.
    qunsetenv("FAKE_ENCODER_MODE");

    EXPECT_EQ(ReadBytes(sourcePath), sourceBytes) << "the source is never written";
    EXPECT_EQ(ReadBytes(other), TextBytes("someone else's file"));
    EXPECT_TRUE(temporaries().empty());
    if (c.outcome == Outcome::NewResult) {
        EXPECT_EQ(fs::symlink_status(result).type(), fs::file_type::regular);
        // A new result must decode to the source's length within 0.2 s, both measured by ffmpeg.
        // It must also be a regular file, uncheck the row and count as one file done.
        EXPECT_NEAR(DecodedSeconds(result), DecodedSeconds(sourcePath), 0.2)
            << "the whole source, as ffmpeg decodes both";
        EXPECT_FALSE(w.ListView1->isChecked(0));
        EXPECT_EQ(w.run().state().FilesDone, 1);
    } else {
        EXPECT_EQ(Snapshot(result), before);
        // A result left as before counts no file done, and the row keeps its check unless the case
        // says otherwise.
        EXPECT_EQ(w.ListView1->isChecked(0), c.rowStaysChecked);
        EXPECT_EQ(w.run().state().FilesDone, 0);
    }
    const std::vector<QString> texts = messageTexts();
    if (c.told == nullptr) {
        EXPECT_TRUE(texts.empty()) << texts.front().toStdString();
    } else {
        // A case that warns shows exactly two boxes: the warning naming the file, then the closing
        // message.
        ASSERT_EQ(texts.size(), 2u);
        EXPECT_TRUE(texts[0].contains(QString::fromUtf8(c.told))) << texts[0].toStdString();
        EXPECT_TRUE(texts[0].contains(source)) << "the warning names the file";
        EXPECT_EQ(texts[1], "未作调整：（");
    }
}

// Links to another file or to the source, a hard link and a fifo must all give way to a fresh
// regular result without touching what they point at. An earlier result, read-only or not, and a
// folder survive a failed encoder. A folder also blocks a good result. A halved result is rejected
// by its length.
const HostileCase hostileCases[] = {
    { "LinkToAnotherFile",
        [](const fs::path &, const fs::path &r, const fs::path &o) { fs::create_symlink(o, r); }, nullptr,
        Outcome::NewResult, nullptr },
    { "LinkToTheSource",
        [](const fs::path &s, const fs::path &r, const fs::path &) { fs::create_symlink(s, r); }, nullptr,
        Outcome::NewResult, nullptr },
    { "HardLinkToTheSource",
        [](const fs::path &s, const fs::path &r, const fs::path &) { fs::create_hard_link(s, r); }, nullptr,
        Outcome::NewResult, nullptr },
    { "Fifo",
        [](const fs::path &, const fs::path &r, const fs::path &) {
            // Opening a fifo for writing blocks until a reader appears, so the run must not write
            // through it.
            ASSERT_EQ(::mkfifo(r.c_str(), 0644), 0);
        },
        nullptr, Outcome::NewResult, nullptr },
    { "EarlierResultWhenTheEncoderFails",
        [](const fs::path &, const fs::path &r, const fs::path &) {
            WriteBytes(r, TextBytes("earlier result"));
        },
        "exit", Outcome::AsBefore, "调整大小失败" },
    { "ReadOnlyEarlierResultWhenTheEncoderCrashes",
        [](const fs::path &, const fs::path &r, const fs::path &) {
            WriteBytes(r, TextBytes("earlier result"));
            // Only the owner may read the earlier result; it must still be there unchanged after
            // the crash.
            fs::permissions(r, fs::perms::owner_read);
        },
        "crash", Outcome::AsBefore, "调整大小失败" },
    { "FolderWhenTheEncoderFails",
        [](const fs::path &, const fs::path &r, const fs::path &) { fs::create_directory(r); }, "exit",
        Outcome::AsBefore, "调整大小失败" },
    { "FolderWhenTheEncoderSucceeds",
        [](const fs::path &, const fs::path &r, const fs::path &) { fs::create_directory(r); }, nullptr,
        Outcome::AsBefore, "的结果无法写入" },

    // The encoder's exit code proves nothing: a cut result is found out by its length.
    { "EncoderThatCutsItsResultInHalf", [](const fs::path &, const fs::path &, const fs::path &) {}, "half",
        Outcome::AsBefore, "结果长" },
    { "EarlierResultStaysWhenTheResultIsCut",
        [](const fs::path &, const fs::path &r, const fs::path &) {
            WriteBytes(r, TextBytes("earlier result"));
        },
        "half", Outcome::AsBefore, "结果长" },
    // Junk that looks like a header in front of the audio: the encoder gets the audio from the first
    // real frame on, and the whole file comes out.
    { "JunkBeforeTheFirstFrame", [](const fs::path &, const fs::path &, const fs::path &) {}, nullptr,
        Outcome::NewResult, nullptr, "atl-junk-141-before-mpeg2.mp3" },
    { "JunkBeforeAnInfoFrame", [](const fs::path &, const fs::path &, const fs::path &) {}, nullptr,
        Outcome::NewResult, nullptr, "taglib-junk-2255-before-info-frame.mp3" },
};

// Each case runs once, under its own name.
INSTANTIATE_TEST_SUITE_P(Cases, HostileRunTest, testing::ValuesIn(hostileCases),
    [](const testing::TestParamInfo<HostileCase> &info) { return info.param.name; });

TEST_F(RunTest, RandomBytesAreNoStreamAndStartNoEncoder)
{
    Bytes noise(20000);
    // A fixed seed stepped by a linear congruential formula gives the same noise on every run.
    // Each byte is the top 8 bits of the state.
    std::uint32_t state = 12345;
    for (auto &b : noise) {
        state = state * 1664525u + 1013904223u;
        b = static_cast<std::uint8_t>(state >> 24);
    }
    WriteBytes(music / "noise.mp3", noise);
    const QString source = QFile::decodeName((music / "noise.mp3").c_str());
    TfrmMain &w = open();
    add({ source });
    w.Button1Click();
    ASSERT_TRUE(waitForIdle());
    ASSERT_EQ(messageTexts().size(), 2u);
    EXPECT_TRUE(messageTexts()[0].contains(source));
    // The warning names the file and carries the no-header reason, and the noise file keeps every
    // byte.
    EXPECT_TRUE(messageTexts()[0].contains("找不到可用的 mp3 头部"));
    EXPECT_EQ(messageTexts()[1], "未作调整：（");
    EXPECT_FALSE(fs::exists(target("noise.lite.mp3")));
    EXPECT_TRUE(temporaries().empty());
    EXPECT_EQ(ReadBytes(music / "noise.mp3"), noise);
}

TEST_F(RunTest, TwoCopiesOfTheProgramOnTheSameFiles)
{
    // The three sources are one long file, one plain and one MPEG 2, so the two runs overlap in
    // time.
    const QStringList sources { song("a.mp3", "long.mp3"), song("b.mp3"), song("c.mp3", "mpeg2.mp3") };
    FakeDesktop otherDesktop;
    TfrmMain &first = open();
    // The second window shares the environment but has its own FakeDesktop, so each window's
    // messages are counted apart.
    TfrmMain second(environment, otherDesktop);
    add(sources);
    // Button2Click in the second window takes the file choice queued on its desktop and adds the
    // same three sources.
    otherDesktop.fileChoices.push_back(sources);
    second.Button2Click();
    first.Button1Click();
    second.Button1Click();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !first.run().isRunning() && !second.run().isRunning(); }, 120000));

    EXPECT_TRUE(messageTexts().empty());
    EXPECT_TRUE(otherDesktop.messages.empty());
    // Both runs finish all three files without a message or a temporary, and each result has its
    // full length: 60 s for the long file, 3 s for the others.
    EXPECT_EQ(first.run().state().FilesDone, 3);
    EXPECT_EQ(second.run().state().FilesDone, 3);
    EXPECT_TRUE(temporaries().empty());
    EXPECT_NEAR(Duration(target("a.lite.mp3")), 60.0, 0.2);
    EXPECT_NEAR(Duration(target("b.lite.mp3")), 3.0, 0.2);
    EXPECT_NEAR(Duration(target("c.lite.mp3")), 3.0, 0.2);
}

TEST_F(RunTest, EncoderThatCannotStartEndsTheRun)
{
    environment.encoder = dir / "program" / "lame"; // a file that is not a program
    WriteBytes(environment.encoder, TextBytes("not a program"));
    TfrmMain &w = open();
    add({ song("a.mp3"), song("b.mp3") });
    w.Button1Click();
    ASSERT_TRUE(waitForIdle());
    // A failed start ends the whole run with one critical box and no closing message. Both rows
    // stay checked, nothing beeps, and the window returns to its idle look.
    ASSERT_EQ(desktop.messages.size(), 1u) << "no end message after the failure";
    EXPECT_EQ(desktop.messages[0].text, "错误。请重启或重新安装程序：（");
    EXPECT_EQ(desktop.messages[0].caption, "错误 ");
    EXPECT_EQ(desktop.messages[0].icon, QMessageBox::Critical);
    EXPECT_EQ(desktop.messages[0].owner, &w);
    EXPECT_TRUE(w.ListView1->isChecked(0));
    EXPECT_TRUE(w.ListView1->isChecked(1));
    EXPECT_EQ(desktop.beeps, 0);
    expectIdleLook();
}

TEST_F(RunTest, FreeSpaceMustHoldTheEstimate)
{
    // Free space of exactly the file's estimate at 80 kbit/s is enough.
    const QString source = song("a.mp3");
    // The estimate the run's free-space check is expected to compare with: exactly this much room
    // passes, one byte fewer fails.
    const auto enough = static_cast<std::uint64_t>(AnalyseFile(music / "a.mp3", 80).size.resultBytes);

    TfrmMain &w = open();
    add({ source });
    // setDiskFree replaces the run's query for free space with a fixed figure.
    w.run().setDiskFree([&](const std::filesystem::path &) { return enough; });
    w.Button1Click();
    ASSERT_TRUE(waitForIdle());
    EXPECT_TRUE(desktop.messages.empty());
    EXPECT_FALSE(w.ListView1->isChecked(0));

    w.ListView1->setChecked(0, true);
    w.run().setDiskFree([&](const std::filesystem::path &) { return enough - 1; });
    w.Button1Click();
    ASSERT_TRUE(waitForIdle());
    ASSERT_EQ(desktop.messages.size(), 1u);
    // The warning names the file and the mount point of the music folder.
    EXPECT_EQ(desktop.messages[0].text,
        "文件 “a.mp3” 无法被处理，因为磁盘上没有足够的剩余空间：（"
            + QFile::decodeName(ResizeRun::MountPointOf(music).c_str()) + ".\n\n请清理磁盘后重试：）");
    EXPECT_EQ(desktop.messages[0].icon, QMessageBox::Warning);
    EXPECT_TRUE(w.ListView1->isChecked(0)) << "the run stopped at this file";
    // The beep count covers both runs; only the completed first one adds to it.
    EXPECT_EQ(desktop.beeps, 1) << "only the first run beeped";
    EXPECT_EQ(LiveChildren(), 0);
}

TEST_F(RunTest, NoCheckedRowMeansNothingResized)
{
    TfrmMain &w = open();
    add({ song("a.mp3") });
    w.ListView1->setChecked(0, false);
    w.Button1Click();
    // With nothing checked, the button still switches to stop at once, but the timer never starts.
    // The run ends with the single nothing-resized message and the idle look.
    EXPECT_EQ(w.Button1->text(), "停止！");
    EXPECT_FALSE(w.Timer1->isActive());
    ASSERT_TRUE(waitForIdle());
    ASSERT_EQ(desktop.messages.size(), 1u);
    EXPECT_EQ(desktop.messages[0].text, "未作调整：（");
    expectIdleLook();
}

TEST_F(RunTest, ScrollsAfterTheTenthFileAndAlertsWhenMinimised)
{
    TfrmMain &w = open();
    QStringList files;
    for (int i = 0; i < 30; ++i)
        files << song("s" + std::to_string(i) + ".mp3", "mpeg25.mp3");
    add(files);
    w.Uncheckall1Click();
    // Eleven of the thirty rows are checked, one more than ten, so the list has to scroll during
    // the run.
    for (int i = 0; i < 11; ++i)
        w.ListView1->setChecked(i, true);
    w.CountChecked();
    // Minimising the window before the run is what makes its end raise one alert for it.
    w.showMinimized();
    w.Button1Click();
    ASSERT_TRUE(waitForIdle());
    // After the eleventh file the scroll bar stands at 10.
    EXPECT_EQ(w.ListView1->verticalScrollBar()->value(), 10);
    EXPECT_EQ(w.lblDone->text(), "文件完成：  11 /  11");
    EXPECT_EQ(desktop.beeps, 1);
    ASSERT_EQ(desktop.alerts.size(), 1u);
    EXPECT_EQ(desktop.alerts[0], &w);
}

TEST_F(RunTest, ElapsedTimeTicks)
{
    TfrmMain &w = open();
    // Each Timer1Timer call adds one second. ClearProgress sets the count and the labels back and
    // shows no file.
    w.Timer1Timer();
    w.Timer1Timer();
    EXPECT_EQ(w.state().ElapsedSeconds, 2);
    EXPECT_EQ(w.lblElapTime->text(), "逝去时间：00:00:02");
    w.ClearProgress();
    EXPECT_EQ(w.state().ElapsedSeconds, 0);
    EXPECT_EQ(w.lblElapTime->text(), "逝去时间： 00:00:00");
    EXPECT_EQ(panel(4), "文件：无  ");
}

// ---- statuses, the summary and unattended runs ----------------------------------------------------

TEST_F(RunTest, StatusColumnAndSummaryFollowTheRun)
{
    // SkipNotSmaller and MinSaving of 10 make the 64 kbit/s source a skip at 80 kbit/s instead of
    // a result.
    settings().WriteInteger("设置", "SkipNotSmaller", 1);
    settings().WriteInteger("设置", "MinSaving", 10);
    const QString done = song("done.mp3", "long.mp3");
    const QString small = song("small.mp3", "mpeg2.mp3"); // 64 kbit/s: no smaller at 80 kbit/s
    WriteBytes(music / "noise.mp3", Fill(5000, 0x11));
    const QString noise = QFile::decodeName((music / "noise.mp3").c_str());
    const QString later = song("later.mp3");
    TfrmMain &w = open();
    add({ done, small, noise, later });
    w.ListView1->setChecked(3, false);
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(status(row), "") << "before any run";

    w.Button1Click();
    // Right after the start every checked row waits, and the unchecked row stays blank.
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(status(row), "等待");
    EXPECT_EQ(status(3), "") << "an unchecked row is not in the run";
    const QRegularExpression encoding("^正在编码 ([0-9]+)%$");
    // Group 1 captures the percentage; the wait ends once it is above 0.
    ASSERT_TRUE(QTest::qWaitFor([&] { return encoding.match(status(0)).captured(1).toInt() > 0; }, 30000));
    EXPECT_EQ(status(0), "正在编码 " + QString::number(w.PBar->value()) + "%")
        << "the figure of the file bar";
    EXPECT_EQ(status(1), "等待");
    ASSERT_TRUE(waitForIdle());

    const auto sourceBytes = fs::file_size(music / "done.mp3");
    const auto resultBytes = fs::file_size(target("done.lite.mp3"));
    // SavingPercent on the two sizes gives the figure the done status shows; the long file must
    // save more than 20%.
    const int saving
        = SavingPercent(static_cast<std::int64_t>(sourceBytes), static_cast<std::int64_t>(resultBytes));
    EXPECT_GT(saving, 20);
    EXPECT_EQ(status(0), "完成：节省 " + QString::number(saving) + "%");
    EXPECT_EQ(status(1), "已跳过：不会变小");
    EXPECT_EQ(statusTip(1), "文件“" + small + "”不会变小，已跳过");
    EXPECT_EQ(status(2), "失败：找不到可用的 mp3 头部");
    EXPECT_EQ(statusTip(2), "文件“" + noise + "”中找不到可用的 mp3 头部，无法调整大小：（");
    EXPECT_EQ(status(3), "");
    EXPECT_FALSE(fs::exists(target("small.lite.mp3")));
    for (int row = 0; row < 3; ++row)
        EXPECT_FALSE(w.ListView1->isChecked(row)) << row;
    // Only the no-header failure opens a box, whose text equals that row's tooltip; the skip opens
    // none.
    ASSERT_EQ(messageTexts().size(), 1u) << "the box of the file without header, as without statuses";
    EXPECT_EQ(messageTexts()[0], statusTip(2));

    // Counts first, then sizes before and after in MB from Megabytes, the saving, and the elapsed
    // time in FormatHms form.
    EXPECT_EQ(w.lblSummary->text(),
        "完成 1 个，跳过 1 个，失败 1 个；" + Megabytes(sourceBytes) + " MB → " + Megabytes(resultBytes)
            + " MB，节省 " + QString::number(saving) + "%，用时 " + FormatHms(w.run().elapsedSeconds()));
    EXPECT_TRUE(w.lblSummary->isVisible());
    // The summary sits to the right of the five panels, which keep their idle texts.
    EXPECT_GT(w.lblSummary->x(), w.StatusPanels[4]->x()) << "right of the five panels";
    EXPECT_EQ(panel(4), "文件：无  ") << "the five keep their texts";

    // The next run starts afresh: the rows outside it lose their statuses, the summary goes.
    w.ListView1->setChecked(3, true);
    w.Button1Click();
    // Rows outside the new run lose their old statuses as soon as it starts, and the summary
    // empties.
    EXPECT_EQ(status(0), "");
    EXPECT_EQ(status(2), "");
    EXPECT_EQ(status(3), "等待");
    EXPECT_EQ(w.lblSummary->text(), "");
    ASSERT_TRUE(waitForIdle());
    EXPECT_TRUE(status(3).startsWith("完成：节省 ")) << status(3).toStdString();
    EXPECT_TRUE(w.lblSummary->text().startsWith("完成 1 个，跳过 0 个，失败 0 个；"));
}

TEST_F(RunTest, NotifiesOnlyAUserWhoLooksElsewhere)
{
    // Two passes. With the window active, no notification is sent; with another widget active,
    // exactly one is sent, whose body is the summary.
    for (const bool elsewhere : { false, true }) {
        SCOPED_TRACE(elsewhere);
        TfrmMain &w = open();
        add({ song("a.mp3") });
        QWidget other;
        QWidget *active = &w;
        if (elsewhere) {
            other.show();
            active = &other;
        }
        active->activateWindow();
        // Waits until the chosen window is really active before starting the run.
        ASSERT_TRUE(QTest::qWaitForWindowActive(active));
        w.Button1Click();
        ASSERT_TRUE(waitForIdle());
        if (elsewhere) {
            ASSERT_EQ(desktop.notifications.size(), 1u);
            EXPECT_EQ(desktop.notifications[0].summary, "Brimtoller");
            EXPECT_EQ(desktop.notifications[0].body, w.lblSummary->text());
            EXPECT_TRUE(w.lblSummary->text().startsWith("完成 1 个，"));
        } else {
            EXPECT_TRUE(desktop.notifications.empty());
        }
        // Each pass clears notifications, closes its window and removes its result, so the next
        // pass starts clean.
        desktop.notifications.clear();
        window.reset();
        fs::remove(target("a.lite.mp3"));
    }
}

struct QuietCase
{
    const char *name;
    bool goodFile; // a file that is resized among the bad ones
};

void PrintTo(const QuietCase &c, std::ostream *os)
{
    *os << c.name;
}

class QuietRunTest : public RunTest, public testing::WithParamInterface<QuietCase>
{
};

TEST_P(QuietRunTest, FailuresGoToTheStatusesAndOneListAtTheEnd)
{
    settings().WriteInteger("设置", "QuietErrors", 1);
    const QString gone = song("gone.mp3");
    WriteBytes(music / "noise.mp3", Fill(5000, 0x11));
    const QString noise = QFile::decodeName((music / "noise.mp3").c_str());
    const QString blocked = song("blocked.mp3");
    // A folder under the result name keeps the result from taking it.
    fs::create_directory(target("blocked.lite.mp3")); // the result cannot take its name
    QStringList files { gone, noise, blocked };
    if (GetParam().goodFile)
        files << song("good.mp3");
    TfrmMain &w = open();
    add(files);
    // gone.mp3 is removed after its row was added, so its failure is the missing file.
    fs::remove(music / "gone.mp3");
    QString titleAtTheBox;
    bool runningAtTheBox = true;
    // Records the title and whether the run was still going at the moment the box opens, proving
    // the single box came after the run had ended.
    desktop.onMessage = [&](const MessageBoxSpec &) {
        titleAtTheBox = w.state().ApplicationTitle;
        runningAtTheBox = w.run().isRunning();
    };
    w.Button1Click();
    ASSERT_TRUE(waitForIdle());

    ASSERT_EQ(desktop.messages.size(), 1u) << "one box, at the end";
    const MessageBoxSpec &box = desktop.messages[0];
    // The list names each file without its folder, in row order, each with its short reason.
    EXPECT_EQ(box.text,
        "以下 3 个文件未能调整大小：\ngone.mp3：文件不存在\nnoise.mp3：找不到可用的 mp3 头部\n"
        "blocked.mp3：无法写入结果");
    EXPECT_EQ(box.icon, QMessageBox::Warning);
    EXPECT_EQ(box.buttons, QMessageBox::Ok);
    EXPECT_EQ(box.caption, titleAtTheBox);
    EXPECT_EQ(box.owner, &w);
    EXPECT_FALSE(runningAtTheBox) << "the run went on to its end";

    EXPECT_EQ(status(0), "失败：文件不存在");
    EXPECT_EQ(statusTip(0), "文件“" + gone + "”不存在：（");
    EXPECT_EQ(status(1), "失败：找不到可用的 mp3 头部");
    EXPECT_EQ(status(2), "失败：无法写入结果");
    // The write failure's tooltip names the target path from the row's second column.
    EXPECT_EQ(statusTip(2), "文件“" + blocked + "”的结果无法写入“" + cell(2, 1) + "”：（");
    EXPECT_FALSE(w.ListView1->isChecked(0));
    EXPECT_FALSE(w.ListView1->isChecked(1));
    EXPECT_TRUE(w.ListView1->isChecked(2)) << "a file that failed on the way stays checked";
    if (GetParam().goodFile) {
        EXPECT_TRUE(fs::exists(target("good.lite.mp3")));
        EXPECT_TRUE(status(3).startsWith("完成：节省 "));
        EXPECT_EQ(desktop.beeps, 1);
        EXPECT_TRUE(w.lblSummary->text().startsWith("完成 1 个，跳过 0 个，失败 3 个；"));
    } else {
        EXPECT_EQ(desktop.beeps, 0);
        // With nothing done, both sizes read 0.0 MB and the saving 0%.
        EXPECT_TRUE(
            w.lblSummary->text().startsWith("完成 0 个，跳过 0 个，失败 3 个；0.0 MB → 0.0 MB，节省 0%"));
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, QuietRunTest,
    testing::Values(QuietCase { "NoneDone", false }, QuietCase { "OneDone", true }),
    [](const testing::TestParamInfo<QuietCase> &info) { return info.param.name; });

TEST_F(RunTest, QuietRunsStillWarnOfALackOfRoom)
{
    settings().WriteInteger("设置", "QuietErrors", 1);
    TfrmMain &w = open();
    add({ song("a.mp3"), song("b.mp3") });
    // No free room makes the first file fail. Even in a quiet run this warning is shown, the run
    // stops there, the second row is marked stopped, and no failure list follows.
    w.run().setDiskFree([](const std::filesystem::path &) { return std::uint64_t { 0 }; });
    w.Button1Click();
    ASSERT_TRUE(waitForIdle());
    ASSERT_EQ(desktop.messages.size(), 1u) << "the warning, and no list of failures after it";
    EXPECT_TRUE(desktop.messages[0].text.startsWith("文件 “a.mp3” 无法被处理，因为磁盘上没有足够的剩余空间"));
    EXPECT_EQ(status(0), "失败：磁盘空间不足");
    EXPECT_EQ(status(1), "已停止");
    EXPECT_TRUE(w.ListView1->isChecked(0));
    EXPECT_TRUE(w.ListView1->isChecked(1));
}

// current and expected are the bytes of the file now encoded; written and total are the run's
// bytes. elapsed is in seconds. result holds the file and total percentages and the projected
// seconds.
struct ProgressCase
{
    const char *name;
    std::int64_t current;
    float expected;
    float written;
    float total;
    int elapsed;
    RunProgress result;
};

void PrintTo(const ProgressCase &c, std::ostream *os)
{
    *os << c.name;
}

class ProgressTest : public testing::TestWithParam<ProgressCase>
{
};

TEST_P(ProgressTest, PercentagesAndProjection)
{
    const ProgressCase &c = GetParam();
    const RunProgress p = ComputeProgress(c.current, c.expected, c.written, c.total, c.elapsed);
    EXPECT_EQ(p.FilePercent, c.result.FilePercent);
    EXPECT_EQ(p.TotalPercent, c.result.TotalPercent);
    EXPECT_EQ(p.EstimatedSeconds, c.result.EstimatedSeconds);
}

// File % = current/expected, total % = written/total, projection = elapsed × 100 / total %. For
// example 500/1000 → 50, 200/1000 → 20, 10 × 100 / 20 = 50. A total of 0% counts as 1%, giving 10
// × 100 = 1000. 99.9 and 19.99 are cut to 99 and 19. Ratios above 1 stop at 100. 30M/120M = 25%
// gives 100 × 100 / 25 = 400.
INSTANTIATE_TEST_SUITE_P(Polls, ProgressTest,
    testing::Values(
        ProgressCase { "TwentyPercentAfterTenSeconds", 500, 1000.0f, 200.0f, 1000.0f, 10, { 50, 20, 50 } },
        ProgressCase { "NothingYetCountsAsOnePercent", 1, 1000.0f, 0.0f, 1000.0f, 10, { 0, 0, 1000 } },
        ProgressCase { "CutNotRounded", 999, 1000.0f, 199.9f, 1000.0f, 0, { 99, 19, 0 } },
        ProgressCase { "CappedAtHundred", 3000, 1000.0f, 5000.0f, 1000.0f, 30, { 100, 100, 30 } },
        ProgressCase { "TotalOfOneAfterNoEstimate", 700, 1000.0f, 700.0f, 1.0f, 5, { 70, 100, 5 } },
        ProgressCase { "LargeTargetBeyond21MB", 30'000'000, 60'000'000.0f, 30'000'000.0f, 120'000'000.0f, 100,
            { 50, 25, 400 } }),
    [](const testing::TestParamInfo<ProgressCase> &info) { return info.param.name; });

// The task bar's entry carries the run's total progress while it lasts and loses it when the run
// ends, whichever way it ends.
TEST_F(RunTest, TaskBarEntryFollowsACompletedRun)
{
    TfrmMain &w = open();
    add({ song("a.mp3"), song("slow.mp3", "long.mp3") });
    w.ComboBox1->setCurrentIndex(10);
    w.Button1Click();
    ASSERT_TRUE(waitForIdle());
    ASSERT_EQ(desktop.beeps, 1) << "the run completed";

    // taskProgress records every report: at least two values during the run and the final
    // clearing.
    ASSERT_GE(desktop.taskProgress.size(), 3u) << "reports during the run and the clearing after it";
    EXPECT_EQ(desktop.taskProgress.back(), std::nullopt) << "taken off after the run";
    // Every report but the last must be a value between 0 and 1 that never falls and rises at
    // least once.
    const std::vector<std::optional<double>> during(
        desktop.taskProgress.begin(), desktop.taskProgress.end() - 1);
    double last = 0.0;
    bool rose = false;
    for (const std::optional<double> &value : during) {
        ASSERT_TRUE(value.has_value()) << "only the end takes the progress off";
        EXPECT_GE(*value, 0.0);
        EXPECT_LE(*value, 1.0);
        EXPECT_GE(*value, last) << "the total never goes back";
        rose = rose || *value > last;
        last = *value;
    }
    EXPECT_TRUE(rose) << "the total rose during the run";
}

TEST_F(RunTest, TaskBarEntryLosesTheProgressOfAStoppedRun)
{
    TfrmMain &w = open();
    add({ song("slow.mp3", "long.mp3"), song("after.mp3") });
    w.ComboBox1->setCurrentIndex(10);
    w.Button1Click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.PBar->value() > 0; }, 30000));
    ASSERT_FALSE(desktop.taskProgress.empty());
    ASSERT_TRUE(desktop.taskProgress.back().has_value()) << "shown while the run lasts";
    // The latest report equals the total bar's value divided by 100.
    EXPECT_NEAR(*desktop.taskProgress.back(), w.PBarTotal->value() / 100.0, 1e-9);

    desktop.answers = { QMessageBox::Yes };
    w.ToolButton5->click();
    ASSERT_TRUE(waitForIdle());
    ASSERT_FALSE(desktop.taskProgress.empty());
    EXPECT_EQ(desktop.taskProgress.back(), std::nullopt);
    expectIdleLook();
}

TEST_F(RunTest, TaskBarEntryLosesTheProgressOfAFailedRun)
{
    environment.encoder = dir / "program" / "lame"; // a file that is not a program
    WriteBytes(environment.encoder, TextBytes("not a program"));
    TfrmMain &w = open();
    add({ song("a.mp3") });
    w.Button1Click();
    ASSERT_TRUE(waitForIdle());
    ASSERT_EQ(desktop.messages.size(), 1u) << "the run failed";
    ASSERT_FALSE(desktop.taskProgress.empty());
    // A run that fails to start also ends by taking the progress off.
    EXPECT_EQ(desktop.taskProgress.back(), std::nullopt);
}

} // namespace
