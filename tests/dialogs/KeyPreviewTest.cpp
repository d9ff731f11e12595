#include "KeyPreview.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

/// A window with a text field and a button, whose preview takes F1 and the letter A and records
/// every key it sees.
struct PreviewedWindow
{
    PreviewedWindow()
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(field);
        layout->addWidget(button);
        new KeyPreview(&window, [this](QKeyEvent *event) {
            seen.emplace_back(event->type(), event->key());
            return event->key() == Qt::Key_F1 || event->key() == Qt::Key_A;
        });
    }

    int count(QEvent::Type type, int key) const
    {
        int n = 0;
        for (const auto &[t, k] : seen)
            n += t == type && k == key ? 1 : 0;
        return n;
    }

    std::vector<std::pair<QEvent::Type, int>> seen; // outlives the window and its preview
    QWidget window;
    QLineEdit *field = new QLineEdit(&window);
    QPushButton *button = new QPushButton(QStringLiteral("OK"), &window);
};

TEST(KeyPreview, TheWindowSeesKeysBeforeItsControls)
{
    PreviewedWindow w;
    QTest::keyClick(w.field, Qt::Key_A);
    QTest::keyClick(w.field, Qt::Key_B);
    // A was taken by the window, B went on to the field.
    EXPECT_EQ(w.field->text(), QStringLiteral("b"));
    EXPECT_EQ(w.count(QEvent::KeyPress, Qt::Key_A), 1);
    EXPECT_EQ(w.count(QEvent::KeyPress, Qt::Key_B), 1);
    EXPECT_EQ(w.count(QEvent::KeyRelease, Qt::Key_B), 1);
}

TEST(KeyPreview, AKeyTheWindowActsOnIsSeenOnce)
{
    PreviewedWindow w;
    // The button does not use F1, so without the preview it would travel up to the window.
    QTest::keyClick(w.button, Qt::Key_F1);
    EXPECT_EQ(w.count(QEvent::KeyPress, Qt::Key_F1), 1);
    EXPECT_EQ(w.count(QEvent::KeyRelease, Qt::Key_F1), 1);
}

TEST(KeyPreview, KeysOfOtherWindowsAreNotSeen)
{
    PreviewedWindow w;
    QWidget other;
    auto *field = new QLineEdit(&other);
    QTest::keyClick(field, Qt::Key_A);
    QTest::keyClick(&other, Qt::Key_F1);
    EXPECT_TRUE(w.seen.empty());
    EXPECT_EQ(field->text(), QStringLiteral("a"));
}

TEST(KeyPreview, EndsWithItsWindow)
{
    QWidget other;
    auto *field = new QLineEdit(&other);
    {
        auto w = std::make_unique<PreviewedWindow>();
        QTest::keyClick(w->field, Qt::Key_A);
        EXPECT_EQ(w->count(QEvent::KeyPress, Qt::Key_A), 1);
    }
    // The preview of the window that is gone must no longer look at keys.
    QTest::keyClick(field, Qt::Key_A);
    EXPECT_EQ(field->text(), QStringLiteral("a"));
}

} // namespace
