// Fitting the checked rows into a size: the menu item, the dialog through the window, and the
// promise kept by real results.
#include "MainWindowFixture.h"

#include "ResizeRun.h"
#include "TagTool.h"
#include "TfrmFitSize.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QSpinBox>
#include <QTimer>

#include <cmath>
#include <cstdlib>
#include <functional>

namespace {

namespace fs = std::filesystem;

// Bytes in one MiB (1024 × 1024). Megabyte sizes are multiplied by it, and byte totals are rounded
// up to whole megabytes with (bytes + MiB - 1) / MiB.
constexpr std::int64_t MiB = 1048576;

// Drives the fit-size dialog through the main window's menu item, and measures what a run writes
// into the music folder, so a chosen preset can be checked against real result sizes.
class FitSizeTest : public MainWindowTest
{
protected:
    // What the dialog showed while it was open, read inside its modal loop so the test can check
    // it after fit returns.
    struct Seen
    {
        // Stays -1 if the callback stopped before reading the spin box.
        int shown = -1; // the number the dialog opened with
        // Read after the new size was set, so the text reflects that size rather than the one the
        // dialog opened with.
        QString label;
        // Empty when the dialog offers no preset for the size.
        std::optional<std::size_t> chosen;
    };

    /// Opens the dialog from the menu, sets `megabytes` (when not 0) and leaves with OK or Cancel.
    Seen fit(int megabytes, bool ok = true)
    {
        // The timer lambda captures seen by reference. This works because trigger below does not
        // return until the lambda has clicked a button and closed the dialog.
        Seen seen;
        // A zero-delay timer fires only once an event loop runs. Here that is the dialog's own
        // modal loop, started by the trigger below, so the callback finds the dialog already
        // active.
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<TfrmFitSize *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            auto *spin = dialog->findChild<QSpinBox *>("spnMegabytes");
            seen.shown = spin->value();
            // 0 keeps the number the dialog offers, which is how tests read what it opens with.
            if (megabytes != 0)
                spin->setValue(megabytes);
            seen.label = dialog->findChild<QLabel *>("lblFitResult")->text();
            seen.chosen = dialog->chosenPreset();
            if (ok)
                dialog->findChild<QPushButton *>("btnFitOk")->click();
            else
                dialog->findChild<QPushButton *>("btnFitCancel")->click();
        });
        // Blocks in the dialog's modal loop until the callback clicks OK or Cancel.
        window->FitSize1->trigger();
        return seen;
    }

    // Starts a run with the window's button and waits up to 300000 ms for it to end. It returns
    // false if the run is still going then.
    bool runToEnd()
    {
        window->Button1Click();
        return QTest::qWaitFor([this] { return !window->run().isRunning(); }, 300000);
    }

    /// The bytes of every result in the music folder.
    std::int64_t resultBytes() const
    {
        // Only names ending in .lite.mp3 are counted, so sources and other files are left out.
        // directory_iterator does not descend, so results in subfolders are not counted.
        std::int64_t total = 0;
        for (const auto &entry : fs::directory_iterator(music)) {
            if (entry.path().filename().string().ends_with(".lite.mp3"))
                total += static_cast<std::int64_t>(entry.file_size());
        }
        return total;
    }

    // Runs a shell command that should create name in the music folder. A non-zero exit is a
    // non-fatal failure, and the path is returned either way.
    QString made(const std::string &name, const std::string &command)
    {
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return QFile::decodeName((music / name).c_str());
    }
};

