#include "core/KavantConstants.h"
#include "core/model/KavantModelLocator.h"
#include "ui/Lumora.h"

#include <QTest>
#include <QTimer>

using K = KavantConstants;

// How the class session record lands in the application state. The login kind is left at
// testing with no demonstration account, so applying a record opens no connection.
class TestSessionRecord : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { K::resetSettings(); }
    void shortSessionMinutes_data();
    void shortSessionMinutes();
    void settings();
    void sendLimitOutlivesTheClass();
    void protocolListAcrossClasses();
    void microphoneGain_data();
    void microphoneGain();
    void pageSwitches_data();
    void pageSwitches();
};

void TestSessionRecord::shortSessionMinutes_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<bool>("warningFlag");
    QTest::addColumn<double>("warningMin");
    QTest::newRow("ten minutes, start 55")
        << R"({"roomType":"24","role":"user","sessionStartTime":"2026-12-26-19-55-00"})" << false << 6.0;
    QTest::newRow("twenty minutes, start 10")
        << R"({"roomType":"26","role":"user","sessionStartTime":"2026-12-26-19-10-00"})" << false << 29.0;
    QTest::newRow("five parts") << R"({"roomType":"24","role":"user","sessionStartTime":"2026-12-26-19-55"})"
                                << true << -1.0;
    QTest::newRow("host") << R"({"roomType":"24","role":"host","sessionStartTime":"2026-12-26-19-55-00"})"
                          << true << -1.0;
    QTest::newRow("normal room")
        << R"({"roomType":"1","role":"user","sessionStartTime":"2026-12-26-19-55-00"})" << true << -1.0;
}

void TestSessionRecord::shortSessionMinutes()
{
    QFETCH(QString, record);
    QFETCH(bool, warningFlag);
    QFETCH(double, warningMin);
    Lumora app;
    app.classroom().entry().setLoginData(record);
    QCOMPARE(app.classroom().shortSession10MinWarningTimerFlag, warningFlag);
    QCOMPARE(app.classroom().sessionWarningTimeMin, warningMin);
    QCOMPARE(app.classroom().sessionFeedBackTimeMin, warningMin);
}

void TestSessionRecord::settings()
{
    Lumora app;
    app.autoMicGainMode = true;
    app.classroom().entry().setLoginData(
        QStringLiteral(R"({"role":"host","ename":"  Amy  ","showName":"Y","displayName":"Teacher A",
        "micGainSetting":"0","codec":"1","streamFormatPrefix":"mp4","streamFormat":"flv","fmsVersion":"4,5,1",
        "roomType":"4","tokenStatus":"N","resizeVideoWinow":"Y","showZoomVideo":"Y","recordType":"0"})"));
    QCOMPARE(app.classroom().loginRole, K::ROLE_COORDINATOR);
    QCOMPARE(app.classroom().userSessionData->value("ename").toString(), QStringLiteral("Teacher A"));
    QCOMPARE(app.classroom().oldMicGain.value_or(-1), 60.0);
    QCOMPARE(K::AUDIO_CODEC, QStringLiteral("Speex"));
    QCOMPARE(K::PLAYBACK_FILE_FORMAT_PREFIX, QStringLiteral("mp4:"));
    QCOMPARE(K::PLAYBACK_FILE_FORMAT, QStringLiteral(".flv"));
    QCOMPARE(app.classroom().fmsVersion, 4.5);
    QVERIFY(app.classroom().textDelayMode);
    QVERIFY(!app.classroom().allowedToTalk);
    QVERIFY(!app.classroom().recordStatus);
    QVERIFY(app.classroom().bwUploadTestFlag);
    QCOMPARE(app.classroom().videoQuality, 55.0);
    QCOMPARE(app.classroom().serverToClientBW, 65000.0);
    QCOMPARE(K::CLIENT_TO_SERVER_BANDWIDTH, 60000.0);
    QCOMPARE(app.classroom().authFlag, QStringLiteral("0"));

    Lumora student;
    student.classroom().entry().setLoginData(QStringLiteral(R"({"role":"user","ename":" Bo "})"));
    QCOMPARE(student.classroom().userSessionData->value("ename").toString(), QStringLiteral("Bo"));
    QVERIFY(!student.classroom().bwUploadTestFlag);
    QVERIFY(!student.classroom().textDelayMode);
}

void TestSessionRecord::sendLimitOutlivesTheClass()
{
    Lumora first;
    first.classroom().entry().setLoginData(QStringLiteral(R"({"role":"user","clientToServerBandwidth":"44000"})"));
    Lumora second;
    second.classroom().entry().setLoginData(QStringLiteral(R"({"role":"user"})"));
    QCOMPARE(K::CLIENT_TO_SERVER_BANDWIDTH, 44000.0);
}

