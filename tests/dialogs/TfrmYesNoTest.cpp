/*
 * Checks the modal yes/no prompt built from a FakeDesktop and a system version number: its four
 * answer buttons, the fixed form, the single beep, the question text, the picture chosen by
 * version, widening for long file names and that only a button ends it. Widgets are looked up by
 * object name with findChild, so renaming "Label1", "Image1" or "Button1" to "Button4" breaks
 * these tests. The base prompt is 339×98 pixels with a 257-wide question, and a widened prompt
 * keeps that 82-pixel difference. Tests call setFileName before reading the question or running
 * the prompt.
 */
#include "TfrmYesNo.h"

#include "DialogDriver.h"
#include "FakeDesktop.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Version number for every prompt whose picture does not matter; the picture table below maps 61
// to ":/ask8".
constexpr int Linux61 = 61;

// Gives nullptr when the prompt has no QLabel child of that object name.
QLabel *Question(TfrmYesNo &prompt)
{
    return prompt.findChild<QLabel *>(QStringLiteral("Label1"));
}

// Looks a button up by object name, not by caption; nullptr when there is none.
QPushButton *Button(TfrmYesNo &prompt, const char *name)
{
    return prompt.findChild<QPushButton *>(QLatin1String(name));
}

// ---- the four buttons ---------------------------------------------------------------------------

struct ButtonCase
{
    const char *name;
    const char *objectName;
    const char *caption;
    int left; // before the question is set
    // Value the modal run must return after this button is clicked.
    int answer;
};

// Lets gtest print a case by its name instead of its raw bytes.
void PrintTo(const ButtonCase &c, std::ostream *os)
{
    *os << c.name;
}

class YesNoButton : public testing::TestWithParam<ButtonCase>
{
};

TEST_P(YesNoButton, HasItsCaptionAndPlaceAndEndsThePromptWithItsAnswer)
{
    const ButtonCase &c = GetParam();
    FakeDesktop desktop;
    TfrmYesNo prompt(desktop, Linux61);
    QPushButton *button = Button(prompt, c.objectName);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QString::fromUtf8(c.caption));
    // The buttons step by 80 pixels (75 wide plus a 5-pixel gap), giving 11, 91, 171 and 251
    // before setFileName recentres them.
    EXPECT_EQ(button->geometry(), QRect(c.left, 64, 75, 23));

    prompt.setFileName(QStringLiteral("song.lite.mp3"));
    // The click must end the modal run with the case's answer.
    EXPECT_EQ(RunModal(prompt, [button] { QTest::mouseClick(button, Qt::LeftButton); }), c.answer);
}

// Table order is not screen order; the left edges give that: Button3, Button1, Button2, Button4.
const ButtonCase buttonCases[] = {
    { "Yes", "Button3", "是", 11, 6 },
    { "YesToAll", "Button1", "全都", 91, 10 },
    { "No", "Button2", "否", 171, 7 },
    { "NoToAll", "Button4", "全否", 251, 9 },
};

// Each case's name becomes the test suffix, e.g. .../YesToAll.
INSTANTIATE_TEST_SUITE_P(Buttons, YesNoButton, testing::ValuesIn(buttonCases),
    [](const auto &info) { return std::string(info.param.name); });

// ---- the form -----------------------------------------------------------------------------------

TEST(TfrmYesNo, IsTheBrimtollerPromptWithoutTitleBarButtons)
{
    FakeDesktop desktop;
    TfrmYesNo prompt(desktop, Linux61);
    EXPECT_EQ(prompt.windowTitle(), QStringLiteral("Brimtoller"));
    EXPECT_EQ(prompt.size(), QSize(339, 98));
    EXPECT_TRUE(prompt.isModal());
    // Each of the four title-bar button hints must be cleared.
    const Qt::WindowFlags flags = prompt.windowFlags();
    EXPECT_FALSE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowContextHelpButtonHint);
    ASSERT_NE(Question(prompt), nullptr);
    // The question starts right of the 32-pixel picture at (11, 11): 11 + 32 = 43 leaves 23 pixels
    // before x 66.
    EXPECT_EQ(Question(prompt)->pos(), QPoint(66, 11));
}

TEST(TfrmYesNo, BeepsOnceWhenCreated)
{
    FakeDesktop desktop;
    TfrmYesNo prompt(desktop, Linux61);
    // Construction alone beeps once; setting the name must not beep again.
    EXPECT_EQ(desktop.beeps, 1);
    prompt.setFileName(QStringLiteral("song.lite.mp3"));
    EXPECT_EQ(desktop.beeps, 1);
}