TEST_F(FitSizeTest, MenuItemNeedsCheckedRowsAndNoRun)
{
    TfrmMain &w = open();
    EXPECT_EQ(w.FitSize1->objectName(), "FitSize1");
    EXPECT_EQ(w.FitSize1->text(), "按容量选择比特率(&F)...");
    EXPECT_TRUE(w.Setiings1->actions().contains(w.FitSize1));
    // Disabled while the list is empty.
    EXPECT_FALSE(w.FitSize1->isEnabled()) << "an empty list";

    // slow.mp3, copied from long.mp3, keeps the run going long enough to be seen running below.
    add({ song("a.mp3"), song("slow.mp3", "long.mp3") });
    EXPECT_TRUE(w.FitSize1->isEnabled());
    w.Uncheckall1Click();
    EXPECT_FALSE(w.FitSize1->isEnabled()) << "no checked row";
    w.ListView1->setChecked(1, true);
    EXPECT_TRUE(w.FitSize1->isEnabled());

    w.Button1Click();
    EXPECT_FALSE(w.FitSize1->isEnabled()) << "during a run";
    // Stops the run and waits up to 30 s for it to end, before checking that the item comes back.
    w.run().requestStop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.run().isRunning(); }, 30000));
    EXPECT_TRUE(w.FitSize1->isEnabled()) << "the stopped file's row is still checked";
}

TEST_F(FitSizeTest, OkSelectsTheFittingPresetReestimatesAndKeepsTheSize)
{
    TfrmMain &w = open();
    add({ song("a.mp3"), song("b.mp3", "mpeg2.mp3") });
    // 5000 bytes of one repeated value are not an MP3 stream. The dialog counts this file as one
    // it cannot estimate (the label's ending), and its estimate cell shows an error.
    WriteBytes(music / "noise.mp3", Fill(5000, 0x11));
    add({ QFile::decodeName((music / "noise.mp3").c_str()) });
    // Column 3 of the first row at the starting preset, compared later to show that OK
    // re-estimates the rows.
    const QString before = cell(0, 3);

    // The default, then a size that holds the three seconds of two files only at a low preset.
    const Seen first = fit(1, false);
    EXPECT_EQ(first.shown, 700);
    EXPECT_EQ(w.ComboBox1->currentIndex(), 5) << "cancelled";
    EXPECT_EQ(settings().ReadInteger("设置", "FitMB", -1), -1);

    // OK with 1 MB picks preset index 12. The label starts with that preset and an estimate
    // beginning "0.", and the preset and the size are both written to the settings.
    const Seen second = fit(1);
    ASSERT_TRUE(second.chosen.has_value());
    EXPECT_EQ(second.shown, 700);
    EXPECT_TRUE(second.label.endsWith("，可用 1 MB（1 个文件无法估计）")) << second.label.toStdString();
    EXPECT_TRUE(second.label.startsWith("256kbit 44100Hz：预计共 0.")) << second.label.toStdString();
    EXPECT_EQ(w.ComboBox1->currentIndex(), 12);
    EXPECT_NE(cell(0, 3), before) << "the rows are estimated at the new preset";
    EXPECT_EQ(cell(2, 3), "错误 ");
    EXPECT_EQ(settings().ReadInteger("常规   ", "比特率", -1), 12);
    EXPECT_EQ(settings().ReadInteger("设置", "FitMB", -1), 1);

    // Reopening offers 1, the size stored by the previous OK.
    EXPECT_EQ(fit(0, false).shown, 1) << "the last size is offered again";
}

// A stored FitMB of 0 is not offered. The dialog falls back to 700, and Cancel leaves the preset
// index at 5.
TEST_F(FitSizeTest, StoredSizeOutOfRangeOffersTheDefault)
{
    settings().WriteInteger("设置", "FitMB", 0);
    TfrmMain &w = open();
    add({ song("a.mp3") });
    EXPECT_EQ(fit(0, false).shown, 700);
    EXPECT_EQ(w.ComboBox1->currentIndex(), 5);
}

// FitMB is read each time the dialog opens, not only when the window starts.
TEST_F(FitSizeTest, StoredSizeIsReadWhenTheDialogOpens)
{
    TfrmMain &w = open();
    add({ song("a.mp3") });
    // Stored by another copy of the program since this one started.
    settings().WriteInteger("设置", "FitMB", 123);
    EXPECT_EQ(fit(0, false).shown, 123);
    EXPECT_EQ(w.ComboBox1->currentIndex(), 5);
}

