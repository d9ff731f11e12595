/*
 * Drives the about box through its public surface and checks what a user sees and triggers. It
 * covers layout and text, the logo chosen by the system version number, and the underlining of the
 * two link labels as the pointer moves. It also covers what clicking the links hands to the
 * desktop, and what closing and the help key do. Each test builds the box through the fixture's
 * about() and finds controls by object name. Opened URLs, launched files and message boxes are
 * recorded in FakeDesktop, whose lists the tests inspect afterwards.
 */
#include "TfrmAbout.h"

#include "DialogDriver.h"
#include "FakeDesktop.h"
#include "TempDir.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Default system version number given to the box; the logo cases expect it to select the same
// image as version 50.
constexpr int Linux61 = 61;

class AboutBoxTest : public testing::Test
{
protected:
    // std::optional::emplace destroys any box already built before constructing the new one. So
    // every call yields a fresh box and leaves references and control pointers from an earlier
    // call dangling. The box gets the temporary directory as its program folder, which is where F1
    // looks for the help file.
    TfrmAbout &about(int osVersionNumber = Linux61)
    {
        m_about.emplace(desktop, ProgramFolder(dir.path()), osVersionNumber);
        return *m_about;
    }

    // Must follow about(), since it dereferences the optional. A missing control is a non-fatal
    // failure that still returns nullptr, so the caller's next use of the pointer is unguarded.
    template<class T = QLabel> T *control(const char *name)
    {
        T *found = m_about->findChild<T *>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    /// Moves the pointer to the middle of a control.
    void moveOver(const char *name)
    {
        QWidget *target = control<QWidget>(name);
        // mapTo turns the control's centre into box coordinates, the frame both childAt and
        // MovePointer are given here.
        const QPoint centre = target->mapTo(&*m_about, target->rect().center());
        // Guards against a control covered by another: if childAt finds a different widget there,
        // the pointer would hover over that one instead. The ASSERT returns only from this helper,
        // so the test goes on.
        ASSERT_EQ(m_about->childAt(centre), target) << name;
        MovePointer(&*m_about, centre);
    }

    /// Moves the pointer to a point of the box where there is no control.
    void moveOverBackground(QPoint point = QPoint(420, 40))
    {
        // The point must hit no child at all; the tests expect only such bare spots to clear the
        // underlines.
        ASSERT_EQ(m_about->childAt(point), nullptr);
        MovePointer(&*m_about, point);
    }

    // Hovering is shown through the label's font, so the underline flag is read from its current
    // font.
    bool underlined(const char *link) { return control(link)->font().underline(); }

    TempDir dir;
    FakeDesktop desktop;

private:
    // Holds at most one box at a time; tests reach it through the fixture's helpers.
    std::optional<TfrmAbout> m_about;
};

// ---- the form -----------------------------------------------------------------------------------

TEST_F(AboutBoxTest, ShowsTheProductAndItsLinks)
{
    TfrmAbout &box = about();
    EXPECT_EQ(box.windowTitle(), QStringLiteral("关于 Brimtoller"));
    EXPECT_EQ(box.size(), QSize(467, 279));
    EXPECT_EQ(control("Label3")->text(), QStringLiteral("Brimtoller 1.0"));
    EXPECT_EQ(control("Label9")->text(), QStringLiteral("网站："));
    EXPECT_EQ(control("Label10")->text(), QStringLiteral("支持："));
    // Only x, y and width are fixed for the two captions; the height is taken from the label
    // itself, so font metrics do not decide the check.
    EXPECT_EQ(control("Label9")->geometry(), QRect(229, 88, 40, control("Label9")->height()));
    EXPECT_EQ(control("Label10")->geometry(), QRect(229, 104, 40, control("Label10")->height()));
    EXPECT_EQ(control("lblSite")->pos(), QPoint(273, 88));
    EXPECT_EQ(control("lblEmail")->pos(), QPoint(273, 104));
    EXPECT_EQ(control("lblEmail")->text(), QString::fromLatin1(TfrmAbout::SupportAddress));
    EXPECT_EQ(control<QPushButton>("Button1")->text(), QStringLiteral("确定(&O)"));
    EXPECT_EQ(control<QPushButton>("Button1")->geometry(), QRect(374, 240, 75, 25));
    // The links start plain and in the link colour; the notices are grey.
    EXPECT_FALSE(underlined("lblSite"));
    EXPECT_FALSE(underlined("lblEmail"));
    // The link colour is compared with the box's own palette rather than a fixed colour, so the
    // check follows the active style.
    EXPECT_EQ(control("lblSite")->palette().color(QPalette::WindowText), box.palette().color(QPalette::Link));
    EXPECT_EQ(control("Label1")->palette().color(QPalette::WindowText), QColor(128, 128, 128));
    EXPECT_EQ(control("Label2")->palette().color(QPalette::WindowText), QColor(128, 128, 128));
}

// One logo case: the test name, the system version number passed to the box and the resource image
// it should show.
struct LogoCase
{
    const char *name;
    int osVersionNumber;
    const char *resource;
};

// gtest prints a parameter through this overload, so failure messages name the case.
void PrintTo(const LogoCase &c, std::ostream *os)
{
    *os << c.name;
}

class AboutLogo : public AboutBoxTest, public testing::WithParamInterface<LogoCase>
{
};

TEST_P(AboutLogo, ComesFromTheSetOfTheSystemVersion)
{
    const LogoCase &c = GetParam();
    // The two resources must differ, or the comparison below could not tell which one was chosen.
    ASSERT_NE(Pixels(QImage(QStringLiteral(":/slogo24"))), Pixels(QImage(QStringLiteral(":/slogo32"))));
    about(c.osVersionNumber);
    QLabel *logo = control("Image1");
    EXPECT_EQ(logo->geometry(), QRect(64, 8, 255, 68));
    const QImage expected = Pixels(QImage(QString::fromLatin1(c.resource)));
    // The resource must already have the label's 255×68 size, so the pixel comparison is made at
    // the size shown.
    ASSERT_EQ(expected.size(), QSize(255, 68));
    EXPECT_EQ(Pixels(logo->pixmap()), expected);
}

// Versions 50 and 61 expect slogo24; 51 and 52 expect slogo32.
const LogoCase logoCases[] = {
    { "Version50", 50, ":/slogo24" },
    { "Version51", 51, ":/slogo32" },
    { "Version52", 52, ":/slogo32" },
    { "Linux61", 61, ":/slogo24" },
};

// The lambda turns each case name into the test name suffix, e.g.
// Versions/AboutLogo.ComesFromTheSetOfTheSystemVersion/Version51.
INSTANTIATE_TEST_SUITE_P(Versions, AboutLogo, testing::ValuesIn(logoCases),
    [](const auto &info) { return std::string(info.param.name); });

// ---- underlining the links ----------------------------------------------------------------------

TEST_F(AboutBoxTest, PointerOverALinkUnderlinesThatLinkOnly)
{
    // The font is read from a box that is never shown; the second about() call rebuilds the box,
    // but this QFont copy keeps the unhovered font for comparison.
    const QFont plain = about().findChild<QLabel *>(QStringLiteral("lblSite"))->font();
    about().show();

    moveOver("lblSite");
    EXPECT_TRUE(underlined("lblSite"));
    EXPECT_FALSE(underlined("lblEmail"));
    // Underlined and nothing else.
    QFont expected = plain;
    expected.setUnderline(true);
    // Comparing whole fonts shows that hovering changes only the underline, not size, weight or
    // family.
    EXPECT_EQ(control("lblSite")->font(), expected);

    // The pointer crosses bare background first; going straight from one link to the other keeps
    // both underlined, as the next test shows.
    moveOverBackground();
    moveOver("lblEmail");
    EXPECT_TRUE(underlined("lblEmail"));
    EXPECT_FALSE(underlined("lblSite"));
}

TEST_F(AboutBoxTest, ALinkStaysUnderlinedWhenThePointerMovesToTheOtherLink)
{
    about().show();
    moveOver("lblSite");
    moveOver("lblEmail");
    // Reaching the email link does not clear the site link; only bare background clears them.
    EXPECT_TRUE(underlined("lblSite"));
    EXPECT_TRUE(underlined("lblEmail"));
}

TEST_F(AboutBoxTest, BareBackgroundRemovesBothUnderlines)
{
    TfrmAbout &box = about();
    box.show();
    // Four bare spots in different areas, two near the corners; each round underlines both links
    // anew before leaving them.
    for (const QPoint point : { QPoint(420, 40), QPoint(3, 3), QPoint(200, 170), QPoint(460, 272) }) {
        moveOver("lblSite");
        moveOver("lblEmail");
        moveOverBackground(point);
        EXPECT_FALSE(underlined("lblSite")) << point.x() << "," << point.y();
        EXPECT_FALSE(underlined("lblEmail")) << point.x() << "," << point.y();
    }
}

TEST_F(AboutBoxTest, PointerMovedByTheWindowSystemUnderlinesAndClears)
{
    TfrmAbout &box = about();
    box.show();
    // Real mouse moves need a mapped window, so the test waits for exposure before sending them.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    QLabel *site = control("lblSite");
    QTest::mouseMove(site, site->rect().center());
    EXPECT_TRUE(underlined("lblSite"));
    // Over a plain label the underline stays, in line with the background-only rule.
    QTest::mouseMove(control("Label3"));
    EXPECT_TRUE(underlined("lblSite"));
    QTest::mouseMove(&box, QPoint(420, 40));
    EXPECT_FALSE(underlined("lblSite"));
}

// Run once per named control that is neither a link nor background.
class AboutPointerElsewhere : public AboutBoxTest, public testing::WithParamInterface<const char *>
{
};

TEST_P(AboutPointerElsewhere, LeavesTheUnderlinesUntilTheBackgroundIsReached)
{
    about().show();
    moveOver("lblSite");
    moveOver("lblEmail");
    moveOver(GetParam());
    EXPECT_TRUE(underlined("lblSite"));
    EXPECT_TRUE(underlined("lblEmail"));
    moveOverBackground();
    EXPECT_FALSE(underlined("lblSite"));
    EXPECT_FALSE(underlined("lblEmail"));
}

// Every other named control of the box: image, labels, captions and the OK button.
INSTANTIATE_TEST_SUITE_P(Controls, AboutPointerElsewhere,
    testing::Values(
        "Image1", "Label1", "Label2", "Label3", "Label4", "Label5", "Label6", "Label9", "Label10", "Button1"),
    [](const auto &info) { return std::string(info.param); });

// ---- the links ----------------------------------------------------------------------------------

TEST_F(AboutBoxTest, ClickOnTheSiteOpensTheWebSite)
{
    about().show();
    QTest::mouseClick(control("lblSite"), Qt::LeftButton);
    // Exactly one URL must reach the desktop; the fatal check keeps front() from reading an empty
    // list.
    ASSERT_EQ(desktop.opened.size(), 1u);
    const QUrl site = desktop.opened.front();
    EXPECT_EQ(site, QUrl(QString::fromLatin1(TfrmAbout::SiteAddress)));
    EXPECT_TRUE(site.isValid());
    // Either web scheme is accepted, so the check holds for whatever web address SiteAddress
    // holds.
    EXPECT_TRUE(site.scheme() == QLatin1String("https") || site.scheme() == QLatin1String("http"));
}

TEST_F(AboutBoxTest, ClickOnTheAddressStartsAMailWithTheSubject)
{
    about().show();
    QTest::mouseClick(control("lblEmail"), Qt::LeftButton);
    ASSERT_EQ(desktop.opened.size(), 1u);
    const QUrl mail = desktop.opened.front();
    // The subject travels as a query of the mailto URL; path and query are also checked apart,
    // with the query fully decoded so the space reads plainly.
    EXPECT_EQ(mail,
        QUrl(QStringLiteral("mailto:") + QString::fromLatin1(TfrmAbout::SupportAddress)
            + QStringLiteral("?subject=Brimtoller v1.0")));
    EXPECT_EQ(mail.scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(mail.path(), QString::fromLatin1(TfrmAbout::SupportAddress));
    EXPECT_EQ(mail.query(QUrl::FullyDecoded), QStringLiteral("subject=Brimtoller v1.0"));
}

TEST_F(AboutBoxTest, ReleasingOffTheLinkOpensNothing)
{
    about().show();
    for (const char *name : { "lblSite", "lblEmail" }) {
        QLabel *link = control(name);
        // Pressed on the link, then dragged off it: the release still goes to the link that was pressed.
        QTest::mousePress(link, Qt::LeftButton, {}, link->rect().center());
        // Released 30 pixels past the right edge at mid-height, outside the label although the
        // label receives the event.
        QTest::mouseRelease(link, Qt::LeftButton, {}, QPoint(link->width() + 30, link->height() / 2));
    }
    // Neither link opened anything after both presses.
    EXPECT_TRUE(desktop.opened.empty());
}

TEST_F(AboutBoxTest, ClicksElsewhereOpenNothing)
{
    about().show();
    QTest::mouseClick(control("Label3"), Qt::LeftButton);
    QTest::mouseClick(control("Image1"), Qt::LeftButton);
    QTest::mouseClick(&about(), Qt::LeftButton, {}, QPoint(420, 40));
    EXPECT_TRUE(desktop.opened.empty());
}

// ---- keys and closing ---------------------------------------------------------------------------

TEST_F(AboutBoxTest, EscapeAndOkCloseTheBox)
{
    TfrmAbout &first = about();
    // Escape must reject the box and OK accept it; the second about() builds a new box once the
    // first has returned from its modal run.
    EXPECT_EQ(RunModal(first, [&] { TypeKey(&first, Qt::Key_Escape); }), QDialog::Rejected);
    TfrmAbout &second = about();
    EXPECT_EQ(RunModal(second, [&] { QTest::mouseClick(control<QPushButton>("Button1"), Qt::LeftButton); }),
        QDialog::Accepted);
}

TEST_F(AboutBoxTest, F1WarnsOverTheBoxWithoutAHelpFile)
{
    TfrmAbout &box = about();
    bool openAfterF1 = false;
    RunModal(box, [&] {
        TypeKey(&box, Qt::Key_F1);
        // Read while the box is still modal, to prove the warning does not close it.
        openAfterF1 = box.isVisible();
        TypeKey(&box, Qt::Key_Escape);
    });
    EXPECT_TRUE(openAfterF1);
    ASSERT_EQ(desktop.messages.size(), 1u);
    EXPECT_EQ(desktop.messages.front().text, QStringLiteral("对不起，该版本中帮助文件不可用：（"));
    EXPECT_EQ(desktop.messages.front().caption, QStringLiteral("Brimtoller"));
    EXPECT_EQ(desktop.messages.front().icon, QMessageBox::Warning);
    // The warning is owned by the box, so it appears over it.
    EXPECT_EQ(desktop.messages.front().owner, &box);
    EXPECT_TRUE(desktop.launches.empty());
}

TEST_F(AboutBoxTest, F1OpensTheHelpFileBesideTheProgram)
{
    // The help file is placed in the program folder handed to the box.
    WriteBytes(dir / "Help.html", TextBytes("<html>"));
    TfrmAbout &box = about();
    RunModal(box, [&] {
        TypeKey(&box, Qt::Key_F1);
        TypeKey(&box, Qt::Key_Escape);
    });
    ASSERT_EQ(desktop.launches.size(), 1u);
    // The launch target is the full path of that file.
    EXPECT_EQ(desktop.launches.front().target, QString::fromStdString((dir / "Help.html").string()));
    // The help file is launched as a file, not opened as a URL, and no warning is shown.
    EXPECT_TRUE(desktop.opened.empty());
    EXPECT_TRUE(desktop.messages.empty());
}

TEST_F(AboutBoxTest, OpeningItAgainBuildsItAnew)
{
    // Version 51 shows slogo32, and the hover underlines the site link before the box is closed.
    TfrmAbout &first = about(51);
    first.show();
    moveOver("lblSite");
    RunModal(first, [&] { TypeKey(&first, Qt::Key_Escape); });

    // Rebuilding with 61 must show neither the old underline nor the old logo, so nothing carries
    // over between boxes.
    about(61);
    EXPECT_FALSE(underlined("lblSite"));
    EXPECT_EQ(Pixels(control("Image1")->pixmap()), Pixels(QImage(QStringLiteral(":/slogo24"))));
}

} // namespace
