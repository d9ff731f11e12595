// The main window takes every colour from the palette, so that a dark desktop theme reads as well as
// a light one.
#include "MainWindowFixture.h"

#include <QImage>
#include <QMimeData>
#include <QPalette>
#include <QPixmap>
#include <QRegularExpression>

#include <QUrl>

#include <cmath>
#include <map>
#include <optional>
#include <ostream>

namespace {

// Used as the Dark case. Its Link colour is repeated as that case's expected link, so the tests
// can check that the window uses the palette's Link unchanged.
QPalette DarkPalette()
{
    // Built from its button and window colours, so that the shades Qt derives from them are dark too.
    QPalette palette(QColor(0x35, 0x35, 0x35), QColor(0x2b, 0x2b, 0x2b));
    // Roles set after the constructor override the shades the constructor derived for them.
    palette.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
    palette.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    palette.setColor(QPalette::AlternateBase, QColor(0x26, 0x26, 0x26));
    palette.setColor(QPalette::Text, QColor(0xe6, 0xe6, 0xe6));
    palette.setColor(QPalette::WindowText, QColor(0xe6, 0xe6, 0xe6));
    palette.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
    palette.setColor(QPalette::ButtonText, QColor(0xe6, 0xe6, 0xe6));
    palette.setColor(QPalette::Highlight, QColor(0x3d, 0x6f, 0xb4));
    palette.setColor(QPalette::HighlightedText, QColor(0xff, 0xff, 0xff));
    palette.setColor(QPalette::Link, QColor(0x7f, 0xb2, 0xff));
    return palette;
}

/// The colours a style sheet names outright, rather than through palette(...).
QStringList LiteralColours(const QString &styleSheet)
{
    // Strips palette(role) references first, so that neither "palette" nor a role name inside the
    // parentheses reaches the searches below.
    QString rest = styleSheet;
    rest.remove(QRegularExpression(
        QStringLiteral(R"(palette\(\s*[a-z-]+\s*\))"), QRegularExpression::CaseInsensitiveOption));
    QStringList found;
    // Matches hex codes of 3 to 8 digits and the opening of colour functions. A function is
    // recorded only as its name and parenthesis, such as "rgb(".
    static const QRegularExpression code(QStringLiteral(R"(#[0-9a-f]{3,8}\b|\b(rgba?|hsla?|hsva?)\s*\()"),
        QRegularExpression::CaseInsensitiveOption);
    for (auto match = code.globalMatch(rest); match.hasNext();)
        found << match.next().captured(0);
    // Every run of letters is checked against Qt's named colours, so "navy" is found while words
    // such as "solid" or "border" are not.
    static const QRegularExpression word(
        QStringLiteral(R"([a-z]+)"), QRegularExpression::CaseInsensitiveOption);
    const QStringList names = QColor::colorNames();
    for (auto match = word.globalMatch(rest); match.hasNext();) {
        const QString w = match.next().captured(0).toLower();
        if (names.contains(w))
            found << w;
    }
    return found;
}

struct PaletteCase
{
    const char *name;
    std::optional<QPalette> palette; // none: the application's own
    std::optional<QColor> link; // the link colour it has; none: whatever the application's is
};

void PrintTo(const PaletteCase &c, std::ostream *out)
{
    *out << c.name;
}

class PaletteTest : public MainWindowTest, public testing::WithParamInterface<PaletteCase>
{
protected:
    // The case's palette is applied before any test calls open(), so the window is built under it.
    // m_saved is initialised before this body runs, so it holds the palette in force before the
    // change.
    PaletteTest()
    {
        if (GetParam().palette)
            QApplication::setPalette(*GetParam().palette);
    }
    // Destroys the window before restoring the palette, so the next test starts from the saved
    // palette with no window left.
    ~PaletteTest() override
    {
        window.reset();
        QApplication::setPalette(m_saved);
    }

private:
    QPalette m_saved = QApplication::palette();
};

TEST_P(PaletteTest, WindowTakesItsColoursFromThePalette)
{
    const PaletteCase &c = GetParam();
    TfrmMain &w = open();
    add({ song("a.mp3"), song("b.mp3") });
    // For the Default case, the expected link is whatever the application's palette holds.
    const QColor link = c.link ? *c.link : QApplication::palette().color(QPalette::Link);
    EXPECT_EQ(w.palette().color(QPalette::Link), link);
    // The done count is drawn in the Link colour as its text colour.
    EXPECT_EQ(w.lblDone->palette().color(QPalette::WindowText), link)
        << w.lblDone->palette().color(QPalette::WindowText).name().toStdString();

    // The window itself, every child widget and the application style sheet must name no colour
    // outright.
    QList<QWidget *> widgets = w.findChildren<QWidget *>();
    widgets.prepend(&w);
    for (QWidget *widget : widgets) {
        EXPECT_EQ(LiteralColours(widget->styleSheet()), QStringList())
            << widget->objectName().toStdString() << ": " << widget->styleSheet().toStdString();
    }
    EXPECT_EQ(LiteralColours(qApp->styleSheet()), QStringList());
}

TEST_P(PaletteTest, DoneCountFollowsAPaletteChange)
{
    const PaletteCase &c = GetParam();
    TfrmMain &w = open();
    // Picks a palette different from the current one: Default switches to the dark palette and
    // Dark keeps its own. Both get a new Link colour of 0xc04080, which neither case had before.
    QPalette other = c.palette ? QApplication::palette() : DarkPalette();
    other.setColor(QPalette::Link, QColor(0xc0, 0x40, 0x80));
    QApplication::setPalette(other);
    // The new palette reaches the widgets through posted events.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(w.lblDone->palette().color(QPalette::WindowText), QColor(0xc0, 0x40, 0x80));
}

// How many pixels of the list's rows have exactly this colour.
int PixelsOf(FileListView *list, const QColor &colour)
{
    // Compares rgb() values, so alpha is ignored and only exact colour matches are counted.
    const QImage image = list->viewport()->grab().toImage();
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            count += image.pixelColor(x, y).rgb() == colour.rgb() ? 1 : 0;
    }
    return count;
}

