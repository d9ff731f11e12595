// The main window fits small screens, and opens where and as it was closed.
#include "MainWindowFixture.h"

#include "Settings.h"
#include "WindowPlace.h"

#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include <ostream>

namespace {

// ---- where the window opens -----------------------------------------------------------------------

struct PlaceCase
{
    // Case name, printed by PrintTo and used for the instantiated test's name.
    const char *name;
    // The place and size as they were stored.
    Settings stored;
    // False stands for a platform that places windows itself; then no position is expected back.
    bool positionsAllowed;
    WindowPlace expected;
};

void PrintTo(const PlaceCase &c, std::ostream *out)
{
    *out << c.name;
}

// Builds stored settings; without a top-left the position fields keep the values a default
// Settings has.
Settings Stored(std::optional<QPoint> topLeft, QSize size)
{
    Settings settings;
    if (topLeft) {
        settings.WindowLeft = topLeft->x();
        settings.WindowTop = topLeft->y();
    }
    settings.WindowWidth = size.width();
    settings.WindowHeight = size.height();
    return settings;
}

// A laptop's screen with a task bar below, and a larger one to its left.
const QList<QRect> Screens { QRect(0, 0, 1600, 960), QRect(-1920, 0, 1920, 1160) };
// The size expected when nothing is stored, and bounded like any stored size.
const QSize DefaultSize(900, 571);

class RestoredPlaceTest : public testing::TestWithParam<PlaceCase>
{
};

TEST_P(RestoredPlaceTest, KeepsTheWindowOnAScreen)
{
    const PlaceCase &c = GetParam();
    EXPECT_EQ(RestoredWindowPlace(c.stored, DefaultSize, Screens, c.positionsAllowed), c.expected);
}

// The expected size is bounded by the screen that holds the window, or by the primary one when
// there is no position. For example, 2400 × 1500 with no position becomes 1600 × 960, and at
// (-1900, 0) it becomes 1920 × 1160. A position is kept only if the middle of the title bar lies
// on a screen. At x 1200 and width 600 that middle is at 1500, which is inside the first screen's
// 1600. At x 1400 it is at 1700, off both screens.
const PlaceCase placeCases[] = {
    { "NothingStored", {}, true, { DefaultSize, std::nullopt } },
    { "OnThePrimaryScreen", Stored(QPoint(100, 50), QSize(1000, 700)), true,
        { QSize(1000, 700), QPoint(100, 50) } },
    { "OnTheOtherScreen", Stored(QPoint(-1800, 30), QSize(1700, 1100)), true,
        { QSize(1700, 1100), QPoint(-1800, 30) } },
    { "SizeOnlyBoundedByThePrimaryScreen", Stored(std::nullopt, QSize(2400, 1500)), true,
        { QSize(1600, 960), std::nullopt } },
    { "SizeBoundedByItsOwnScreen", Stored(QPoint(-1900, 0), QSize(2400, 1500)), true,
        { QSize(1920, 1160), QPoint(-1900, 0) } },
    { "OffEveryScreen", Stored(QPoint(5000, 4000), QSize(1000, 700)), true,
        { QSize(1000, 700), std::nullopt } },
    { "AboveTheScreens", Stored(QPoint(100, -300), QSize(1000, 700)), true,
        { QSize(1000, 700), std::nullopt } },
    // Half off the left of the primary screen: the title bar's middle is still on it.
    { "PartlyOffTheScreen", Stored(QPoint(1200, 100), QSize(600, 500)), true,
        { QSize(600, 500), QPoint(1200, 100) } },
    { "TitleBarOffTheScreen", Stored(QPoint(1400, 100), QSize(600, 500)), true,
        { QSize(600, 500), std::nullopt } },
    { "PlatformPlacesWindowsItself", Stored(QPoint(100, 50), QSize(1000, 700)), false,
        { QSize(1000, 700), std::nullopt } },
};

// The last argument names each instantiation after its case, so a failure shows which layout
// broke.
INSTANTIATE_TEST_SUITE_P(Places, RestoredPlaceTest, testing::ValuesIn(placeCases),
    [](const auto &info) { return std::string(info.param.name); });

// With no screens to bound it, the stored 3000 × 2000 stays whole, while the position is still
// dropped.
TEST(RestoredPlace, NoScreensLeavesTheStoredSize)
{
    EXPECT_EQ(RestoredWindowPlace(Stored(QPoint(10, 10), QSize(3000, 2000)), DefaultSize, {}, true),
        (WindowPlace { QSize(3000, 2000), std::nullopt }));
}

// ---- the window -----------------------------------------------------------------------------------

class WindowGeometryTest : public MainWindowTest
{
protected:
    // Widths of the list's first five columns, in column order, for comparing whole layouts at
    // once.
    std::array<int, 5> columns() const
    {
        std::array<int, 5> widths {};
        for (int column = 0; column < 5; ++column)
            widths[static_cast<std::size_t>(column)] = window->ListView1->columnWidth(column);
        return widths;
    }

