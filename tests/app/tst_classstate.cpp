#include "ui/Lumora.h"

#include "core/KavantConstants.h"

#include <QTest>

using K = KavantConstants;

class TestClassState : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void startValues();
    void resetRestoresClassFields();
    void resetKeepsRunFields();
};

void TestClassState::startValues()
{
    Lumora app;
    QCOMPARE(app.loginType, K::LOGIN_TESTING);
    QCOMPARE(app.loginCName, QStringLiteral("guest"));
    QCOMPARE(app.authFlag, QStringLiteral("1"));
    QVERIFY(!app.loggedUser && !app.loggedPresenter);
    QVERIFY(!app.nc);
    QCOMPARE(app.commProcMode, K::TCP_PROTOCOL);
    QVERIFY(app.loginRetry && app.firstTimeLogin && app.loginEventFlag);
    QVERIFY(!app.unplugLoginRetry && !app.logoutFlag && !app.isTransfer && !app.tunnelling);
    QVERIFY(!app.userSessionData.has_value());
    QCOMPARE(app.roomType, K::ROOM_TYPE_NORMAL);
    QCOMPARE(app.closeType, 1);
    QVERIFY(app.allowedToTalk);
    QCOMPARE(app.consultantRating, QStringLiteral("0.0"));
    QCOMPARE(app.compStatusLogo, QStringLiteral("quenda"));
    QCOMPARE(app.videoWinWidth, 158.0);
    QCOMPARE(app.videoWinHeight, 135.0);
    QCOMPARE(app.sessionStartTimeMin, -1.0);
    QCOMPARE(app.sessionFeedBackTimeMin, -1.0);
    QVERIFY(app.shortSession10MinWarningTimerFlag);
    QCOMPARE(app.bwMaxLength, 10.0);
    QCOMPARE(app.bwOutHistory.size(), 10);
    QVERIFY(!app.bwInHistory.first().has_value());
    QVERIFY(app.bwRetry);
    QCOMPARE(app.videoBandwidth, 18000.0);
    QCOMPARE(app.serverToClientBW, 30000.0);
    QCOMPARE(app.receiveVideoFPS, 6.0);
    QVERIFY(app.permissionToChat);
    QVERIFY(!app.isMute && !app.enableMainVideoFlag);
    QVERIFY(!app.users_so && !app.custsup_users_so);
    QVERIFY(app.vidConfUsers.isEmpty());
    QCOMPARE(app.connDropCount, 0);
}

void TestClassState::resetRestoresClassFields()
{
    Lumora app;
    app.sessionSn = QStringLiteral("S1");
    app.integrationMode = true;
    app.authFlag = QStringLiteral("0");
    app.showName = QStringLiteral("Amy");
    app.loginRole = K::ROLE_COORDINATOR;
    app.loginRetry = false;
    app.isMute = true;
    app.userSessionData = QJsonObject{{"roomType", "1"}};
    app.connDropCount = 3;
    app.isTransfer = true;
    app.clockStartTime = 99;
    app.isLobbySession = true;
    app.loginEventFlag = false;
    app.shortSession10MinWarningTimerFlag = false;
    app.vidConfUsers << std::make_shared<User>();
    app.loggedInSuccessUserName = QStringLiteral("Amy~1");
    app.isPlayback = true;
    app.isOneToOneSession = true;
    app.showFeedbackForBackBtn = true;
    app.feedbackFilled = true;
    const QList<UserPtr> before = app.vidConfUsers;

    app.resetClassroomGroups();

    QCOMPARE(app.sessionSn, QStringLiteral(""));
    QVERIFY(!app.integrationMode);
    QCOMPARE(app.authFlag, QStringLiteral("1"));
    QVERIFY(app.showName.isEmpty());
    QCOMPARE(app.loginRole, QStringLiteral(""));
    QVERIFY(app.loginRetry);
    QVERIFY(!app.isMute);
    QVERIFY(!app.userSessionData.has_value());
    QCOMPARE(app.connDropCount, 0);
    QVERIFY(!app.isTransfer);
    QCOMPARE(app.clockStartTime, 0.0);
    QVERIFY(!app.isLobbySession);
    QVERIFY(app.loginEventFlag);
    QVERIFY(app.shortSession10MinWarningTimerFlag);
    QVERIFY(app.vidConfUsers.isEmpty());
    QCOMPARE(before.size(), 1); // a new list: holders of the old one keep theirs
    QCOMPARE(app.loggedInSuccessUserName, QStringLiteral(""));
    QVERIFY(!app.isPlayback && !app.isOneToOneSession);
    QVERIFY(!app.showFeedbackForBackBtn && !app.feedbackFilled);
    // After the reset every role test without a user is false.
    QVERIFY(!app.isMeetingHost() && !app.isStudent() && !app.isAdmin() && !app.isMeetingCoHost());
}

void TestClassState::resetKeepsRunFields()
{
    Lumora app;
    app.FMSHost = QStringLiteral("media.example");
    app.FMSProtocolList = {QStringLiteral("rtmpt")};
    app.serverToClientBW = 26500;
    app.videoBandwidth = 9000;
    app.lowBWReconnectCnt = 4;
    app.noAudioReconnectCnt = 2;
    app.firstTimeLogin = false;
    app.unplugLoginRetry = true;

    app.resetClassroomGroups();

    QCOMPARE(app.FMSHost, QStringLiteral("media.example"));
    QCOMPARE(app.FMSProtocolList, QStringList{QStringLiteral("rtmpt")});
    QCOMPARE(app.serverToClientBW, 26500.0);
    QCOMPARE(app.videoBandwidth, 9000.0);
    QCOMPARE(app.lowBWReconnectCnt, 4);
    QCOMPARE(app.noAudioReconnectCnt, 2);
    QVERIFY(!app.firstTimeLogin);
    // The reconnect state belongs to the connection, not to the reset.
    QVERIFY(app.unplugLoginRetry);
}

QTEST_MAIN(TestClassState)
#include "tst_classstate.moc"
