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
    void logoutResetBySource_data();
    void logoutResetBySource();
    void enterReplyResetsTheClass();
};

void TestClassState::startValues()
{
    Lumora app;
    QCOMPARE(app.classroom().loginType, K::LOGIN_TESTING);
    QCOMPARE(app.classroom().loginCName, QStringLiteral("guest"));
    QCOMPARE(app.classroom().authFlag, QStringLiteral("1"));
    QVERIFY(!app.classroom().loggedUser && !app.classroom().loggedPresenter);
    QVERIFY(!app.classroom().nc);
    QCOMPARE(app.classroom().commProcMode, K::TCP_PROTOCOL);
    QVERIFY(app.classroom().loginRetry && app.classroom().firstTimeLogin && app.classroom().loginEventFlag);
    QVERIFY(!app.classroom().unplugLoginRetry && !app.classroom().logoutFlag && !app.classroom().isTransfer &&
            !app.classroom().tunnelling);
    QVERIFY(!app.classroom().userSessionData.has_value());
    QCOMPARE(app.classroom().roomType, K::ROOM_TYPE_NORMAL);
    QCOMPARE(app.classroom().closeType, 1);
    QVERIFY(app.classroom().allowedToTalk);
    QCOMPARE(app.classroom().consultantRating, QStringLiteral("0.0"));
    QCOMPARE(app.classroom().compStatusLogo, QStringLiteral("quenda"));
    QCOMPARE(app.classroom().videoWinWidth, 158.0);
    QCOMPARE(app.classroom().videoWinHeight, 135.0);
    QCOMPARE(app.classroom().sessionStartTimeMin, -1.0);
    QCOMPARE(app.classroom().sessionFeedBackTimeMin, -1.0);
    QVERIFY(app.classroom().shortSession10MinWarningTimerFlag);
    QCOMPARE(app.classroom().bandwidthTest().bwMaxLength, 10.0);
    QCOMPARE(app.classroom().bandwidthTest().bwOutHistory.size(), 10);
    QVERIFY(!app.classroom().bandwidthTest().bwInHistory.first().has_value());
    QVERIFY(app.classroom().bandwidthTest().bwRetry);
    QCOMPARE(app.classroom().videoBandwidth, 18000.0);
    QCOMPARE(app.classroom().serverToClientBW, 30000.0);
    QCOMPARE(app.classroom().bandwidthTest().receiveVideoFPS, 6.0);
    QVERIFY(app.classroom().permissionToChat);
    QVERIFY(!app.classroom().isMute && !app.classroom().enableMainVideoFlag);
    QVERIFY(!app.classroom().users_so && !app.classroom().custsup_users_so);
    QVERIFY(app.classroom().vidConfUsers.isEmpty());
    QCOMPARE(app.classroom().connDropCount, 0);
}

void TestClassState::resetRestoresClassFields()
{
    Lumora app;
    app.classroom().sessionSn = QStringLiteral("S1");
    app.classroom().integrationMode = true;
    app.classroom().authFlag = QStringLiteral("0");
    app.classroom().showName = QStringLiteral("Amy");
    app.classroom().loginRole = K::ROLE_COORDINATOR;
    app.classroom().loginRetry = false;
    app.classroom().isMute = true;
    app.classroom().userSessionData = QJsonObject{{"roomType", "1"}};
    app.classroom().connDropCount = 3;
    app.classroom().isTransfer = true;
    app.classroom().clockStartTime = 99;
    app.classroom().isLobbySession = true;
    app.classroom().loginEventFlag = false;
    app.classroom().shortSession10MinWarningTimerFlag = false;
    app.classroom().vidConfUsers << std::make_shared<User>();
    app.classroom().loggedInSuccessUserName = QStringLiteral("Amy~1");
    app.isPlayback = true;
    app.classroom().isOneToOneSession = true;
    app.showFeedbackForBackBtn = true;
    app.feedbackFilled = true;
    const QList<UserPtr> before = app.classroom().vidConfUsers;

    app.classroom().resetClassroomGroups();

    QCOMPARE(app.classroom().sessionSn, QStringLiteral(""));
    QVERIFY(!app.classroom().integrationMode);
    QCOMPARE(app.classroom().authFlag, QStringLiteral("1"));
    QVERIFY(app.classroom().showName.isEmpty());
    QCOMPARE(app.classroom().loginRole, QStringLiteral(""));
    QVERIFY(app.classroom().loginRetry);
    QVERIFY(!app.classroom().isMute);
    QVERIFY(!app.classroom().userSessionData.has_value());
    QCOMPARE(app.classroom().connDropCount, 0);
    QVERIFY(!app.classroom().isTransfer);
    QCOMPARE(app.classroom().clockStartTime, 0.0);
    QVERIFY(!app.classroom().isLobbySession);
    QVERIFY(app.classroom().loginEventFlag);
    QVERIFY(app.classroom().shortSession10MinWarningTimerFlag);
    QVERIFY(app.classroom().vidConfUsers.isEmpty());
    QCOMPARE(before.size(), 1); // a new list: holders of the old one keep theirs
    QCOMPARE(app.classroom().loggedInSuccessUserName, QStringLiteral(""));
    QVERIFY(!app.isPlayback && !app.classroom().isOneToOneSession);
    QVERIFY(!app.showFeedbackForBackBtn && !app.feedbackFilled);
    // After the reset every role test without a user is false.
    QVERIFY(!app.isMeetingHost() && !app.isStudent() && !app.classroom().roles().isAdmin() &&
            !app.classroom().roles().isMeetingCoHost());
}