// Counts Mid-coloured pixels, swaps Mid for a green that neither palette uses, and expects at
// least 90 percent of the count in the new colour and under 10 percent left in the old one.
TEST_P(PaletteTest, GridLinesFollowThePalette)
{
    TfrmMain &w = open();
    add({ song("a.mp3"), song("b.mp3") });
    const QColor mid = w.ListView1->palette().color(QPalette::Mid);
    const int lines = PixelsOf(w.ListView1, mid);
    EXPECT_GT(lines, w.ListView1->viewport()->width()) << "at least one row's line across the list";

    QPalette other = QApplication::palette();
    const QColor newMid(0x12, 0x9a, 0x34);
    other.setColor(QPalette::Mid, newMid);
    QApplication::setPalette(other);
    QCoreApplication::sendPostedEvents();
    // The same lines in the new colour; the text's edges may happen to have the old one here and there.
    EXPECT_GT(PixelsOf(w.ListView1, newMid), lines * 9 / 10);
    EXPECT_LT(PixelsOf(w.ListView1, mid), lines / 10) << "the lines left the old colour";
}

// Whether a pixel has about this colour: the strokes of small text are rarely covered whole.
bool Near(const QColor &pixel, const QColor &colour)
{
    // Sums the absolute channel differences against a limit of 24. A pixel off by 8 in each
    // channel still counts, one off by 9 in each does not.
    return std::abs(pixel.red() - colour.red()) + std::abs(pixel.green() - colour.green())
        + std::abs(pixel.blue() - colour.blue())
        <= 24;
}

// WCAG 2 relative luminance and contrast ratio.
double Luminance(const QColor &colour)
{
    // sRGB linearisation of a channel in 0 to 1: low values scale linearly, higher ones follow the
    // 2.4 power curve.
    const auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF())
        + 0.0722 * linear(colour.blueF());
}