// The promise: a size found to hold one preset's real results, but not the next preset's, makes
// the dialog choose that preset, and its results then fit.
TEST_F(FitSizeTest, ResultsOfTheChosenPresetFitTheSize)
{
    const std::string dir = music.string();
    // Sixty seconds of two sine tones at 44.1 kHz, stereo, 16-bit, written by sox. Every source is
    // encoded from this one file with a different encoder or setting, then the file is removed.
    const std::string tone
        = "sox -q -n -r 44100 -c 2 -b 16 '" + dir + "/tone.wav' synth 60 sine 440 sine 660 gain -3";
    ASSERT_EQ(std::system(tone.c_str()), 0);
    const std::string wav = "'" + dir + "/tone.wav' ";
    QStringList sources;
    sources << made("cover.mp3", "lame --quiet -b 192 " + wav + "'" + dir + "/cover.mp3'");
    RunTagTool({ "write-v24-rich", sources.back() }); // a cover, lyrics and more, and an ID3v1 record
    sources << made("vbr.mp3", "lame --quiet -V 2 " + wav + "'" + dir + "/vbr.mp3'");
    // Resampled to 22050 Hz, so this source is MPEG-2 audio.
    sources << made("mpeg2.mp3", "lame --quiet --resample 22050 -b 64 " + wav + "'" + dir + "/mpeg2.mp3'");
    sources << made("v1only.mp3", "lame --quiet -b 128 " + wav + "'" + dir + "/v1only.mp3'");
    RunTagTool({ "write-v1", sources.back(), R"({"title":"Only","artist":"One","track":4})" });
    // twolame writes MPEG Layer II, not Layer III.
    sources << made("layer2.mp3", "twolame --quiet -b 192 " + wav + "'" + dir + "/layer2.mp3'");
    fs::remove(music / "tone.wav");
    // Both settings are written before the window opens, so the window starts with them.
    settings().WriteInteger("设置", "KeepTag", 1);
    settings().WriteInteger("设置", "Jobs", 2);

    TfrmMain &w = open();
    w.TrackBar1->setValue(9);
    add(sources);
    constexpr int P = 8; // 128 kbit/s
    w.ComboBox1->setCurrentIndex(P);
    ASSERT_TRUE(runToEnd());
    // All five sources must finish, or the byte total would not cover them all.
    ASSERT_EQ(w.run().state().FilesDone, 5);
    const std::int64_t atP = resultBytes();
    const int megabytes = static_cast<int>((atP + MiB - 1) / MiB);
    RecordProperty("bytes_at_P", std::to_string(atP));
    RecordProperty("megabytes", megabytes);

    // Checkall1Click re-checks every row before the next run, as after the first run.
    w.Checkall1Click();
    w.ComboBox1->setCurrentIndex(P + 1);
    ASSERT_TRUE(runToEnd());
    ASSERT_EQ(w.run().state().FilesDone, 5);
    // The limit must be tight: if preset P+1 also fit, the dialog could choose it and the check of
    // P would prove nothing.
    ASSERT_GT(resultBytes(), megabytes * MiB) << "the next preset's results do not fit";
    RecordProperty("bytes_at_next_preset", std::to_string(resultBytes()));

    w.Checkall1Click();
    const Seen seen = fit(megabytes);
    ASSERT_EQ(seen.chosen, std::size_t { P }) << seen.label.toStdString();
    EXPECT_EQ(w.ComboBox1->currentIndex(), P);
    ASSERT_TRUE(runToEnd());
    ASSERT_EQ(w.run().state().FilesDone, 5);
    // The promise itself: results at the chosen preset are no larger than the size given to the
    // dialog.
    EXPECT_LE(resultBytes(), megabytes * MiB);
    RecordProperty("bytes_after_fitting", std::to_string(resultBytes()));
    // The streamed message is evaluated only when the expectation fails, so front() is read only
    // when the list holds a message.
    EXPECT_TRUE(desktop.messages.empty()) << desktop.messages.front().text.toStdString();
}

} // namespace
