#include <QCoreApplication>

#include <gtest/gtest.h>

// The process tests need an application object: QProcess and QSignalSpy::wait run its event loop.
int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
