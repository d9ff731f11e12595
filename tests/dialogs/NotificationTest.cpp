// Notifications as the desktop's notification service receives them. These run through their own
// CTest entries: on a private session bus of their own (dbus-run-session), with a fake service this
// test registers, and with a bus address that leads nowhere.
#include "QtDesktop.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QObject>
#include <QTest>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <vector>

namespace {

/// The notification service, as far as the program uses it: it records every Notify call.
class FakeNotifications : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct Call
    {
        QString application;
        uint replaces;
        QString icon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int timeout;
    };

    std::vector<Call> calls;

public slots:
    Q_SCRIPTABLE uint Notify(const QString &application, uint replaces, const QString &icon,
        const QString &summary, const QString &body, const QStringList &actions, const QVariantMap &hints,
        int timeout)
    {
        calls.push_back({ application, replaces, icon, summary, body, actions, hints, timeout });
        return static_cast<uint>(calls.size());
    }
};

// The bus these tests need is made for them by their CTest entries; anywhere else they would talk
// to the user's own desktop.
bool OnPrivateBus()
{
    return qEnvironmentVariable("BRIM_PRIVATE_BUS") == QLatin1String("1");
}

TEST(NotificationBus, NotifyReachesTheNotificationService)
{
    if (!OnPrivateBus())
        GTEST_SKIP() << "needs the private session bus of its CTest entry";
    // The service sits on a connection of its own, as a notification daemon would.
    QDBusConnection service
        = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("service"));
    ASSERT_TRUE(service.isConnected());
    FakeNotifications fake;
    ASSERT_TRUE(service.registerObject(
        QStringLiteral("/org/freedesktop/Notifications"), &fake, QDBusConnection::ExportScriptableSlots));
    ASSERT_TRUE(service.registerService(QStringLiteral("org.freedesktop.Notifications")));

    QtDesktop desktop;
    desktop.notify(QStringLiteral("Brimtoller"),
        QStringLiteral("完成 2 个，跳过 0 个，失败 1 个；5.6 MB → 3.5 MB，节省 38%，用时 00:00:07"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fake.calls.empty(); }, 10000));

    ASSERT_EQ(fake.calls.size(), 1u);
    const FakeNotifications::Call &call = fake.calls[0];
    EXPECT_EQ(call.application, "Brimtoller");
    EXPECT_EQ(call.replaces, 0u) << "a notification of its own, replacing none";
    EXPECT_EQ(call.summary, "Brimtoller");
    EXPECT_EQ(call.body, "完成 2 个，跳过 0 个，失败 1 个；5.6 MB → 3.5 MB，节省 38%，用时 00:00:07");
    EXPECT_TRUE(call.actions.isEmpty());
    EXPECT_EQ(call.timeout, -1) << "the service's own time-out";

    service.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
    QDBusConnection::disconnectFromBus(QStringLiteral("service"));
}

TEST(NotificationBus, NoServiceIsNoFailureAndALaterOneHearsTheNextNotification)
{
    if (!OnPrivateBus())
        GTEST_SKIP() << "needs the private session bus of its CTest entry";
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
    QtDesktop desktop;
    desktop.notify(QStringLiteral("Brimtoller"), QStringLiteral("nobody hears this"));
    // The bus handles a connection's messages in order: once it has answered this, the call above
    // has been turned away.
    ASSERT_FALSE(QDBusConnection::sessionBus().interface()->isServiceRegistered(
        QStringLiteral("org.freedesktop.Notifications")));

    QDBusConnection service
        = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("late"));
    FakeNotifications fake;
    ASSERT_TRUE(service.registerObject(
        QStringLiteral("/org/freedesktop/Notifications"), &fake, QDBusConnection::ExportScriptableSlots));
    ASSERT_TRUE(service.registerService(QStringLiteral("org.freedesktop.Notifications")));
    desktop.notify(QStringLiteral("Brimtoller"), QStringLiteral("完成 1 个"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fake.calls.empty(); }, 10000));
    ASSERT_EQ(fake.calls.size(), 1u) << "the first call went nowhere and stays there";
    EXPECT_EQ(fake.calls[0].body, "完成 1 个");

    service.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
    QDBusConnection::disconnectFromBus(QStringLiteral("late"));
}

TEST(NotificationWithoutBus, NothingHappensAndNothingFails)
{
    if (!OnPrivateBus())
        GTEST_SKIP() << "needs the bus address of its CTest entry";
    ASSERT_FALSE(QDBusConnection::sessionBus().isConnected()) << "the address leads nowhere";
    QtDesktop desktop;
    desktop.notify(QStringLiteral("Brimtoller"), QStringLiteral("完成 1 个"));
    desktop.notify(QStringLiteral("Brimtoller"), QStringLiteral("完成 2 个"));
    EXPECT_FALSE(QDBusConnection::sessionBus().isConnected());
}

} // namespace

#include "NotificationTest.moc"