double Contrast(const QColor &a, const QColor &b)
{
    const double la = Luminance(a);
    const double lb = Luminance(b);
    // Divides the lighter luminance by the darker, each plus 0.05. White on black gives 1.05 /
    // 0.05 = 21, the highest ratio.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

struct Legibility
{
    QColor background; // the most common colour
    QColor text; // the colour that stands out most from it
    double contrast = 0;
};

std::ostream &operator<<(std::ostream &out, const Legibility &l)
{
    return out << l.text.name().toStdString() << " on " << l.background.name().toStdString() << ": "
               << l.contrast;
}

// Builds a colour histogram of the area, with both edges inclusive as QRect's right() and bottom()
// are. The most frequent colour becomes the background and the colour contrasting most with it
// becomes the text. An empty area gives default colours and contrast 0.
Legibility LegibilityIn(const QImage &image, const QRect &area)
{
    std::map<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[image.pixel(x, y)];
    }
    Legibility found;
    if (counts.empty())
        return found;
    // max_element keeps the first of equally frequent colours, and the map is ordered by QRgb, so
    // a tie goes to the lowest value.
    found.background = QColor(std::max_element(counts.begin(), counts.end(), [](auto &a, auto &b) {
        return a.second < b.second;
    })->first);
    for (const auto &[rgb, count] : counts) {
        const double contrast = Contrast(found.background, QColor(rgb));
        // Every ratio is at least 1, so the first colour always replaces the initial 0. An area of
        // one colour gives that colour as the text with contrast 1.
        if (contrast > found.contrast) {
            found.contrast = contrast;
            found.text = QColor(rgb);
        }
    }
    return found;
}

// Selected and unselected rows read alike, in the palette's colours, and keep their grid lines.
TEST_P(PaletteTest, RowsAreLegibleSelectedOrNot)
{
    TfrmMain &w = open();
    add({ song("selected-row.mp3"), song("plain-row.mp3") });
    // The window is activated and the list focused so the selected row paints with the active
    // palette group's Highlight.
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.ListView1->setFocus();
    w.ListView1->setRowSelected(0, true);
    const QImage image = w.ListView1->viewport()->grab().toImage();
    const QPalette &palette = w.ListView1->palette();
    for (const int row : { 0, 1 }) {
        SCOPED_TRACE(row == 0 ? "selected row" : "unselected row");
        const QRect cell
            = w.ListView1->visualRect(w.ListView1->rows()->index(row, FileListView::TargetColumn));
        ASSERT_FALSE(cell.isEmpty());
        // Inside the grid lines and the current row's outline.
        const Legibility legibility = LegibilityIn(image, cell.adjusted(3, 2, -3, -3));
        // 4.5 is the WCAG 2 minimum contrast for normal text.
        EXPECT_GE(legibility.contrast, 4.5) << legibility;
        EXPECT_EQ(
            legibility.background.rgb(), palette.color(row == 0 ? QPalette::Highlight : QPalette::Base).rgb())
            << legibility;
        // The cell's rightmost column and bottom row must be the Mid-coloured grid lines.
        EXPECT_EQ(image.pixel(cell.right(), cell.center().y()), palette.color(QPalette::Mid).rgb())
            << "the grid line at the cell's right";
        EXPECT_EQ(image.pixel(cell.center().x(), cell.bottom()), palette.color(QPalette::Mid).rgb())
            << "the grid line under the row";
    }
}

TEST_P(PaletteTest, EmptyListShowsWhereToDropFiles)
{
    TfrmMain &w = open();
    // The placeholder colour may be translucent: what shows is the colour over the list's base.
    const QColor placeholder = w.ListView1->palette().color(QPalette::PlaceholderText);
    const QColor base = w.ListView1->palette().color(QPalette::Base);
    // Source-over blending per channel: a placeholder of 0.8 at alpha 0.5 over a base of 0.2 gives
    // 0.5.
    const auto over = [&](double top, double bottom) {
        return top * placeholder.alphaF() + bottom * (1 - placeholder.alphaF());
    };
    const QColor hint = QColor::fromRgbF(static_cast<float>(over(placeholder.redF(), base.redF())),
        static_cast<float>(over(placeholder.greenF(), base.greenF())),
        static_cast<float>(over(placeholder.blueF(), base.blueF())));
    // Spans the viewport's full width and its middle third of height, where the hint is drawn.
    const QRect middle = w.ListView1->viewport()->rect().adjusted(
        0, w.ListView1->viewport()->height() / 3, 0, -w.ListView1->viewport()->height() / 3);
    const auto hintPixels = [&] {
        const QImage image = w.ListView1->viewport()->grab().toImage();
        int count = 0;
        for (int y = middle.top(); y <= middle.bottom(); ++y) {
            for (int x = middle.left(); x <= middle.right(); ++x)
                count += Near(image.pixelColor(x, y), hint) ? 1 : 0;
        }
        return count;
    };
    // More than 50 near-matching pixels count as the hint being drawn.
    EXPECT_GT(hintPixels(), 50) << "the hint's strokes in the middle of the empty list";
    add({ song("a.mp3") });
    EXPECT_EQ(hintPixels(), 0) << "no hint over rows";
    w.Button4Click(); // the default answer clears the list
    ASSERT_EQ(w.ListView1->rowCount(), 0);
    EXPECT_GT(hintPixels(), 50) << "the hint is back once the list is empty again";
}