TEST(TfrmYesNo, AsksAboutTheFileByName)
{
    FakeDesktop desktop;
    TfrmYesNo prompt(desktop, Linux61);
    // The name holds a blank and CJK characters and must appear unchanged.
    prompt.setFileName(QStringLiteral("歌 曲.lite.mp3"));
    EXPECT_EQ(Question(prompt)->text(),
        QStringLiteral("你选定了已调整大小的文件：“歌 曲.lite.mp3\"\n\n添加该文件吗？"));
    // QuestionText builds the same text without a prompt, so other tests can compute what the
    // label should hold.
    EXPECT_EQ(TfrmYesNo::QuestionText(QStringLiteral("x.lite.mp3")),
        QStringLiteral("你选定了已调整大小的文件：“x.lite.mp3\"\n\n添加该文件吗？"));
}

// ---- the picture --------------------------------------------------------------------------------

struct PictureCase
{
    const char *name;
    int osVersionNumber;
    const char *resource;
};

void PrintTo(const PictureCase &c, std::ostream *os)
{
    *os << c.name;
}

class YesNoPicture : public testing::TestWithParam<PictureCase>
{
};

TEST_P(YesNoPicture, ComesFromTheSetOfTheSystemVersion)
{
    const PictureCase &c = GetParam();
    // The two pictures must differ for the choice to be seen.
    ASSERT_NE(Pixels(QImage(QStringLiteral(":/ask8"))), Pixels(QImage(QStringLiteral(":/ask32"))));

    FakeDesktop desktop;
    TfrmYesNo prompt(desktop, c.osVersionNumber);
    auto *image = prompt.findChild<QLabel *>(QStringLiteral("Image1"));
    ASSERT_NE(image, nullptr);
    // The picture sits in the same place for every version.
    EXPECT_EQ(image->geometry(), QRect(11, 11, 32, 32));
    const QImage expected = Pixels(QImage(QString::fromLatin1(c.resource)));
    // A resource that fails to load gives a null 0×0 image, caught here before the pixel
    // comparison.
    ASSERT_EQ(expected.size(), QSize(32, 32));
    EXPECT_EQ(Pixels(image->pixmap()), expected);
}

// Only 51 and 52 get ":/ask32"; the unknown 0 and every other listed number fall back to ":/ask8".
const PictureCase pictureCases[] = {
    { "Version50", 50, ":/ask8" },
    { "Version51", 51, ":/ask32" },
    { "Version52", 52, ":/ask32" },
    { "Version53", 53, ":/ask8" },
    { "Linux61", 61, ":/ask8" },
    { "Unknown0", 0, ":/ask8" },
};

INSTANTIATE_TEST_SUITE_P(Versions, YesNoPicture, testing::ValuesIn(pictureCases),
    [](const auto &info) { return std::string(info.param.name); });

// ---- widening and the button row ----------------------------------------------------------------

struct NameCase
{
    const char *name;
    QString fileName;
    bool widens;
};

void PrintTo(const NameCase &c, std::ostream *os)
{
    *os << c.name;
}

class YesNoWidth : public testing::TestWithParam<NameCase>
{
};

TEST_P(YesNoWidth, FitsTheQuestionAndKeepsTheButtonsCentred)
{
    const NameCase &c = GetParam();
    FakeDesktop desktop;
    TfrmYesNo prompt(desktop, Linux61);
    prompt.setFileName(c.fileName);
    QLabel *label = Question(prompt);

    // A name widens the prompt when the question needs more than the base 257 pixels; the prompt
    // then grows by the same amount, e.g. a 300-wide question gives 300 + 82 = 382.
    if (c.widens) {
        ASSERT_GT(label->width(), 257);
        EXPECT_EQ(prompt.width(), label->width() + 339 - 257);
    } else {
        ASSERT_LE(label->width(), 257);
        EXPECT_EQ(prompt.width(), 339);
    }
    // Widening never changes the height.
    EXPECT_EQ(prompt.height(), 98);
    // Showing the prompt does not change the question's size: it was measured in the prompt's own font.
    const QSize measured = label->size();
    prompt.show();
    EXPECT_EQ(label->sizeHint(), measured);
    EXPECT_EQ(label->font().pixelSize(), 12);
    // The whole question is inside the prompt, with the same room on its right as before.
    EXPECT_LE(label->x() + label->width(), prompt.width() - 16);
    // The question must end above the button row, whose top is at 64.
    EXPECT_LE(label->y() + label->height(), 64);

    // 是 全都 否 全否 from left to right, 5 pixels apart, the group in the middle of the prompt.
    const std::vector<QPushButton *> row = { Button(prompt, "Button3"), Button(prompt, "Button1"),
        Button(prompt, "Button2"), Button(prompt, "Button4") };
    for (QPushButton *button : row) {
        EXPECT_EQ(button->y(), 64) << button->objectName().toStdString();
        EXPECT_EQ(button->size(), QSize(75, 23)) << button->objectName().toStdString();
    }
    // Each button starts 5 pixels after the previous one ends.
    for (std::size_t i = 1; i < row.size(); ++i)
        EXPECT_EQ(row[i]->x(), row[i - 1]->x() + row[i - 1]->width() + 5)
            << row[i]->objectName().toStdString();
    // The row is 4 × 75 + 3 × 5 = 315 wide, so a 339-wide prompt leaves 24, 12 on each side; an
    // odd leftover cannot split evenly, hence the 1-pixel tolerance.
    const int leftRoom = row.front()->x();
    const int rightRoom = prompt.width() - (row.back()->x() + row.back()->width());
    EXPECT_GT(leftRoom, 0);
    EXPECT_LE(std::abs(leftRoom - rightRoom), 1) << "left " << leftRoom << ", right " << rightRoom;
}

