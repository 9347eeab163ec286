// The class over rtmfp against the local service: a class session record that asks for
// protocol "1" enters over the media port's UDP side, and the presenter's pictures show; with
// that side silent, or answering the session but never the connect, the rtmfp time-out moves
// the class on to rtmp.
#include "ClassFixture.h"

#include "features/media/TileStream.h"
#include "rtmp/NetConnection.h"
#include "rtmp/NetStream.h"
#include "rtmp/RtmfpClientLink.h"
#include "rtmp/SharedObject.h"
#include "widgets/VideoDisplay.h"
#include "widgets/VideoSurface.h"

#include <QJsonArray>
#include <QTest>

using K = KavantConstants;

namespace {
// The fixture class whose session record asks for protocol "1", entered as a member from the app.
void setUpClass5021(ClassroomController &c)
{
    c.sessionSn = QStringLiteral("5021");
    c.sessionRoomId = QStringLiteral("room5021");
    c.sessionRoomRandStr = QStringLiteral("r5021");
    c.classType = 1;
    c.userSn = QStringLiteral("30001");
    c.launchFromAndroidFlag = true;
}
} // namespace

class TestRtmfpClassE2e : public QObject
{
    Q_OBJECT

    LocalService m_service;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_service.start(), qPrintable(m_service.errorString()));
        QVERIFY(loadEnglishBundle());
    }
    void init() { QVERIFY(resetClassWorld(m_service)); }
    void cleanupTestCase() { m_service.resetMedia(); }

    void entersOverRtmfpOrFallsBack_data()
    {
        QTest::addColumn<QString>("udpMode");
        QTest::addColumn<QString>("carrier");
        QTest::addColumn<QStringList>("attempts"); // the connects the service saw, in order
        QTest::newRow("UDP side answers") << "normal" << "rtmfp" << QStringList{"rtmfp accepted"};
        QTest::newRow("UDP side silent") << "refuse" << "rtmp" << QStringList{"rtmp accepted"};
        QTest::newRow("connect over rtmfp unanswered")
            << "silent" << "rtmp" << QStringList{"rtmfp left", "rtmp accepted"};
    }
    void entersOverRtmfpOrFallsBack()
    {
        QFETCH(QString, udpMode);
        QFETCH(QString, carrier);
        QFETCH(QStringList, attempts);
        QVERIFY(m_service.setMediaMode(udpMode, QStringLiteral("rtmfp")));
        K::RTMFP_TIME_OUT = 2000;
        Lumora app;
        app.webAuthHostName = m_service.host();
        app.FMSProtocolList = {QStringLiteral("rtmfp"), QStringLiteral("rtmp"), QStringLiteral("rtmpt")};
        app.FMSDefaultProtocol = QStringLiteral("rtmp");
        ClassroomController &c = app.classroom();
        setUpClass5021(c);
        QSignalSpy connected(&c, &ClassroomController::classConnected);
        QSignalSpy status(&c, &ClassroomController::connectionStatus);
        c.entry().processAfterLoadInitSetup();
        QVERIFY(connected.wait(15000) || !connected.isEmpty());
        QCOMPARE(c.FMSCurProtocol, carrier);
        QVERIFY(c.nc && c.nc->isConnected());
        QVERIFY(c.nc->uri().startsWith(carrier + QStringLiteral("://")));
        // What the member sees of the class: the participants object with its own slot.
        QVERIFY(c.users_so);
        QTRY_VERIFY_WITH_TIMEOUT(c.users_so->isConnected(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(c.users_so->hasProperty(c.loginUsername), 5000);
        QCOMPARE(status.size(), 1); // only the success: the fallback came from the timer

        QStringList seen;
        for (const QJsonValue &v : m_service.mediaConnects()) {
            const QJsonObject e = v.toObject();
            if (e.value(QStringLiteral("appName")).toString() != K::APP_NAME)
                continue;
            const QString scheme = e.value(QStringLiteral("tcUrl")).toString().section(u':', 0, 0);
            seen << scheme + (e.value(QStringLiteral("accepted")).toBool() ? QStringLiteral(" accepted")
                                                                          : QStringLiteral(" left"));
        }
        QCOMPARE(seen, attempts);
        c.logoutFlag = true;
    }

    // The coordinator publishes a clip: over rtmfp their tile shows pictures, more and more of
    // them, decoded from media read on the connection's media I/O thread.
    void showsThePresenterOverRtmfp()
    {
        QVERIFY(m_service.setMediaMode(QStringLiteral("normal"), QStringLiteral("rtmfp")));
        Lumora app;
        app.webAuthHostName = m_service.host();
        app.FMSProtocolList = {QStringLiteral("rtmfp"), QStringLiteral("rtmp"), QStringLiteral("rtmpt")};
        ClassroomController &c = app.classroom();
        setUpClass5021(c);
        QSignalSpy connected(&c, &ClassroomController::classConnected);
        c.entry().processAfterLoadInitSetup();
        QVERIFY(connected.wait(15000) || !connected.isEmpty());
        QCOMPARE(c.FMSCurProtocol, QStringLiteral("rtmfp"));
        QVERIFY(qobject_cast<rtmp::RtmfpClientLink *>(c.nc->link()));
        QTRY_VERIFY_WITH_TIMEOUT(c.users_so && c.users_so->hasProperty(c.loginUsername), 10000);

        const QJsonObject joined = m_service.mediaControl(QStringLiteral("participant"),
                                                          {{"room", c.currentClassRoom},
                                                           {"action", "join"},
                                                           {"user", "Teacher Tom~80001"},
                                                           {"role", "coordinator"},
                                                           {"publish", "1"}});
        QVERIFY2(joined.value(QStringLiteral("ok")).toBool(), qPrintable(c.currentClassRoom));
        QTRY_VERIFY_WITH_TIMEOUT(c.presenterVideo && c.presenterVideo->userName.startsWith(u"Teacher Tom~"), 15000);
        VideoDisplay *presenter = c.presenterVideo;
        QTRY_VERIFY_WITH_TIMEOUT(presenter->video()->pictureCount() > 0, 15000);
        const auto seen = presenter->video()->pictureCount();
        QTRY_VERIFY_WITH_TIMEOUT(presenter->video()->pictureCount() > seen + 5, 15000);
        // The tile takes its media through a media handler, so they went by the I/O thread.
        TileStream *stream = TileStream::streamOf(presenter);
        QVERIFY(stream && stream->netStream() && stream->netStream()->streamId() != 0);
        c.logoutFlag = true;
    }
};

QTEST_MAIN(TestRtmfpClassE2e)
#include "tst_rtmfpclass_e2e.moc"