void TestSessionRecord::protocolListAcrossClasses()
{
    Lumora app;
    app.FMSDefaultProtocol = QStringLiteral("rtmp");
    app.FMSProtocolList = {QStringLiteral("rtmfp"), QStringLiteral("rtmp"), QStringLiteral("rtmpt")};
    app.classroom().entry().setLoginData(QStringLiteral(R"({"role":"user","protocol":"2"})"));
    QCOMPARE(app.FMSProtocolList, (QStringList{"rtmp", "rtmpt"}));
    // A later class asking for rtmfp finds it cut away and gets the default alone.
    app.classroom().entry().setLoginData(QStringLiteral(R"({"role":"user","protocol":"1"})"));
    QCOMPARE(app.FMSProtocolList, (QStringList{"rtmp"}));
    // A webcast session always starts with rtmp.
    Lumora webcast;
    webcast.FMSDefaultProtocol = QStringLiteral("rtmpt");
    webcast.FMSProtocolList = {QStringLiteral("rtmfp"), QStringLiteral("rtmp"), QStringLiteral("rtmpt")};
    webcast.classroom().entry().setLoginData(
        QStringLiteral(R"({"role":"user","protocol":"1","lobbySession":"Y","roomType":"10"})"));
    QCOMPARE(webcast.FMSProtocolList, (QStringList{"rtmp", "rtmpt"}));
}

void TestSessionRecord::microphoneGain_data()
{
    QTest::addColumn<bool>("autoGain");
    QTest::addColumn<QString>("record");
    QTest::addColumn<double>("gain"); // -1: none taken
    QTest::newRow("auto, 75") << true << R"({"micGainSetting":"75"})" << 75.0;
    QTest::newRow("auto, 0") << true << R"({"micGainSetting":"0"})" << 60.0;
    QTest::newRow("auto, negative") << true << R"({"micGainSetting":"-5"})" << 60.0;
    QTest::newRow("auto, absent") << true << R"({"role":"user"})" << 60.0;
    QTest::newRow("manual, 75") << false << R"({"micGainSetting":"75"})" << -1.0;
}

// The record's gain is taken only in the automatic gain mode, 60 when it carries none; the
// volume sliders fall back to their defaults when the record has no settings.
void TestSessionRecord::microphoneGain()
{
    QFETCH(bool, autoGain);
    QFETCH(QString, record);
    QFETCH(double, gain);
    Lumora app;
    app.autoMicGainMode = autoGain;
    QObject microphone;
    app.classroom().microphone = &microphone;
    app.classroom().micGain = 80;
    app.classroom().entry().setLoginData(record);
    QCOMPARE(app.classroom().oldMicGain.value_or(-1), gain);
    QCOMPARE(app.classroom().micGain, gain < 0 ? 80.0 : gain);
    QCOMPARE(app.classroom().micVolume, K::MIC_DEFAULT_VOL);
    QCOMPARE(app.classroom().speakerVolume, K::SPEAKER_DEFAULT_VOL);
    app.classroom().microphone = nullptr;
}

void TestSessionRecord::pageSwitches_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<bool>("poll");
    QTest::addColumn<bool>("demoPicture");
    QTest::addColumn<bool>("reload");
    QTest::addColumn<bool>("pages");
    QTest::addColumn<double>("helpAlpha");
    QTest::addColumn<bool>("teachingNotes");
    QTest::addColumn<bool>("muteButton");
    QTest::addColumn<bool>("panel");
    QTest::newRow("student, all on") << R"({"role":"user","roomType":"1"})" << true << false << true << true
                                     << 1.0 << false << true << true;
    QTest::newRow("student, all off")
        << R"({"role":"user","roomType":"1","poll":"N","uploadFile":"N","selectPage":"N","helpBar":"N","memberArea":"N"})"
        << false << false << false << false << 0.4 << false << true << false;
    QTest::newRow("staff") << R"({"role":"staff","roomType":"1"})" << true << true << true << true << 1.0
                           << true << true << true;
    QTest::newRow("host in a webcast") << R"({"role":"host","roomType":"10","lobbySession":"Y"})" << true
                                       << false << true << true << 1.0 << true << false << true;
}

void TestSessionRecord::pageSwitches()
{
    QFETCH(QString, record);
    QFETCH(bool, poll);
    QFETCH(bool, demoPicture);
    QFETCH(bool, reload);
    QFETCH(bool, pages);
    QFETCH(double, helpAlpha);
    QFETCH(bool, teachingNotes);
    QFETCH(bool, muteButton);
    QFETCH(bool, panel);
    Lumora app;
    ClassroomController &c = app.classroom();
    c.participants().participantPanel()->show();
    c.entry().setLoginData(record);
    QCOMPARE(c.tools().pollButtonVisible, poll);
    QCOMPARE(c.demoPictureButtonVisible, demoPicture);
    QCOMPARE(c.materialReloadVisible, reload);
    QCOMPARE(c.pageButtonsEnabled, pages);
    QCOMPARE(c.helpBarAlpha, helpAlpha);
    QCOMPARE(c.teachingNotesVisible, teachingNotes);
    QCOMPARE(c.micMuteButtonVisible, muteButton);
    QCOMPARE(c.participants().participantPanel()->height() > 0 || !c.participants().participantPanel()->isHidden(), panel);
    // A normal room makes the talk-time pair and runs the synchronisation at once.
    const bool normal = c.roomType == K::ROOM_TYPE_NORMAL;
    QCOMPARE(c.timers().syncTalkTimeTimer && c.timers().syncTalkTimeTimer->isActive(), normal);
    QCOMPARE(c.timers().talkTimeTimer && !c.timers().talkTimeTimer->isActive(), normal);
}

QTEST_MAIN(TestSessionRecord)
#include "tst_sessionrecord.moc"