void TestClassState::resetKeepsRunFields()
{
    Lumora app;
    app.FMSHost = QStringLiteral("media.example");
    app.FMSProtocolList = {QStringLiteral("rtmpt")};
    app.classroom().serverToClientBW = 26500;
    app.classroom().videoBandwidth = 9000;
    app.classroom().bandwidthTest().lowBWReconnectCnt = 4;
    app.classroom().bandwidthTest().noAudioReconnectCnt = 2;
    app.classroom().firstTimeLogin = false;
    app.classroom().unplugLoginRetry = true;

    app.classroom().resetClassroomGroups();

    QCOMPARE(app.FMSHost, QStringLiteral("media.example"));
    QCOMPARE(app.FMSProtocolList, QStringList{QStringLiteral("rtmpt")});
    QCOMPARE(app.classroom().serverToClientBW, 26500.0);
    QCOMPARE(app.classroom().videoBandwidth, 9000.0);
    QCOMPARE(app.classroom().bandwidthTest().lowBWReconnectCnt, 4);
    QCOMPARE(app.classroom().bandwidthTest().noAudioReconnectCnt, 2);
    QVERIFY(!app.classroom().firstTimeLogin);
    // The reconnect state belongs to the connection, not to the reset.
    QVERIFY(app.classroom().unplugLoginRetry);
}

void TestClassState::logoutResetBySource_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<bool>("transfer");
    QTest::addColumn<bool>("reconnecting");
    QTest::addColumn<bool>("kept");
    QTest::newRow("class page left") << 12 << false << false << true;
    QTest::newRow("recording page left") << 5 << false << false << false;
    QTest::newRow("expired") << 2 << false << false << false;
    QTest::newRow("ejected") << 3 << false << false << false;
    QTest::newRow("room transfer") << 4 << true << false << true;
    QTest::newRow("source 4 without transfer") << 4 << false << false << false;
    QTest::newRow("left for good") << 7 << false << false << false;
    QTest::newRow("left for good while reconnecting") << 7 << false << true << true;
    QTest::newRow("after a transfer, class page left") << 12 << true << false << true;
}

// How much of the class a logout leaves: the class page's own exit, a room transfer and the
// reconnect state keep it; every other source starts the class state over.
void TestClassState::logoutResetBySource()
{
    QFETCH(int, source);
    QFETCH(bool, transfer);
    QFETCH(bool, reconnecting);
    QFETCH(bool, kept);
    Lumora app;
    ClassroomController &c = app.classroom();
    c.sessionSn = QStringLiteral("S1");
    c.userSessionData = QJsonObject{{"roomType", "1"}};
    c.loginRole = K::ROLE_STUDENT;
    c.loginRetry = false;
    c.isTransfer = transfer;
    c.unplugLoginRetry = reconnecting;
    c.startLoadingPpt = true;
    c.chatHistory = QStringList{QStringLiteral("hello")};
    c.classLogout().logout(source);
    QVERIFY(c.logoutFlag);
    // Without a connection nothing is reported.
    QCOMPARE(app.updateUserService->sendCount(), 0);
    QVERIFY(!c.startLoadingPpt);
    QVERIFY(c.chatHistory.isEmpty());
    QVERIFY(c.loginEventFlag);
    QCOMPARE(c.sessionSn == QLatin1String("S1"), kept);
    QCOMPARE(c.userSessionData.has_value(), kept);
    QCOMPARE(c.loginRole == K::ROLE_STUDENT, kept);
    QCOMPARE(c.loginRetry, !kept);
    // A transfer's mark lasts until the next full reset.
    QCOMPARE(c.isTransfer, transfer && kept);
    // The next class entry resets in full and clears the mark.
    c.unplugLoginRetry = false;
    c.classLogout().reset();
    QVERIFY(c.sessionSn.isEmpty() && !c.userSessionData && !c.isTransfer && c.loginRetry);
}

// Every enter reply starts from a reset class: a refusal of the last class leaves no trace.
void TestClassState::enterReplyResetsTheClass()
{
    Lumora app;
    ClassroomController &c = app.classroom();
    c.sessionSn = QStringLiteral("S1");
    c.loginRetry = false;
    c.loginRole = K::ROLE_COORDINATOR;
    c.userSessionData = QJsonObject{{"roomType", "1"}};
    app.member().setEnterSessionData(QStringLiteral(R"({"result":{"canView":false}})"));
    QCOMPARE(c.sessionSn, QString());
    QVERIFY(c.loginRetry);
    QVERIFY(c.loginRole.isEmpty());
    QVERIFY(!c.userSessionData);
}

QTEST_MAIN(TestClassState)
#include "tst_classstate.moc"
