/*
 * Opens each dialog modally over an owner window and checks that its frame centre lies within 4
 * pixels, in Manhattan distance, of the owner's frame centre. Each case builds its dialog with a
 * fake desktop and a temporary folder. The centre is read inside the modal loop, while the dialog
 * is shown.
 */
#include "DialogDriver.h"
#include "FakeDesktop.h"
#include "TempDir.h"
#include "TfrmAbout.h"
#include "TfrmSettings.h"
#include "TfrmYesNo.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

namespace {

struct PlacementCase
{
    const char *name;
    // Builds the dialog for a case with the given owner. Settings and About use the temporary
    // folder for their files.
    std::function<std::unique_ptr<QDialog>(FakeDesktop &, const TempDir &, QWidget *owner)> make;
};

void PrintTo(const PlacementCase &c, std::ostream *os)
{
    *os << c.name;
}

class DialogPlacement : public testing::TestWithParam<PlacementCase>
{
};

TEST_P(DialogPlacement, OpensCentredOverItsOwner)
{
    TempDir dir;
    FakeDesktop desktop;
    QWidget owner;
    // The owner is placed away from the screen's corner, so a dialog left at a default place would
    // miss its centre.
    owner.setGeometry(60, 40, 640, 480);
    owner.show();
    // Waits until the owner is actually shown, so that its frame is known before the dialog is
    // centred on it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    std::unique_ptr<QDialog> dialog = GetParam().make(desktop, dir, &owner);
    QPoint centre;

    // The centre can only be read while the dialog is shown. RunModal then ends the dialog, which
    // is still open, with StillOpen.
    RunModal(*dialog, [&] { centre = dialog->frameGeometry().center(); });

    const QPoint ownerCentre = owner.frameGeometry().center();
    // The 4 pixels allow for rounding when the dialog is centred.
    EXPECT_LE((centre - ownerCentre).manhattanLength(), 4)
        << "dialog centre " << centre.x() << "," << centre.y() << ", owner centre " << ownerCentre.x() << ","
        << ownerCentre.y();
}

const PlacementCase placementCases[] = {
    { "Prompt",
        [](FakeDesktop &desktop, const TempDir &, QWidget *owner) {
            auto prompt = std::make_unique<TfrmYesNo>(desktop, 61, owner);
            // A long file name makes the prompt wider than its usual size.
            prompt->setFileName(QStringLiteral("a-rather-long-name-of-a-recording.lite.mp3"));
            return std::unique_ptr<QDialog>(std::move(prompt));
        } },
    { "Settings",
        [](FakeDesktop &desktop, const TempDir &dir, QWidget *owner) -> std::unique_ptr<QDialog> {
            // The settings file lies in the temporary folder, which also serves as the program
            // folder.
            return std::make_unique<TfrmSettings>(
                desktop, dir / "brimtoller.ini", Settings {}, ProgramFolder(dir.path()), 61, owner);
        } },
    { "About",
        [](FakeDesktop &desktop, const TempDir &dir, QWidget *owner) -> std::unique_ptr<QDialog> {
            return std::make_unique<TfrmAbout>(desktop, ProgramFolder(dir.path()), 61, owner);
        } },
};

INSTANTIATE_TEST_SUITE_P(Dialogs, DialogPlacement, testing::ValuesIn(placementCases),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
