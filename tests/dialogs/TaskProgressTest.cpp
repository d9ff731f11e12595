// The task's progress as docks and task managers receive it: the launcher-entry Update signal. These
// run through their own CTest entries: on a private session bus (dbus-run-session), and with a bus
// address that leads nowhere.
#include "QtDesktop.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QObject>
#include <QTest>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <vector>

namespace {

/// A dock, as far as the program talks to it: it records every Update signal it hears.
class FakeDock : public QObject
{
    Q_OBJECT

public:
    struct Update
    {
        QString appUri;
        QVariantMap properties;
    };

    std::vector<Update> updates;

public slots:
    void update(const QString &appUri, const QVariantMap &properties)
    {
        updates.push_back({ appUri, properties });
    }
};

bool OnPrivateBus()
{
    return qEnvironmentVariable("BRIM_PRIVATE_BUS") == QLatin1String("1");
}

struct TaskProgressCase
{
    const char *name;
    std::optional<double> shown;
    double progress; // as the dock receives it
    bool visible;
};

void PrintTo(const TaskProgressCase &c, std::ostream *out)
{
    *out << c.name;
}

class TaskProgressBus : public testing::TestWithParam<TaskProgressCase>
{
};

TEST_P(TaskProgressBus, UpdateSignalCarriesTheProgress)
{
    if (!OnPrivateBus())
        GTEST_SKIP() << "needs the private session bus of its CTest entry";
    const TaskProgressCase &c = GetParam();
    QDBusConnection dockBus
        = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("dock"));
    ASSERT_TRUE(dockBus.isConnected());
    FakeDock dock;
    ASSERT_TRUE(dockBus.connect(QString(), QStringLiteral("/com/brimtoller/LauncherEntry"),
        QStringLiteral("com.canonical.Unity.LauncherEntry"), QStringLiteral("Update"), &dock,
        SLOT(update(QString, QVariantMap))));
    // The bus handles a connection's messages in order: once it has answered this, the dock's
    // subscription is in place.
    ASSERT_FALSE(dockBus.interface()->isServiceRegistered(QStringLiteral("com.brimtoller.nobody")));

    QtDesktop desktop;
    desktop.showTaskProgress(c.shown);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dock.updates.empty(); }, 10000));

    ASSERT_EQ(dock.updates.size(), 1u);
    const FakeDock::Update &update = dock.updates[0];
    EXPECT_EQ(update.appUri, "application://brimtoller.desktop");
    ASSERT_TRUE(update.properties.contains("progress"));
    ASSERT_TRUE(update.properties.contains("progress-visible"));
    EXPECT_EQ(update.properties.size(), 2);
    EXPECT_EQ(update.properties.value("progress").metaType(), QMetaType::fromType<double>());
    EXPECT_DOUBLE_EQ(update.properties.value("progress").toDouble(), c.progress);
    EXPECT_EQ(update.properties.value("progress-visible").metaType(), QMetaType::fromType<bool>());
    EXPECT_EQ(update.properties.value("progress-visible").toBool(), c.visible);

    QDBusConnection::disconnectFromBus(QStringLiteral("dock"));
}

INSTANTIATE_TEST_SUITE_P(Cases, TaskProgressBus,
    testing::Values(TaskProgressCase { "Start", 0.0, 0.0, true },
        TaskProgressCase { "PartWay", 0.37, 0.37, true }, TaskProgressCase { "Done", 1.0, 1.0, true },
        TaskProgressCase { "BeyondTheEnd", 1.2, 1.0, true },
        TaskProgressCase { "TakenOff", std::nullopt, 0.0, false }),
    [](const testing::TestParamInfo<TaskProgressCase> &info) { return std::string(info.param.name); });

TEST(TaskProgressWithoutBus, NothingHappensAndNothingFails)
{
    if (!OnPrivateBus())
        GTEST_SKIP() << "needs the bus address of its CTest entry";
    ASSERT_FALSE(QDBusConnection::sessionBus().isConnected()) << "the address leads nowhere";
    QtDesktop desktop;
    desktop.showTaskProgress(0.5);
    desktop.showTaskProgress(std::nullopt);
    EXPECT_FALSE(QDBusConnection::sessionBus().isConnected());
}

} // namespace

#include "TaskProgressTest.moc"
