#include "BrimResources.h"
#include "EncoderGuard.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

// Widget tests run the real windows on Qt's offscreen platform: no display is needed. The window
// runs its encoders through the program it is in, so a test program guards them as the real one does.
int main(int argc, char **argv)
{
    if (argc > 1 && std::strcmp(argv[1], EncoderGuardOption) == 0)
        return RunEncoderGuard(argc, argv);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    InitBrimResources();
    return RUN_ALL_TESTS();
}
