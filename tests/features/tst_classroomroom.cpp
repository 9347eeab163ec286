// The classroom controller against a fake shell: the failure paths of the class login and the
// connection, and what each asks of the shell.
#include "FakeShell.h"

#include "core/KavantConstants.h"
#include "features/classroom/ClassroomController.h"

#include <QSignalSpy>
#include <QTest>

using K = KavantConstants;

class TestClassroomRoom : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void failurePaths_data();
    void failurePaths();
    void ownsItsState();
};

void TestClassroomRoom::failurePaths_data()
{
    QTest::addColumn<QString>("step");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QString>("logged"); // the session log line, "" for none

    QTest::newRow("session record not JSON")
        << "record" << QStringList{"spinner off", "alert 3 [lblInvalidSession]"} << "";
    QTest::newRow("blank session record")
        << "blankRecord" << QStringList{"spinner off", "alert 3 [lblInvalidSession]"} << "";
    QTest::newRow("web host is no host name")
        << "badHost" << QStringList{"spinner off", "error [lblFailConnect]"}
        << K::LOG_LOGIN_FAIL + QStringLiteral(" web host is not a host name");
    QTest::newRow("launch data is no plain name")
        << "badLaunch" << QStringList{"spinner off", "error [lblFailConnect]"}
        << K::LOG_LOGIN_FAIL + QStringLiteral(" launch data is not a plain name");
    QTest::newRow("protocol list used up") << "exhausted" << QStringList{"error [lblFailConnect]"} << "";
    QTest::newRow("playback without a recording")
        << "noRecording" << QStringList{"error Recorded file name not found"} << "";
    QTest::newRow("playback recording name too short")
        << "shortRecording" << QStringList{"error Invalid recorded file name"} << "";
}

void TestClassroomRoom::failurePaths()
{
    QFETCH(QString, step);
    QFETCH(QStringList, calls);
    QFETCH(QString, logged);

    FakeWorld world;
    ClassroomController classroom(world.context, world.shell);
    QSignalSpy log(&classroom, &ClassroomController::sessionLogged);
    world.startup.webHostName = QStringLiteral("127.0.0.1:1");
    const bool standAlone = K::MOBILE_STAND_ALONE_MODE;

    if (step == QLatin1String("record")) {
        classroom.entry().setLoginData(QStringLiteral("<html>busy</html>"));
    } else if (step == QLatin1String("blankRecord")) {
        classroom.entry().setLoginData(QString());
    } else if (step == QLatin1String("badHost")) {
        world.startup.webHostName = QStringLiteral("host name/with path");
        classroom.entry().loginFromIMS();
    } else if (step == QLatin1String("badLaunch")) {
        K::MOBILE_STAND_ALONE_MODE = true;
        world.startup.standAloneDemoJsonIndex = QStringLiteral("../outside");
        classroom.entry().loginFromIMS();
    } else if (step == QLatin1String("exhausted")) {
        world.hosts.FMSProtocolList = {QStringLiteral("rtmp")};
        classroom.connection().retryFMSConnection();
        QVERIFY(!classroom.loginRetry);
    } else if (step == QLatin1String("noRecording")) {
        world.nav.isPlayback = true;
        classroom.entry().processAfterLoadInitSetup();
    } else if (step == QLatin1String("shortRecording")) {
        world.nav.isPlayback = true;
        classroom.recordingFileName = QStringLiteral("rec_1_room");
        classroom.entry().processAfterLoadInitSetup();
    }
    K::MOBILE_STAND_ALONE_MODE = standAlone;

    QCOMPARE(world.shell.calls, calls);
    // No failure leaves a connection behind or opens one.
    QVERIFY(!classroom.nc);
    QCOMPARE(classroom.connectAttempts, 0);
    QCOMPARE(log.size(), logged.isEmpty() ? 0 : 1);
    if (!logged.isEmpty())
        QCOMPARE(log.at(0).at(0).toString() + QLatin1Char(' ') + log.at(0).at(1).toString(), logged);
}

void TestClassroomRoom::ownsItsState()
{
    // Two rooms over two worlds share nothing; the page hook the classroom fills is its own.
    FakeWorld first;
    FakeWorld second;
    ClassroomController a(first.context, first.shell);
    ClassroomController b(second.context, second.shell);
    a.loginRole = K::ROLE_COORDINATOR;
    QVERIFY(a.roles().isMeetingHost());
    QVERIFY(!b.roles().isMeetingHost());
    QVERIFY(first.neighbours.processAfterLoadInitSetup);
    first.nav.isPlayback = true;
    first.neighbours.processAfterLoadInitSetup();
    QCOMPARE(first.shell.calls, QStringList{"error Recorded file name not found"});
    QVERIFY(second.shell.calls.isEmpty());
}

QTEST_MAIN(TestClassroomRoom)
#include "tst_classroomroom.moc"
