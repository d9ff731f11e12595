/*
 * Checks the dialog that picks the highest bitrate preset whose estimated total fits a size in
 * megabytes. The fixture builds the dialog from fixed PresetTotals, a count of files without an
 * estimate and the starting megabytes. The tests read the result label, the OK button state and
 * chosenPreset(). Expected text is built apart from the dialog from BitratePresets and Mb(), and
 * each fit is checked against a two per cent margin.
 */
#include "TfrmFitSize.h"

#include "DialogDriver.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// Twenty minutes of 44.1 kHz stereo with a small tag: between 4.6 MB (32 kbit/s) and 37 MB.
PresetTotals Totals()
{
    EstimateBasis basis;
    // 20 × 60 × 44100 = 52,920,000 samples.
    basis.encoderSamples = 20 * 60 * 44100;
    basis.sampleRate = 44100;
    PresetTotals totals;
    totals.add(basis, 4000, false);
    return totals;
}

// A byte count as MB with one decimal, worked out apart from the dialog.
QString Mb(std::int64_t bytes)
{
    char text[32];
    // Divides by 1,048,576 bytes per MB; e.g. 5,242,880 bytes gives "5.0".
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(bytes) / 1048576.0);
    return QString::fromLatin1(text);
}

class FitSizeDialogTest : public testing::Test
{
protected:
    TfrmFitSize &dialog(int megabytes, int unestimated = 0)
    {
        // emplace destroys the previous dialog first, so each call starts fresh.
        m_dialog.emplace(totals, unestimated, megabytes);
        return *m_dialog;
    }
    template<class T> T *control(const char *name)
    {
        T *found = m_dialog->findChild<T *>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QString label() { return control<QLabel>("lblFitResult")->text(); }

    PresetTotals totals = Totals();

private:
    std::optional<TfrmFitSize> m_dialog;
};

TEST_F(FitSizeDialogTest, IsTheFitDialog)
{
    TfrmFitSize &d = dialog(700);
    EXPECT_EQ(d.objectName(), "frmFitSize");
    EXPECT_EQ(d.windowTitle(), "按容量选择比特率");
    auto *spin = control<QSpinBox>("spnMegabytes");
    EXPECT_EQ(spin->minimum(), 1);
    EXPECT_EQ(spin->maximum(), 1000000);
    EXPECT_EQ(spin->value(), 700);
    EXPECT_EQ(control<QPushButton>("btnFitOk")->text(), "确定(&O)");
    EXPECT_EQ(control<QPushButton>("btnFitCancel")->text(), "取消(&C)");
    d.show();
    for (QWidget *child : d.findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        EXPECT_TRUE(d.rect().contains(child->geometry())) << child->objectName().toStdString();
}

struct LabelCase
{
    const char *name;
    int megabytes;
    int unestimated;
    int preset; // -1: none fits
};

void PrintTo(const LabelCase &c, std::ostream *os)
{
    *os << c.name;
}

class FitSizeLabel : public FitSizeDialogTest, public testing::WithParamInterface<LabelCase>
{
};

TEST_P(FitSizeLabel, ShowsTheChoiceAndItsTotal)
{
    const LabelCase &c = GetParam();
    TfrmFitSize &d = dialog(c.megabytes, c.unestimated);
    // The note about files without an estimate is added to either label form only when their count
    // is positive.
    const QString note
        = c.unestimated > 0 ? QStringLiteral("（%1 个文件无法估计）").arg(c.unestimated) : QString();
    if (c.preset < 0) {
        // When nothing fits, the label names the smallest total, totals.at(0), and OK is disabled
        // with no preset chosen.
        EXPECT_EQ(label(), "即使 32kbit 11025Hz 也需要 " + Mb(totals.at(0)) + " MB" + note);
        EXPECT_FALSE(control<QPushButton>("btnFitOk")->isEnabled());
        EXPECT_EQ(d.chosenPreset(), std::nullopt);
        return;
    }
    const auto preset = static_cast<std::size_t>(c.preset);
    // fromUtf8 on data() reads up to the first zero byte, so left() trims the text to the preset's
    // own size.
    EXPECT_EQ(label(),
        QString::fromUtf8(BitratePresets[preset].text.data())
                .left(static_cast<qsizetype>(BitratePresets[preset].text.size()))
            + "：预计共 " + Mb(totals.at(preset)) + " MB，可用 " + QString::number(c.megabytes) + " MB"
            + note);
    EXPECT_TRUE(control<QPushButton>("btnFitOk")->isEnabled());
    EXPECT_EQ(d.chosenPreset(), preset);
    // With the margin the preset fits, and the next one does not.
    EXPECT_LE(totals.at(preset) * 1.02, c.megabytes * 1048576.0);
    // The last preset has no next one that must exceed the limit.
    if (preset + 1 < BitratePresets.size()) {
        EXPECT_GT(totals.at(preset + 1) * 1.02, c.megabytes * 1048576.0);
    }
}

// Expected preset index per size; files without an estimate change only the note, not the choice
// (20 MB picks 8 either way).
const LabelCase labelCases[] = {
    { "Plenty", 700, 0, 12 },
    { "Twenty", 20, 0, 8 },
    { "Small", 8, 0, 2 },
    { "TooSmall", 4, 0, -1 },
    { "SomeFilesWithoutEstimate", 20, 3, 8 },
    { "NothingFitsAndOneWithoutEstimate", 1, 1, -1 },
};

INSTANTIATE_TEST_SUITE_P(Sizes, FitSizeLabel, testing::ValuesIn(labelCases),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(FitSizeDialogTest, EveryChangeOfTheNumberShowsAtOnce)
{
    TfrmFitSize &d = dialog(700);
    QString afterTyping;
    bool okAfterTyping = true;
    const int result = RunModal(d, [&] {
        auto *spin = control<QSpinBox>("spnMegabytes");
        spin->setFocus();
        // Selecting the whole text makes the typed digit replace 700 rather than extend it.
        spin->findChild<QLineEdit *>()->selectAll();
        QTest::keyClicks(spin, "3");
        // After "3" the value is 3 MB, below the 4 MB case that already fits nothing, so the label
        // takes the nothing-fits form.
        afterTyping = label();
        okAfterTyping = control<QPushButton>("btnFitOk")->isEnabled();
        // Typing "0" makes 30 MB, for which preset 10 fits and OK is enabled again.
        QTest::keyClicks(spin, "0");
        QTest::mouseClick(control<QPushButton>("btnFitOk"), Qt::LeftButton);
    });
    EXPECT_TRUE(afterTyping.startsWith("即使 ")) << afterTyping.toStdString();
    EXPECT_FALSE(okAfterTyping);
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(d.megabytes(), 30);
    EXPECT_EQ(d.chosenPreset(), std::size_t { 10 });
}

TEST_F(FitSizeDialogTest, EscapeAndCancelLeaveWithoutAChoice)
{
    // Both Escape and the Cancel button must give Rejected; the dialog is rebuilt for each.
    for (const bool escape : { true, false }) {
        TfrmFitSize &d = dialog(700);
        const int result = RunModal(d, [&] {
            if (escape)
                TypeKey(&d, Qt::Key_Escape);
            else
                QTest::mouseClick(control<QPushButton>("btnFitCancel"), Qt::LeftButton);
        });
        EXPECT_EQ(result, QDialog::Rejected) << escape;
    }
}

} // namespace