    /// Resizes the shown window and waits until its list has followed.
    void resizeTo(QSize size)
    {
        // The list is expected to change its width by as much as the window does. For example, a
        // window of 900 with a list of 600, resized to 780, should give a list of 480.
        const int listWidth = window->ListView1->width() + size.width() - window->width();
        window->resize(size);
        // The list follows the window only through the event loop, so the check waits rather than
        // reading the width at once.
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->ListView1->width() == listWidth; }, 5000))
            << window->ListView1->width() << " for " << listWidth;
    }

    // Closes the window before destroying it, as a user would. open() then builds a fresh window,
    // which takes its place and columns from the settings file.
    void reopen()
    {
        window->close();
        window.reset();
        open();
    }

    QRect available() const { return window->screen()->availableGeometry(); }
};

// Small enough for a 1600 × 1000 screen at 200 %; the side panel scrolls rather than squeezing its controls.
TEST_F(WindowGeometryTest, FitsASmallScreen)
{
    // The limits 780 × 420 are the small-screen bounds the test is written for.
    TfrmMain &w = open();
    EXPECT_LE(w.minimumSize().width(), 780);
    EXPECT_LE(w.minimumSize().height(), 420);
    // Resizing to the minimum is the worst case for the side panel, which should then need
    // vertical scrolling.
    resizeTo(w.minimumSize());
    auto *side = w.findChild<QScrollArea *>(QStringLiteral("SideScroll"));
    ASSERT_NE(side, nullptr);
    // The scroll bars follow the panel's size through the event loop.
    EXPECT_TRUE(QTest::qWaitFor([&] { return side->verticalScrollBar()->isVisible(); }, 5000))
        << "the side panel scrolls";
    // No horizontal scroll bar means the controls fit the panel's width rather than spilling past
    // it.
    EXPECT_FALSE(side->horizontalScrollBar()->isVisible());
    // Every side control lies inside the panel's width, and the panel right of the list.
    for (QWidget *control : { static_cast<QWidget *>(w.Button2), static_cast<QWidget *>(w.TrackBar1),
             static_cast<QWidget *>(w.ComboBox1), static_cast<QWidget *>(w.Button1) })
        EXPECT_LE(control->geometry().right(), side->viewport()->width())
            << control->objectName().toStdString();
    // List and panel are mapped into the window's coordinates so that their edges can be compared.
    const QRect list(w.ListView1->mapTo(&w, QPoint()), w.ListView1->size());
    const QRect panel(side->mapTo(&w, QPoint()), side->size());
    EXPECT_LT(list.right(), panel.left());
    EXPECT_GT(w.ListView1->height(), 100);
    // ensureWidgetVisible scrolls the panel so that Button1 shows.
    side->ensureWidgetVisible(w.Button1);
    // Button1's geometry is in the scrolled widget's coordinates. Adding that widget's position,
    // which is negative once scrolled, gives the button's place in the viewport.
    EXPECT_TRUE(side->viewport()->rect().contains(w.Button1->geometry().translated(side->widget()->pos())))
        << "Button1 can be scrolled to";
}

// The path columns share the width the window gains and give it back; no path column gets narrower
// than the list's minimum for it, nor the other columns any narrower at all.
TEST_F(WindowGeometryTest, PathColumnsShareTheWidth)
{
    TfrmMain &w = open();
    // 780 is the starting width, so the later resizes of 20 and 1 pixels have known deltas.
    resizeTo(QSize(780, 500));
    const auto before = columns();
    resizeTo(QSize(800, 500));
    // The 20 pixels gained are split evenly, 10 to column 0 and 10 to column 1; the other columns
    // keep their widths.
    EXPECT_EQ(columns(), (std::array { before[0] + 10, before[1] + 10, before[2], before[3], before[4] }));
    resizeTo(QSize(781, 500));
    // A single extra pixel cannot be split, so it all goes to column 1.
    EXPECT_EQ(columns(), (std::array { before[0], before[1] + 1, before[2], before[3], before[4] }))
        << "an odd pixel goes to the target column";
    resizeTo(QSize(780, 500));
    EXPECT_EQ(columns(), before);

    resizeTo(QSize(800, 500));
    // Column 0 is set 5 above the minimum and column 1 10 below it, before the window shrinks by
    // 20.
    w.ListView1->setColumnWidth(0, FileListView::MinPathColumnWidth + 5);
    w.ListView1->setColumnWidth(1, FileListView::MinPathColumnWidth - 10);
    resizeTo(QSize(780, 500));
    // Column 0 can give up only its 5 spare pixels before it reaches the minimum.
    EXPECT_EQ(columns()[0], FileListView::MinPathColumnWidth);
    EXPECT_EQ(columns()[1], FileListView::MinPathColumnWidth - 10) << "a column kept narrower by hand";
    EXPECT_EQ(columns()[2], before[2]);
}

