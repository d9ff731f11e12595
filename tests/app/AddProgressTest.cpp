/*
 * Drives AddProgress the way a long add does: a loop calls step with a growing count, and the
 * tests check three things. The owner window is repainted only a few times a second. No dialog
 * appears before the delay given to the constructor. Once the window-modal dialog shows, its
 * cancel button makes step return false from then on.
 */
#include "AddProgress.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

/// Calls `step` as a busy add would, for `milliseconds`; returns how many calls said to go on.
int Work(AddProgress &progress, int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    int done = 0;
    // The loop ends at the time limit or at the first step that returns false. That refusing call
    // is counted too.
    while (clock.elapsed() < milliseconds) {
        if (!progress.step(++done, 1000000))
            break;
    }
    return done;
}

TEST(AddProgress, TheWindowRepaintsWhileTheWorkGoesOnBeforeAnyDialog)
{
    QWidget owner;
    owner.show();
    int repaints = 0;
    AddProgress progress(&owner, 60000, [&] { ++repaints; });
    bool timerRan = false;
    QTimer::singleShot(0, [&] { timerRan = true; });

    // Six repaint intervals of work should give about six repaints. The bounds of 2 to 7 leave
    // room for timing.
    Work(progress, 6 * AddProgress::RepaintInterval);

    EXPECT_GE(repaints, 2);
    EXPECT_LE(repaints, 7) << "a few times a second, not at every step";
    EXPECT_TRUE(timerRan) << "the event loop ran in between";
    EXPECT_EQ(owner.findChild<QProgressDialog *>(), nullptr) << "no dialog before the delay";
    EXPECT_FALSE(progress.cancelled());
}

TEST(AddProgress, AfterTheDelayADialogOffersToCancel)
{
    QWidget owner;
    owner.show();
    // The delay is two repaint intervals, so one interval of work must still end without a dialog.
    AddProgress progress(&owner, 2 * AddProgress::RepaintInterval, {});
    QProgressDialog *seen = nullptr;
    Work(progress, AddProgress::RepaintInterval);
    EXPECT_EQ(owner.findChild<QProgressDialog *>(), nullptr);

    const auto cancelOnceShown = [&] {
        seen = owner.findChild<QProgressDialog *>(QStringLiteral("AddProgress"));
        if (seen == nullptr)
            return;
        EXPECT_TRUE(seen->isVisible());
        EXPECT_EQ(seen->windowModality(), Qt::WindowModal);
        auto *cancel = seen->findChild<QPushButton *>();
        ASSERT_NE(cancel, nullptr);
        EXPECT_EQ(cancel->text(), QStringLiteral("取消"));
        cancel->click();
    };
    QTimer timer;
    // The timer fires only when step lets the event loop run, so each attempt happens from inside
    // Work. Until the dialog named AddProgress exists, the attempt does nothing.
    QObject::connect(&timer, &QTimer::timeout, cancelOnceShown);
    timer.start(10);
    // Sixty seconds is only a ceiling; the click ends Work long before it.
    const int done = Work(progress, 60000);

    ASSERT_NE(seen, nullptr);
    EXPECT_TRUE(progress.cancelled());
    EXPECT_FALSE(progress.step(done + 1, 1000000)) << "cancelled stays cancelled";
    EXPECT_LT(done, 1000000);
}

} // namespace
