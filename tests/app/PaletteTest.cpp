// The main window takes every colour from the palette, so that a dark desktop theme reads as well as
// a light one.
#include "MainWindowFixture.h"

#include <QImage>
#include <QPalette>
#include <QPixmap>
#include <QRegularExpression>

#include <optional>
#include <ostream>

namespace {

QPalette DarkPalette()
{
    // Built from its button and window colours, so that the shades Qt derives from them are dark too.
    QPalette palette(QColor(0x35, 0x35, 0x35), QColor(0x2b, 0x2b, 0x2b));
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
    QString rest = styleSheet;
    rest.remove(QRegularExpression(
        QStringLiteral(R"(palette\(\s*[a-z-]+\s*\))"), QRegularExpression::CaseInsensitiveOption));
    QStringList found;
    static const QRegularExpression code(QStringLiteral(R"(#[0-9a-f]{3,8}\b|\b(rgba?|hsla?|hsva?)\s*\()"),
        QRegularExpression::CaseInsensitiveOption);
    for (auto match = code.globalMatch(rest); match.hasNext();)
        found << match.next().captured(0);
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
    PaletteTest()
    {
        if (GetParam().palette)
            QApplication::setPalette(*GetParam().palette);
    }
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
    const QColor link = c.link ? *c.link : QApplication::palette().color(QPalette::Link);
    EXPECT_EQ(w.palette().color(QPalette::Link), link);
    EXPECT_EQ(w.lblDone->palette().color(QPalette::WindowText), link)
        << w.lblDone->palette().color(QPalette::WindowText).name().toStdString();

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
    const QImage image = list->viewport()->grab().toImage();
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            count += image.pixelColor(x, y).rgb() == colour.rgb() ? 1 : 0;
    }
    return count;
}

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

INSTANTIATE_TEST_SUITE_P(Palettes, PaletteTest,
    testing::Values(PaletteCase { "Default", std::nullopt, std::nullopt },
        PaletteCase { "Dark", DarkPalette(), QColor(0x7f, 0xb2, 0xff) }),
    [](const testing::TestParamInfo<PaletteCase> &info) { return std::string(info.param.name); });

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