TEST_F(WindowGeometryTest, PlaceRoundTripsThroughTheSettingsFile)
{
    TfrmMain &w = open();
    const QRect screen = available();
    // Offsets of 7 and 30 from the available area's corner keep the window and its title bar on
    // the screen, at a place unlikely to be a default one.
    const QRect placed(screen.left() + 7, screen.top() + 30, 790, 450);
    w.setGeometry(placed);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.geometry() == placed; }, 5000));
    // 91 is a width the designed layout would not give, so finding it again shows it was read back
    // from the file.
    w.ListView1->setColumnWidth(2, 91);
    const auto widths = columns();
    reopen();

    const IniFile file = settings();
    // The settings store the place the window was given, and -1 as the default reveals a missing
    // key.
    EXPECT_EQ(file.ReadInteger("窗口", "Left", -1), placed.left());
    EXPECT_EQ(file.ReadInteger("窗口", "Top", -1), placed.top());
    EXPECT_EQ(file.ReadInteger("窗口", "Width", -1), 790);
    EXPECT_EQ(file.ReadInteger("窗口", "Height", -1), 450);
    EXPECT_EQ(file.ReadInteger("窗口", "Maximized", -1), 0);
    EXPECT_EQ(file.ReadInteger("窗口", "Column2", -1), 91);
    // The reopened window takes the same place from the file.
    EXPECT_EQ(window->geometry(), placed);
    EXPECT_FALSE(window->isMaximized());
    EXPECT_EQ(columns(), widths);
}

// A maximized window keeps its normal place and column widths for when it is restored, and opens
// maximized again.
TEST_F(WindowGeometryTest, MaximizedWindowKeepsItsNormalPlace)
{
    TfrmMain &w = open();
    resizeTo(QSize(790, 450));
    const auto normalColumns = columns();
    w.showMaximized();
    // Maximizing completes through the window system, so the test waits until the width grows
    // beyond the normal 790.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.width() > 790; }, 5000));
    reopen();

    EXPECT_EQ(settings().ReadInteger("窗口", "Maximized", -1), 1);
    // The stored width is the normal one, 790, not the maximized width.
    EXPECT_EQ(settings().ReadInteger("窗口", "Width", -1), 790);
    EXPECT_EQ(settings().ReadInteger("窗口", "Column0", -1), normalColumns[0]);
    EXPECT_TRUE(window->isMaximized());
    window->showNormal();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->width() == 790; }, 5000));
    // Restoring brings back the columns as they were at the normal size, not the widths from while
    // maximized.
    EXPECT_EQ(columns(), normalColumns);
}

TEST_F(WindowGeometryTest, PlaceOffTheScreensOrTooLargeIsNotUsed)
{
    WriteBytes(environment.settingsFile,
        TextBytes("[窗口]\nLeft=30000\nTop=30000\nWidth=20000\nHeight=15000\nMaximized=2\n"));
    TfrmMain &w = open();
    EXPECT_FALSE(w.isMaximized());
    EXPECT_LE(w.width(), available().width());
    EXPECT_LE(w.height(), available().height());
    // The stored corner at 30000 is not used; the window opens with its top-left inside the
    // available area.
    EXPECT_TRUE(available().contains(w.geometry().topLeft())) << "not at the stored corner";
}

TEST_F(WindowGeometryTest, BadValuesGiveTheDefaults)
{
    WriteBytes(environment.settingsFile,
        TextBytes("[窗口]\nLeft=x\nTop=10\nWidth=-5\nHeight=0\nColumn0=3\nColumn1=wide\n"));
    TfrmMain &w = open();
    // Both the width and the height fall back to the default 900 × 571, shrunk to the screen when
    // the screen is smaller.
    EXPECT_EQ(w.size(), QSize(900, 571).boundedTo(available().size()));
    EXPECT_EQ(w.ListView1->columnWidth(0), w.ListView1->columnWidth(1)) << "both kept their designed width";
    EXPECT_GE(w.ListView1->columnWidth(0), FileListView::MinPathColumnWidth);
}

} // namespace
