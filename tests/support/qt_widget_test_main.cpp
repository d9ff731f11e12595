#include "BrimResources.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

// Widget tests run the real windows on Qt's offscreen platform: no display is needed.
int main(int argc, char **argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    InitBrimResources();
    return RUN_ALL_TESTS();
}
