#include "ui/Lumora.h"

#include "core/KavantConstants.h"

#include <QTest>

using K = KavantConstants;

class TestRoles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void roleTests_data();
    void roleTests();
    void tokenHolder();
    void classKinds_data();
    void classKinds();
    void loggedInFollowsConnectionObject();
};

// Subjects: "none" (no argument, no own record), "own" (no argument, own record set),
// "ownArg" (the own record passed), "ownSlot" (another record object under the own name),
// "other" (another participant).
void TestRoles::roleTests_data()
{
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("loginRole");
    QTest::addColumn<QString>("role");
    // Expected: host, cohost, admin, student, role number.
    QTest::addColumn<QString>("expected");

    QTest::newRow("before own record: host") << "none" << "coordinator" << "" << "1000 1";
    QTest::newRow("before own record: student") << "none" << "student" << "" << "0001 0";
    QTest::newRow("after reset: nothing") << "none" << "" << "" << "0000 0";
    QTest::newRow("own record answers itself") << "own" << "student" << "coordinator" << "1000 1";
    QTest::newRow("own record, empty role: login role") << "own" << "coordinator" << "" << "1000 1";
    QTest::newRow("own record, empty role: no student fallback") << "own" << "student" << "" << "0000 0";
    QTest::newRow("own record passed, empty role") << "ownArg" << "cohost" << "" << "0100 0";
    QTest::newRow("own slot by name, empty role") << "ownSlot" << "admin" << "" << "0010 0";
    QTest::newRow("co-host role number") << "own" << "" << "cohost" << "0100 0";
    QTest::newRow("admin") << "other" << "student" << "admin" << "0010 0";
    QTest::newRow("other student") << "other" << "coordinator" << "student" << "0001 1";
    QTest::newRow("other, empty role: no borrowed host") << "other" << "coordinator" << "" << "0000 1";
    QTest::newRow("other, empty role: no borrowed admin") << "other" << "admin" << "" << "0000 0";
    QTest::newRow("case matters") << "other" << "" << "Coordinator" << "0000 0";
}

void TestRoles::roleTests()
{
    QFETCH(QString, subject);
    QFETCH(QString, loginRole);
    QFETCH(QString, role);
    QFETCH(QString, expected);

    Lumora app;
    app.classroom().loginRole = loginRole;
    app.classroom().loggedInSuccessUserName = QStringLiteral("Amy~77");
    auto own = std::make_shared<User>();
    own->name = QStringLiteral("Amy~77");
    auto other = std::make_shared<User>();
    other->name = QStringLiteral("Ben~12");
    const User *arg = nullptr;
    if (subject == QLatin1String("own") || subject == QLatin1String("ownArg")) {
        own->role = role;
        app.classroom().loggedUser = own;
        if (subject == QLatin1String("ownArg"))
            arg = own.get();
    } else if (subject == QLatin1String("ownSlot")) {
        auto slot = std::make_shared<User>(*own);
        slot->role = role;
        app.classroom().loggedUser = own;
        own->role = QStringLiteral("student");
        other = slot;
        arg = other.get();
    } else if (subject == QLatin1String("other")) {
        other->role = role;
        app.classroom().loggedUser = own;
        own->role = loginRole;
        arg = other.get();
    }

    const QString got = QString::number(app.isMeetingHost(arg)) +
                        QString::number(app.classroom().roles().isMeetingCoHost(arg)) +
                        QString::number(app.classroom().roles().isAdmin(arg)) + QString::number(app.isStudent(arg)) +
                        QLatin1Char(' ') + app.classroom().roles().getRoleNum();
    QCOMPARE(got, expected);
}

void TestRoles::tokenHolder()
{
    Lumora app;
    QVERIFY(!app.classroom().roles().isTokenHolder());
    auto own = std::make_shared<User>();
    own->token = QStringLiteral("1");
    app.classroom().loggedUser = own;
    QVERIFY(app.classroom().roles().isTokenHolder());
    User other;
    QVERIFY(!app.classroom().roles().isTokenHolder(&other));
    other.token = QStringLiteral("true");
    QVERIFY(!app.classroom().roles().isTokenHolder(&other));
    other.token = QStringLiteral("1");
    QVERIFY(app.classroom().roles().isTokenHolder(&other));
}

void TestRoles::classKinds_data()
{
    QTest::addColumn<int>("roomType");
    QTest::addColumn<bool>("playbackWebcast");
    for (int t : {2, 8, 9, 10, 11, 12, 13})
        QTest::addRow("webcast %d", t) << t << true;
    for (int t : {1, 3, 4, 14, 20, 24, 26})
        QTest::addRow("room %d", t) << t << false;
}

void TestRoles::classKinds()
{
    QFETCH(int, roomType);
    QFETCH(bool, playbackWebcast);
    Lumora app;
    app.classroom().roomType = roomType;
    QCOMPARE(app.classroom().roles().isPlaybackWebcastSession(), playbackWebcast);
    // The webcast test reads the lobby mark alone.
    QVERIFY(!app.classroom().roles().isWebcastSession());
    app.classroom().isLobbySession = true;
    QVERIFY(app.classroom().roles().isWebcastSession());
    QVERIFY(app.classroom().roles().hasDrawPermission());
}

void TestRoles::loggedInFollowsConnectionObject()
{
    Lumora app;
    QVERIFY(!app.classroom().roles().isLoggedIn());
    // Any connection object counts, connected or not.
    app.classroom().nc = reinterpret_cast<rtmp::NetConnection *>(&app);
    QVERIFY(app.classroom().roles().isLoggedIn());
    app.classroom().nc = nullptr;
    QVERIFY(!app.classroom().roles().isLoggedIn());
}

QTEST_MAIN(TestRoles)
#include "tst_roles.moc"