// The 200-character name must still widen the prompt and fit whole, as the right-edge check above
// demands.
const NameCase nameCases[] = {
    { "ShortName", QStringLiteral("x.lite.mp3"), false },
    { "LongLatinName", QStringLiteral("a-rather-long-name-of-a-recording.lite.mp3"), true },
    { "OddWidthName", QStringLiteral("a-rather-long-name-of-a-recording-take-7.lite.mp3"), true },
    { "LongChineseName", QStringLiteral("二零零四年夏天在北京录制的现场音乐会完整版.lite.mp3"), true },
    { "VeryLongName", QString(200, QLatin1Char('w')) + QStringLiteral(".lite.mp3"), true },
};

INSTANTIATE_TEST_SUITE_P(Names, YesNoWidth, testing::ValuesIn(nameCases),
    [](const auto &info) { return std::string(info.param.name); });

class YesNoMarkup : public testing::TestWithParam<const char *>
{
};

// File names may hold any character but the slash; the question shows them as typed, never as markup.
TEST_P(YesNoMarkup, NameIsShownAsTyped)
{
    const QString name = QString::fromUtf8(GetParam());
    FakeDesktop desktop;
    TfrmYesNo prompt(desktop, Linux61);
    prompt.setFileName(name);
    QLabel *label = Question(prompt);
    // Measured in the label's own font, the one the prompt lays the question out with.
    const QFontMetrics metrics(label->font());
    const QString firstLine = TfrmYesNo::QuestionText(name).section(QLatin1Char('\n'), 0, 0);

    // The label is wide enough for the whole first line as plain characters.
    EXPECT_GE(label->width(), metrics.horizontalAdvance(firstLine));
    // Three lines: the name, a blank line and the question.
    EXPECT_GE(label->height(), 3 * metrics.height());
    // The label must show exactly QuestionText's string.
    EXPECT_EQ(ShownText(label), TfrmYesNo::QuestionText(name));
}

// Names such as "<b>loud</b>.lite.mp3" cannot be test names, so the cases are numbered Name0 to
// Name3.
INSTANTIATE_TEST_SUITE_P(Names, YesNoMarkup,
    testing::Values(
        "<b>loud</b>.lite.mp3", "<br>.lite.mp3", "a&lt;b&gt;.lite.mp3", "<font size=7>x</font>.lite.mp3"),
    [](const auto &info) { return "Name" + std::to_string(info.index); });

// ---- no way out but the buttons -------------------------------------------------------------------

TEST(TfrmYesNo, EscapeAndTheCloseRequestLeaveItOpen)
{
    FakeDesktop desktop;
    TfrmYesNo prompt(desktop, Linux61);
    prompt.setFileName(QStringLiteral("song.lite.mp3"));
    int finished = 0;
    // Counts QDialog::finished so that any extra ending would show.
    QObject::connect(&prompt, &QDialog::finished, [&finished] { ++finished; });
    bool openAfterEscape = false;
    bool openAfterCloseRequest = false;
    bool openAfterClose = false;

    // Escape, the close-box request and close() are tried in turn, each followed by a visibility
    // check; only the final click on Button4 may end the run.
    const int answer = RunModal(prompt, [&] {
        TypeKey(&prompt, Qt::Key_Escape);
        openAfterEscape = prompt.isVisible();
        PressCloseBox(&prompt);
        openAfterCloseRequest = prompt.isVisible();
        prompt.close();
        openAfterClose = prompt.isVisible();
        QTest::mouseClick(Button(prompt, "Button4"), Qt::LeftButton);
    });

    EXPECT_TRUE(openAfterEscape);
    EXPECT_TRUE(openAfterCloseRequest);
    EXPECT_TRUE(openAfterClose);
    EXPECT_EQ(answer, TfrmYesNo::NoToAll);
    // One finished signal, from the click alone.
    EXPECT_EQ(finished, 1);
}

} // namespace