// The viewport's border while something is dragged over the list, in the palette's highlight colour.
TEST_P(PaletteTest, DragOverTheListFramesIt)
{
    TfrmMain &w = open();
    QWidget *viewport = w.ListView1->viewport();
    const QColor highlight = w.ListView1->palette().color(QPalette::Highlight);
    // Checks the pixel at the middle of each of the four viewport edges.
    const auto framed = [&] {
        const QImage image = viewport->grab().toImage();
        const int x = image.width() - 1;
        const int y = image.height() - 1;
        return image.pixelColor(0, y / 2) == highlight && image.pixelColor(x, y / 2) == highlight
            && image.pixelColor(x / 2, 0) == highlight && image.pixelColor(x / 2, y) == highlight;
    };
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
    const QPoint at(20, 20);
    QMimeData files;
    files.setUrls({ QUrl::fromLocalFile(song("dragged.mp3")) });
    QMimeData text;
    text.setText(QStringLiteral("not a file"));

    // A text-only drag is refused and must not frame the list. Its leave event is sent as well, so
    // the next enter starts from no drag.
    QDragEnterEvent refused(at, offered, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &refused);
    EXPECT_FALSE(framed()) << "a drag the list refuses";
    QDragLeaveEvent refusedLeaves;
    QApplication::sendEvent(viewport, &refusedLeaves);

    QDragEnterEvent enter(at, offered, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    EXPECT_TRUE(framed()) << "files over the list";
    QDragLeaveEvent leave;
    QApplication::sendEvent(viewport, &leave);
    EXPECT_FALSE(framed()) << "the drag left";

    // A fresh enter after the leave must frame the list again. The drop adds the file as one row
    // and must remove the frame.
    QDragEnterEvent again(at, offered, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &again);
    QDragMoveEvent move(at, offered, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    EXPECT_TRUE(framed()) << "files moving over the list";
    QDropEvent drop(at, offered, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &drop);
    EXPECT_EQ(w.ListView1->rowCount(), 1);
    EXPECT_FALSE(framed()) << "dropped";
}

// Two cases: the application's own palette, and the dark palette with its known link colour.
INSTANTIATE_TEST_SUITE_P(Palettes, PaletteTest,
    testing::Values(PaletteCase { "Default", std::nullopt, std::nullopt },
        PaletteCase { "Dark", DarkPalette(), QColor(0x7f, 0xb2, 0xff) }),
    [](const testing::TestParamInfo<PaletteCase> &info) { return std::string(info.param.name); });

// Tests the helper itself, including that a colour function is reported only as "rgb(".
TEST(LiteralColours, FindsColoursNamedOutright)
{
    struct Case
    {
        const char *name;
        const char *styleSheet;
        QStringList found;
    };
    const Case cases[] = {
        { "Empty", "", {} },
        { "PaletteOnly", "QTreeView::item { border-right: 1px solid palette(mid); }", {} },
        { "HexCode", "QTreeView::item { border-bottom: 1px solid #d8d8d8; }", { "#d8d8d8" } },
        { "Function", "QLabel { color: rgb(0, 0, 128); }", { "rgb(" } },
        { "Name", "QLabel { color: navy; }", { "navy" } },
    };
    for (const Case &c : cases)
        EXPECT_EQ(LiteralColours(QString::fromUtf8(c.styleSheet)), c.found) << c.name;
}

} // namespace
