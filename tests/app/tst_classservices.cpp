#include "LocalService.h"

#include "core/KavantConstants.h"
#include "core/model/KavantModelLocator.h"
#include "core/platform/Platform.h"
#include "features/media/FrameSource.h"
#include "features/media/MediaController.h"
#include "features/media/MediaDevices.h"
#include "rtmp/ClientCallTable.h"
#include "rtmp/NetConnection.h"
#include "ui/Lumora.h"
#include "ui/dialogs/AlertForm.h"
#include "widgets/VideoDisplay.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <utility>

using K = KavantConstants;

Q_DECLARE_METATYPE(Platform::NetworkInterface)
Q_DECLARE_METATYPE(QList<rtmp::AmfValue>)

namespace {

// A TCP relay in front of the media server whose side towards the client can stop reading: with
// its tiny receive buffer, what the client sends then piles up on the client's side.
class StallingRelay : public QObject
{
public:
    bool listen(const QString &target)
    {
        m_target = target;
        QObject::connect(&m_server, &QTcpServer::newConnection, this, &StallingRelay::accept);
        return m_server.listen(QHostAddress::LocalHost);
    }
    QString host() const { return QStringLiteral("127.0.0.1:%1").arg(m_server.serverPort()); }
    void setStalled(bool on)
    {
        m_stalled = on;
        if (on)
            return;
        for (const auto &[client, upstream] : std::as_const(m_pairs))
            if (client && upstream)
                upstream->write(client->readAll());
    }

private:
    void accept()
    {
        while (QTcpSocket *client = m_server.nextPendingConnection()) {
            client->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4096);
            client->setReadBufferSize(4096);
            auto *upstream = new QTcpSocket(client);
            QObject::connect(client, &QTcpSocket::readyRead, upstream, [this, client, upstream] {
                if (!m_stalled)
                    upstream->write(client->readAll());
            });
            QObject::connect(upstream, &QTcpSocket::readyRead, client,
                             [client, upstream] { client->write(upstream->readAll()); });
            QObject::connect(upstream, &QTcpSocket::disconnected, client, &QTcpSocket::disconnectFromHost);
            QObject::connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
            const int colon = int(m_target.lastIndexOf(QLatin1Char(':')));
            upstream->connectToHost(m_target.left(colon), quint16(m_target.mid(colon + 1).toUInt()));
            m_pairs.emplaceBack(client, upstream);
        }
    }

    QTcpServer m_server;
    QString m_target;
    bool m_stalled = false;
    QList<std::pair<QPointer<QTcpSocket>, QPointer<QTcpSocket>>> m_pairs;
};

} // namespace

// The classroom's own speed test against the local service's device-check application (its
// answer delays steer the tiers), the answer to the server's statistics request, the session
// log and the other classroom web reports as the service received them, the Wi-Fi check and the
// welcome text.
class TestClassServices : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void bandwidthTiers_data();
    void bandwidthTiers();
    void secondTestMeasuresAfresh();
    void unansweredAfterLeaving();
    void restartWhileRunning();
    void deviceCheckUnreachable();
    void statisticsAnswer_data();
    void statisticsAnswer();
    void statisticsLiveDelay();
    void sessionLogRule_data();
    void sessionLogRule();
    void reportsAfterConnect();
    void brandedAttendance();
    void wifiCheck_data();
    void wifiCheck();
    void feedbackMinute_data();
    void feedbackMinute();
    void clockAndStaffNames();
    void videoOffByRecord();
    void toolsByRole_data();
    void toolsByRole();
    void clapButton();
    void roomTransfer_data();
    void roomTransfer();
    void loginReportsMicrophone();
    void cueTexts_data();
    void cueTexts();
    void mainVideoSwitch_data();
    void mainVideoSwitch();
    void webcastPresenterArrives();
    void chatInputWhilePending();
    void navTabRule_data();
    void navTabRule();
    void consoleCalls_data();
    void consoleCalls();
    void talkTimeIntervals();
    void reentryShowsHost_data();
    void reentryShowsHost();

private:
    bool writeClasses();
    bool enterClass(Lumora &app, const QString &sn);
    QJsonArray calls(const QString &user, const QString &name) const
    {
        return m_service.mediaControl(QStringLiteral("calls"), {{"user", user}, {"name", name}})
            .value(QStringLiteral("calls"))
            .toArray();
    }
    // The values of a recorded call's arguments.
    static QJsonArray argsOf(const QJsonValue &call)
    {
        QJsonArray out;
        for (const QJsonValue &a : call.toObject().value(QStringLiteral("args")).toArray())
            out.append(a.toObject().value(QStringLiteral("value")));
        return out;
    }
    // The classroom web requests of one action, each as "name=value" fields in order.
    QList<QStringList> webRequests(const QString &action) const;
    LocalService m_service;
    StallingRelay m_relay;
};

void TestClassServices::initTestCase()
{
    QVERIFY2(m_service.start(), qPrintable(m_service.errorString()));
    QVERIFY(m_relay.listen(m_service.mediaHost()));
    QVERIFY(writeClasses());
    QFile f(QStringLiteral(":/bundles/bundle_en_US.txt"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    KavantModelLocator::getInstance()->bundle = QJsonDocument::fromJson(f.readAll()).object();
}

void TestClassServices::init()
{
    KavantConstants::resetSettings();
    KavantModelLocator::getInstance()->config = QJsonObject{{QStringLiteral("loaded"), true}};
    QVERIFY(m_service.resetClassWebRequests());
    QVERIFY(m_service.resetMedia());
}

void TestClassServices::cleanup()
{
    K::PRODUCT_MODE = K::PRODUCT_NORMAL;
    Platform::instance().resetToHost();
}

// The fixture classes, with the speed test switched on for the student class 5001 and the
// host's class 5010 (a coordinator measures upload), and a class 5101 whose welcome text looks
// like markup.
bool TestClassServices::writeClasses()
{
    QFile in(QStringLiteral(LUMORA_SOURCE_DIR "/service/data/fixtures/classes/classes.json"));
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QJsonObject all = QJsonDocument::fromJson(in.readAll()).object();
    QJsonArray classes = all.value(QStringLiteral("classes")).toArray();
    QJsonObject markup;
    for (int i = 0; i < classes.size(); ++i) {
        QJsonObject c = classes.at(i).toObject();
        const QString sn = c.value(QStringLiteral("sessionSn")).toString();
        if (sn != QLatin1String("5001") && sn != QLatin1String("5010"))
            continue;
        QJsonObject record = c.value(QStringLiteral("record")).toObject();
        record.insert(QStringLiteral("deviceWizardShow"), QStringLiteral("N"));
        c.insert(QStringLiteral("record"), record);
        classes[i] = c;
        if (sn == QLatin1String("5001")) {
            markup = c;
            record.insert(QStringLiteral("deviceWizardShow"), QStringLiteral("Y"));
            record.insert(QStringLiteral("welcomeMsg"), QStringLiteral("<h5>Hi</h5> & <b>welcome</b>"));
            markup.insert(QStringLiteral("record"), record);
            markup.insert(QStringLiteral("sessionSn"), QStringLiteral("5101"));
            markup.insert(QStringLiteral("sessionRoomId"), QStringLiteral("room5101"));
            markup.insert(QStringLiteral("sessionRoomRandStr"), QStringLiteral("r5101"));
        }
    }
    classes.append(markup);
    // 5102: the record switches the main video off.
    QJsonObject videoOff = markup;
    QJsonObject record = videoOff.value(QStringLiteral("record")).toObject();
    record.insert(QStringLiteral("openVideo"), QStringLiteral("N"));
    videoOff.insert(QStringLiteral("record"), record);
    videoOff.insert(QStringLiteral("sessionSn"), QStringLiteral("5102"));
    videoOff.insert(QStringLiteral("sessionRoomId"), QStringLiteral("room5102"));
    videoOff.insert(QStringLiteral("sessionRoomRandStr"), QStringLiteral("r5102"));
    classes.append(videoOff);
    // Variants of the host's class 5010 and the student's 5101: 5103 recorded, 5104 with the main
    // video off by the record, 5105 without a control panel.
    const auto variant = [&classes](const QString &from, const QString &sn, const QString &key,
                                    const QString &value) {
        for (const QJsonValue &v : std::as_const(classes)) {
            QJsonObject c = v.toObject();
            if (c.value(QStringLiteral("sessionSn")).toString() != from)
                continue;
            QJsonObject r = c.value(QStringLiteral("record")).toObject();
            r.insert(key, value);
            r.insert(QStringLiteral("deviceWizardShow"), QStringLiteral("Y"));
            c.insert(QStringLiteral("record"), r);
            c.insert(QStringLiteral("sessionSn"), sn);
            c.insert(QStringLiteral("sessionRoomId"), QString(QStringLiteral("room") + sn));
            c.insert(QStringLiteral("sessionRoomRandStr"), QString(QStringLiteral("r") + sn));
            classes.append(c);
            return;
        }
    };
    variant(QStringLiteral("5010"), QStringLiteral("5103"), QStringLiteral("recordType"),
            QStringLiteral("1"));
    variant(QStringLiteral("5010"), QStringLiteral("5104"), QStringLiteral("openVideo"), QStringLiteral("N"));
    variant(QStringLiteral("5101"), QStringLiteral("5105"), QStringLiteral("controlPanel"),
            QStringLiteral("N"));
    // 5107: the host's class reached through the stalling relay.
    variant(QStringLiteral("5010"), QStringLiteral("5107"), QStringLiteral("server"), m_relay.host());
    // 5106: the webcast 5005 without attendee video, where the main video is the presenter's alone.
    variant(QStringLiteral("5005"), QStringLiteral("5106"), QStringLiteral("showAttendeeVideo"),
            QStringLiteral("N"));
    all.insert(QStringLiteral("classes"), classes);
    const QString dir = m_service.overlayDir() + QStringLiteral("/fixtures/classes");
    QDir().mkpath(dir);
    QFile out(dir + QStringLiteral("/classes.json"));
    return out.open(QIODevice::WriteOnly) && out.write(QJsonDocument(all).toJson()) > 0;
}

bool TestClassServices::enterClass(Lumora &app, const QString &sn)
{
    app.webAuthHostName = m_service.host();
    app.FMSProtocolList = {QStringLiteral("rtmp")};
    app.FMSDefaultProtocol = QStringLiteral("rtmp");
    ClassroomController &c = app.classroom();
    c.sessionSn = sn;
    c.sessionRoomId = QStringLiteral("room") + sn;
    c.sessionRoomRandStr = QStringLiteral("r") + sn;
    c.classType = 1;
    c.userSn = QStringLiteral("30001");
    c.launchFromAndroidFlag = true;
    QSignalSpy connected(&c, &ClassroomController::classConnected);
    c.entry().processAfterLoadInitSetup();
    return connected.wait(10000) || !connected.isEmpty();
}

QList<QStringList> TestClassServices::webRequests(const QString &action) const
{
    QList<QStringList> out;
    for (const QJsonValue &r : m_service.classWebRequests()) {
        QStringList fields;
        bool match = false;
        for (const QJsonValue &f : r.toObject().value(QStringLiteral("fields")).toArray()) {
            const QString name = f.toObject().value(QStringLiteral("name")).toString();
            const QString value = f.toObject().value(QStringLiteral("value")).toString();
            fields << name + QLatin1Char('=') + value;
            match |= name == QLatin1String("action") && value == action;
        }
        if (match && r.toObject().value(QStringLiteral("status")).toInt() == 200)
            out << fields;
    }
    return out;
}

void TestClassServices::bandwidthTiers_data()
{
    QTest::addColumn<QString>("sn");
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<bool>("camera");
    QTest::addColumn<double>("limit");
    QTest::addColumn<double>("receiveFps");
    QTest::addColumn<bool>("lowUser");
    QTest::addColumn<double>("videoBandwidth");
    QTest::addColumn<QString>("logStart");
    QTest::addColumn<QSize>("cameraSize"); // the camera's capture size and rate afterwards
    QTest::addColumn<int>("cameraFps");
    // -1: as the class record set it (the host's record has its own large-window values).
    // Two answers in flight: a delay of d ms measures about 8 000 000 / d bytes per second.
    QTest::newRow("download below 100")
        << "5001" << 2000 << false << 20000.0 << 2.0 << true << 18000.0 << "Down " << QSize() << 0;
    QTest::newRow("download 100 to 500")
        << "5001" << 1000 << false << 25000.0 << 3.0 << true << 18000.0 << "Down " << QSize() << 0;
    QTest::newRow("download 500 to 1000")
        << "5001" << 300 << false << 25000.0 << 4.0 << true << 18000.0 << "Down " << QSize() << 0;
    QTest::newRow("download 1000 and above")
        << "5001" << 0 << false << -1.0 << 6.0 << false << -1.0 << "Down " << QSize() << 0;
    QTest::newRow("upload below 100, camera")
        << "5010" << 2000 << true << 20000.0 << 6.0 << false << 13000.0 << "Up " << QSize(158, 135) << 3;
    QTest::newRow("upload 100 to 250, camera")
        << "5010" << 700 << true << 25000.0 << 6.0 << false << 16000.0 << "Up " << QSize(158, 135) << 6;
    QTest::newRow("upload 100 to 250, no camera")
        << "5010" << 700 << false << 25000.0 << 6.0 << false << -1.0 << "Up " << QSize() << 0;
    QTest::newRow("upload 250 and above") << "5010" << 0 << true << -1.0 << 6.0 << false << -1.0 << "Up "
                                          << QSize(640, 480) << 6; // the record's large window
    // No answer within the window: no result, nothing changes.
    QTest::newRow("download unanswered") << "5001" << 8000 << false << -1.0 << 6.0 << false << -1.0
                                         << "unable to test bandwidth" << QSize() << 0;
    QTest::newRow("upload unanswered") << "5010" << 8000 << false << -1.0 << 6.0 << false << -1.0
                                       << "unable to send data to server" << QSize() << 0;
}

void TestClassServices::bandwidthTiers()
{
    QFETCH(QString, sn);
    QFETCH(int, delayMs);
    QFETCH(bool, camera);
    QFETCH(double, limit);
    QFETCH(double, receiveFps);
    QFETCH(bool, lowUser);
    QFETCH(double, videoBandwidth);
    QFETCH(QString, logStart);
    QFETCH(QSize, cameraSize);
    QFETCH(int, cameraFps);
    QVERIFY(!m_service.mediaControl(QStringLiteral("devicecheck"), {{"delay", QString::number(delayMs)}})
                 .isEmpty());
    Lumora app;
    // The media room takes the synthetic camera with the class login; a row without one has none.
    if (camera)
        app.media().devices().makeFrameSource = [] {
            return static_cast<FrameSource *>(new SyntheticCamera);
        };
    else
        app.media().devices().makeFrameSource = [] { return static_cast<FrameSource *>(nullptr); };
    QSignalSpy tested(&app.classroom(), &ClassroomController::bandwidthTested);
    QVERIFY(enterClass(app, sn));
    ClassroomController &c = app.classroom();
    QCOMPARE(c.bandwidthTest().bandwidthTestRuns, 1);
    const double recordLimit = c.serverToClientBW;
    const bool changed = limit >= 0;
    if (!changed)
        limit = recordLimit;
    if (videoBandwidth < 0)
        videoBandwidth = c.videoBandwidth;
    QCOMPARE(c.bandwidthTest().bwUrl,
             QStringLiteral("rtmp://") + app.FMSHost + QStringLiteral("/kavantdevicecheck/devchk1"));
    QVERIFY(tested.wait(20000) || !tested.isEmpty());
    QCOMPARE(c.bandwidthTest().testUpload, sn == QLatin1String("5010"));
    QVERIFY(!c.bandwidthTest().bw_nc);
    QCOMPARE(c.serverToClientBW, limit);
    QCOMPARE(c.bandwidthTest().receiveVideoFPS, receiveFps);
    QCOMPARE(c.bandwidthTest().lowBWUser, lowUser);
    QCOMPARE(c.videoBandwidth, videoBandwidth);
    // The tier reaches the camera: its capture size and rate, not only the fields.
    if (camera) {
        QVERIFY(app.media().devices().camera());
        QCOMPARE(QSize(app.media().devices().camera()->width(), app.media().devices().camera()->height()),
                 cameraSize);
        QCOMPARE(app.media().devices().camera()->fps(), cameraFps);
        QCOMPARE(app.media().devices().camera()->bandwidth(), int(videoBandwidth));
    }

    const QString user = c.loggedInSuccessUserName;
    const bool answered = !logStart.startsWith(QLatin1String("unable"));
    QTRY_VERIFY_WITH_TIMEOUT(!webRequests(QStringLiteral("addSessionLog")).isEmpty(), 5000);
    QStringList logs;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            logs.clear();
            for (const QStringList &r : webRequests(QStringLiteral("addSessionLog"))) {
                if (r.contains(QStringLiteral("event=Bandwidth")))
                    logs << r.filter(QStringLiteral("content=")).value(0).mid(8);
            }
            return !logs.isEmpty();
        }(),
        5000);
    QCOMPARE(logs.size(), 1);
    QVERIFY2(logs.first().startsWith(logStart), qPrintable(logs.first()));
    if (!answered) {
        QCOMPARE(calls(user, QStringLiteral("bwFromClient")).size(), 0);
        QCOMPARE(c.bandwidthTest().bwOutCtr + c.bandwidthTest().bwInCtr, 0.0);
        return;
    }
    if (logStart == QLatin1String("Up ")) {
        QCOMPARE(logs.first(), QStringLiteral("Up %1 Down %2 Video %3")
                                   .arg(qint64(c.bandwidthTest().bwUpload))
                                   .arg(qint64(c.bandwidthTest().bwDownload))
                                   .arg(qint64(videoBandwidth)));
        QCOMPARE(c.bandwidthTest().bwDownload, std::floor(c.bandwidthTest().bwUpload * 2.5 + 0.5));
    } else {
        QCOMPARE(logs.first(), QStringLiteral("Down %1 S->C %2%3")
                                   .arg(qint64(c.bandwidthTest().bwDownload))
                                   .arg(qint64(limit))
                                   .arg(lowUser ? QStringLiteral(" lowBWUser ") : QString()));
    }
    // The report and the limits as the classroom received them.
    QTRY_COMPARE_WITH_TIMEOUT(calls(user, QStringLiteral("bwFromClient")).size(), 1, 5000);
    const QJsonArray report = argsOf(calls(user, QStringLiteral("bwFromClient")).at(0));
    QCOMPARE(report.at(0).toString(), user);
    QCOMPARE(report.at(1).toDouble(), c.bandwidthTest().bwDownload);
    QCOMPARE(c.bandwidthTest().returnedBW, c.bandwidthTest().bwDownload);
    const QJsonArray limits = calls(user, QStringLiteral("setBandwidthLimit"));
    QCOMPARE(limits.size(), changed ? 2 : 1);
    const QJsonArray last = argsOf(limits.last());
    QCOMPARE(last.at(0).toDouble(), limit);
    QCOMPARE(last.at(1).toDouble(), K::CLIENT_TO_SERVER_BANDWIDTH);
    // At most two requests were in flight: one more request than answers counted, twice.
    const QJsonObject device = m_service.mediaControl(QStringLiteral("devicecheck"));
    const int requests = device.value(c.bandwidthTest().testUpload ? "recData" : "echoData").toInt();
    QCOMPARE(double(requests),
             (c.bandwidthTest().testUpload ? c.bandwidthTest().bwOutCtr : c.bandwidthTest().bwInCtr) + 2);
}

void TestClassServices::secondTestMeasuresAfresh()
{
    QVERIFY(!m_service.mediaControl(QStringLiteral("devicecheck"), {{"delay", "2000"}}).isEmpty());
    Lumora app;
    QSignalSpy tested(&app.classroom(), &ClassroomController::bandwidthTested);
    QVERIFY(enterClass(app, QStringLiteral("5001")));
    QVERIFY(tested.wait(20000) || !tested.isEmpty());
    ClassroomController &c = app.classroom();
    QVERIFY(c.bandwidthTest().bwDownload < 100);
    QVERIFY(!m_service.mediaControl(QStringLiteral("devicecheck"), {{"delay", "0"}}).isEmpty());
    c.bandwidthTest().testBandwidthSpeed();
    QCOMPARE(c.bandwidthTest().bwDownload, 0.0);
    QCOMPARE(c.bandwidthTest().bwInCtr, 0.0);
    QVERIFY(tested.wait(20000) || tested.size() == 2);
    QCOMPARE(tested.size(), 2);
    QVERIFY2(c.bandwidthTest().bwDownload >= 1000, qPrintable(QString::number(c.bandwidthTest().bwDownload)));
    // The first test's low limit stays: a fast second test changes nothing.
    QCOMPARE(c.serverToClientBW, 20000.0);
}

// A window that runs out without answers after the member left the class does not log the
// member back in.
void TestClassServices::unansweredAfterLeaving()
{
    QVERIFY(!m_service.mediaControl(QStringLiteral("devicecheck"), {{"delay", "8000"}}).isEmpty());
    Lumora app;
    QSignalSpy tested(&app.classroom(), &ClassroomController::bandwidthTested);
    QVERIFY(enterClass(app, QStringLiteral("5001")));
    ClassroomController &c = app.classroom();
    c.logoutFlag = true;
    rtmp::NetConnection *left = c.nc;
    c.nc = nullptr;
    left->close();
    QVERIFY(tested.wait(20000) || !tested.isEmpty());
    QVERIFY(!c.nc);
    QTest::qWait(300);
    QVERIFY(!c.nc);
}

// A test started while another one runs measures on its own, with its own full window.
void TestClassServices::restartWhileRunning()
{
    QVERIFY(!m_service.mediaControl(QStringLiteral("devicecheck"), {{"delay", "300"}}).isEmpty());
    Lumora app;
    QSignalSpy tested(&app.classroom(), &ClassroomController::bandwidthTested);
    QVERIFY(enterClass(app, QStringLiteral("5001")));
    ClassroomController &c = app.classroom();
    QTRY_VERIFY_WITH_TIMEOUT(c.bandwidthTest().bwInCtr > 0, 5000);
    c.bandwidthTest().testBandwidthSpeed();
    QVERIFY(tested.wait(20000) || !tested.isEmpty());
    QTest::qWait(200);
    QCOMPARE(tested.size(), 1);
    QCOMPARE(c.bandwidthTest().bandwidthTestRuns, 2);
    QVERIFY(c.bandwidthTest().bwInCtr > 0);
    QVERIFY(c.bandwidthTest().lowBWUser);
}

// The device-check application cannot be reached: "Error : 107", no measurement, no report,
// and the class stays as it was.
void TestClassServices::deviceCheckUnreachable()
{
    QVERIFY(!m_service.mediaControl(QStringLiteral("devicecheck"), {{"delay", "0"}}).isEmpty());
    Lumora app;
    QSignalSpy tested(&app.classroom(), &ClassroomController::bandwidthTested);
    QVERIFY(enterClass(app, QStringLiteral("5101")));
    ClassroomController &c = app.classroom();
    rtmp::NetConnection *classConnection = c.nc;
    const double limit = c.serverToClientBW;
    QVERIFY(m_service.setMediaMode(QStringLiteral("refuse"), QStringLiteral("rtmp")));
    QSignalSpy logged(&c, &ClassroomController::sessionLogged);
    c.bandwidthTest().testBandwidthSpeed();
    const auto failures = [&logged] {
        QStringList out;
        for (const QList<QVariant> &l : logged) {
            if (l.at(0).toString() == K::LOG_LOGIN_FAIL)
                out << l.at(1).toString();
        }
        return out;
    };
    QTRY_VERIFY_WITH_TIMEOUT(!failures().isEmpty(), 10000);
    QCOMPARE(failures(), QStringList{QStringLiteral("Error : 107")});
    QVERIFY(!c.bandwidthTest().bw_nc);
    QCOMPARE(c.nc, classConnection);
    QTest::qWait(300);
    QVERIFY(tested.isEmpty());
    QCOMPARE(c.serverToClientBW, limit);
    QCOMPARE(calls(c.loggedInSuccessUserName, QStringLiteral("bwFromClient")).size(), 0);
    QVERIFY(m_service.setMediaMode(QStringLiteral("normal"), QStringLiteral("rtmp")));
}

void TestClassServices::statisticsAnswer_data()
{
    QTest::addColumn<bool>("ownTile");
    QTest::addColumn<QString>("text");
    QTest::newRow("no own tile") << false << "";
    QTest::newRow("own streaming tile")
        << true << "2048.00|16.00|0|512.50|4.00|10.00|0.08|2570.50|20.00|0|2|3";
}

void TestClassServices::statisticsAnswer()
{
    QFETCH(bool, ownTile);
    QFETCH(QString, text);
    Lumora app;
    QVERIFY(enterClass(app, QStringLiteral("5101")));
    ClassroomController &c = app.classroom();
    QTRY_VERIFY_WITH_TIMEOUT(c.loggedUser, 5000);
    VideoDisplay own;
    if (ownTile) {
        own.userName = c.loggedInSuccessUserName;
        own.publishName = own.userName;
        own.isSender = true;
        own.nc = c.nc;
        own.connect();
        own.streamInfo = {2048, 2048, 512.5, 512, 10, 10, 2570.5, 2560, 3};
        c.connDropCount = 2;
    }
    c.loggedInUserVideo = ownTile ? &own : nullptr;
    const QString user = c.loggedInSuccessUserName;
    m_service.mediaControl(
        QStringLiteral("call"),
        {{"name", "bwStatReqFromSrvr"}, {"user", user}, {"args", R"(["Teacher Tom~40001"])"}});
    QTRY_COMPARE_WITH_TIMEOUT(calls(user, QStringLiteral("bwStatRespFromClient")).size(), 1, 5000);
    const QJsonArray args = argsOf(calls(user, QStringLiteral("bwStatRespFromClient")).at(0));
    QCOMPARE(args.at(0).toString(), QStringLiteral("Teacher Tom~40001"));
    QCOMPARE(args.at(1).toString(), text);
    QCOMPARE(text.isEmpty() ? 0 : text.split(QLatin1Char('|')).size(), ownTile ? 12 : 0);
    // A request that breaks its row (no requester) is dropped: no second answer.
    m_service.mediaControl(QStringLiteral("call"), {{"name", "bwStatReqFromSrvr"}, {"user", user}});
    m_service.mediaControl(QStringLiteral("call"),
                           {{"name", "bwStatReqFromSrvr"}, {"user", user}, {"args", R"(["Staff"])"}});
    QTRY_COMPARE_WITH_TIMEOUT(calls(user, QStringLiteral("bwStatRespFromClient")).size(), 2, 5000);
    QCOMPARE(argsOf(calls(user, QStringLiteral("bwStatRespFromClient")).at(1)).at(0),
             QJsonValue(QStringLiteral("Staff")));
    c.loggedInUserVideo = nullptr;
}

// The live delay of the own published stream, as the server's statistics request gets it: next
// to nothing while the connection keeps up, seconds while the path to the server stops taking
// data (the answer itself then waits behind the media), and next to nothing again once it drains.
void TestClassServices::statisticsLiveDelay()
{
    Lumora app;
    app.media().devices().makeFrameSource = [] { return static_cast<FrameSource *>(new SyntheticCamera); };
    app.media().devices().makeSoundSource = [](int) { return static_cast<SoundSource *>(new ToneSource); };
    QVERIFY(enterClass(app, QStringLiteral("5107")));
    ClassroomController &c = app.classroom();
    QTRY_VERIFY_WITH_TIMEOUT(c.loggedInUserVideo && c.loggedInUserVideo->isStreaming() &&
                                 c.loggedInUserVideo->streamInfo.currentBytesPerSecond > 0,
                             10000);
    const QString user = c.loggedInSuccessUserName;
    const auto request = [&] {
        m_service.mediaControl(QStringLiteral("call"),
                               {{"name", "bwStatReqFromSrvr"}, {"user", user}, {"args", R"(["Staff~9"])"}});
    };
    // Field 12 of the answer at index, -1 when it did not come or is no number.
    const auto delayOf = [&](int index) {
        if (!QTest::qWaitFor(
                [&] { return calls(user, QStringLiteral("bwStatRespFromClient")).size() > index; }, 15000))
            return -1.0;
        const QStringList fields = argsOf(calls(user, QStringLiteral("bwStatRespFromClient")).at(index))
                                       .at(1)
                                       .toString()
                                       .split(QLatin1Char('|'));
        bool ok = false;
        const double delay = fields.size() == 12 ? fields.at(11).toDouble(&ok) : -1;
        return ok ? delay : -1.0;
    };

    request();
    const double plain = delayOf(0);
    QVERIFY2(plain >= 0 && plain < 0.5, qPrintable(QString::number(plain)));

    m_relay.setStalled(true);
    QTest::qWait(3000);
    request();
    QTest::qWait(500); // the client answers at once; the answer waits behind the media
    m_relay.setStalled(false);
    const double stalled = delayOf(1);
    QVERIFY2(stalled > 0.3 && stalled > plain, qPrintable(QString::number(stalled)));

    QTest::qWait(1000);
    request();
    const double drained = delayOf(2);
    QVERIFY2(drained >= 0 && drained < 0.5, qPrintable(QString::number(drained)));
}

void TestClassServices::sessionLogRule_data()
{
    QTest::addColumn<bool>("integration");
    QTest::addColumn<bool>("playback");
    QTest::addColumn<bool>("force");
    QTest::addColumn<QString>("ownSn");
    QTest::addColumn<QString>("givenSn");
    QTest::addColumn<QString>("givenType");
    QTest::addColumn<QString>("content");
    QTest::addColumn<QStringList>("fields"); // empty: nothing sent
    const QStringList base{"action=addSessionLog", "userSn=30001",   "logType=1",
                           "userType=1",           "sessionSn=5001", "event=Mic Mute"};
    QTest::newRow("integration mode") << true << false << false << "30001"
                                      << ""
                                      << ""
                                      << "1 true from Tom"
                                      << (QStringList(base) << "content=1 true from Tom"
                                                            << "compStatus=quenda");
    QTest::newRow("playback") << false << true << false << "30001"
                              << ""
                              << ""
                              << "x"
                              << (QStringList(base) << "content=x"
                                                    << "compStatus=quenda");
    QTest::newRow("outside both") << false << false << false << "30001"
                                  << ""
                                  << ""
                                  << "x" << QStringList();
    QTest::newRow("outside both, forced") << false << false << true << "30001"
                                          << ""
                                          << ""
                                          << "x"
                                          << (QStringList(base) << "content=x"
                                                                << "compStatus=quenda");
    QTest::newRow("empty content left out") << true << false << false << "30001"
                                            << ""
                                            << ""
                                            << "" << (QStringList(base) << "compStatus=quenda");
    QTest::newRow("caller's serial and type")
        << true << false << false << "30001"
        << "40002"
        << "2"
        << "x" << QStringList{"action=addSessionLog", "userSn=40002",   "logType=1", "userType=2",
                              "sessionSn=5001",       "event=Mic Mute", "content=x", "compStatus=quenda"};
    QTest::newRow("no serial at all") << true << false << true << ""
                                      << ""
                                      << ""
                                      << "x" << QStringList();
}

void TestClassServices::sessionLogRule()
{
    QFETCH(bool, integration);
    QFETCH(bool, playback);
    QFETCH(bool, force);
    QFETCH(QString, ownSn);
    QFETCH(QString, givenSn);
    QFETCH(QString, givenType);
    QFETCH(QString, content);
    QFETCH(QStringList, fields);
    Lumora app;
    app.webAuthHostName = m_service.host();
    ClassroomController &c = app.classroom();
    c.integrationMode = integration;
    app.isPlayback = playback;
    c.userSn = ownSn;
    c.sessionSn = QStringLiteral("5001");
    c.classType = 1;
    QSignalSpy logged(&c, &ClassroomController::sessionLogged);
    c.reports().addSessionLog(K::LOG_MIC_MUTE, content, force, givenSn, givenType);
    QCOMPARE(logged.size(), 1);
    if (fields.isEmpty()) {
        // A later entry that does go out shows that the first one stayed home.
        c.integrationMode = true;
        c.userSn = QStringLiteral("30001");
        c.reports().addSessionLog(K::LOG_LOGIN, QStringLiteral("marker"));
        QTRY_COMPARE_WITH_TIMEOUT(webRequests(QStringLiteral("addSessionLog")).size(), 1, 5000);
        QVERIFY(webRequests(QStringLiteral("addSessionLog")).at(0).contains(QStringLiteral("event=Login")));
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(webRequests(QStringLiteral("addSessionLog")).size(), 1, 5000);
    QCOMPARE(webRequests(QStringLiteral("addSessionLog")).at(0), fields);
    QCOMPARE(app.logEventServiceURL, QStringLiteral("http://") + m_service.host() + "/kavantweb/log.do");
}

// A student's fresh class login in integration mode: the login status, the "Login" log with
// the system information, the welcome text shown as it stands.
void TestClassServices::reportsAfterConnect()
{
    Lumora app;
    QVERIFY(enterClass(app, QStringLiteral("5101")));
    ClassroomController &c = app.classroom();
    QTRY_VERIFY_WITH_TIMEOUT(!c.loginFlag && c.afterSyncCount > 0, 5000);
    QCOMPARE(c.bandwidthTest().bandwidthTestRuns, 0); // deviceWizardShow is not "N"
    QTRY_COMPARE_WITH_TIMEOUT(webRequests(QStringLiteral("loginStatus")).size(), 1, 5000);
    QCOMPARE(webRequests(QStringLiteral("loginStatus")).at(0),
             (QStringList{"action=loginStatus", "userSn=30001", "userType=1", "sessionSn=5101", "status=1",
                          "ip=" + c.loggedUser->ip, "comp_status=quenda"}));
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (const QStringList &r : webRequests(QStringLiteral("addSessionLog"))) {
                if (r.contains(QStringLiteral("event=Login")))
                    return r.contains(QStringLiteral("content=") + c.setUp().getUserSystemInfo());
            }
            return false;
        }(),
        5000);
    auto *welcome = c.participants().participantPanel()->findChild<QLabel *>(QStringLiteral("lblWelcomeMsg"));
    QVERIFY(welcome);
    QCOMPARE(welcome->textFormat(), Qt::PlainText);
    QCOMPARE(welcome->text(), QStringLiteral("<h5>Hi</h5> & <b>welcome</b>"));
    QVERIFY(!welcome->isHidden());
    // A student sees the material download buttons and no poll or teaching-notes button.
    QVERIFY(!c.participants().participantPanel()->findChild<QPushButton *>(QStringLiteral("btnDownloadPpt"))->isHidden());
    QVERIFY(c.participants().participantPanel()->findChild<QPushButton *>(QStringLiteral("btnTeachingNotes"))->isHidden());
    // The teaching notes are only for the presenter-token holder.
    c.reports().getTeachingNotes();
    c.loggedUser->token = QStringLiteral("1");
    c.pptPath = QStringLiteral("mat/lesson-a");
    c.reports().getTeachingNotes();
    QTRY_COMPARE_WITH_TIMEOUT(webRequests(QStringLiteral("teachingNotes")).size(), 1, 5000);
    QCOMPARE(webRequests(QStringLiteral("teachingNotes")).at(0),
             (QStringList{"action=teachingNotes", "materialSn=mat/lesson-a", "compStatus=quenda"}));
    // The class reset takes the welcome text away with the class.
    c.logoutFlag = true;
    c.resetClassroomGroups();
    QVERIFY(welcome->isHidden());
    QVERIFY(welcome->text().isEmpty());
}

void TestClassServices::brandedAttendance()
{
    K::PRODUCT_MODE = K::PRODUCT_ZESTRA_SESSION;
    K::LUMORA_BOOKING_API_HOST = m_service.host() + QStringLiteral("/ReservationAPI");
    QVERIFY(m_service.resetReceivedRequests());
    Lumora app;
    QVERIFY(enterClass(app, QStringLiteral("5101")));
    const auto attended = [this] {
        for (const QJsonValue &r : m_service.receivedRequests()) {
            const QJsonObject o = r.toObject();
            if (o.value(QStringLiteral("path")).toString() ==
                QLatin1String("/ReservationAPI/Unlimit/UpdateClassStatusId"))
                return o;
        }
        return QJsonObject();
    };
    QTRY_VERIFY_WITH_TIMEOUT(!attended().isEmpty(), 5000);
    const QJsonObject r = attended();
    QVERIFY2(r.value(QStringLiteral("status")).toInt() == 200, qPrintable(QJsonDocument(r).toJson()));
    const QString query = QJsonDocument(r).toJson();
    QVERIFY2(query.contains(QStringLiteral("clientSn=30001")) &&
                 query.contains(QStringLiteral("sessionSn=5101")),
             qPrintable(query));
}

void TestClassServices::wifiCheck_data()
{
    using Ni = Platform::NetworkInterface;
    QTest::addColumn<bool>("wifiOnly");
    QTest::addColumn<bool>("simulator");
    QTest::addColumn<QList<Ni>>("interfaces");
    QTest::addColumn<bool>("allowed");
    const QList<Ni> mobileOnly{{QStringLiteral("mobile"), true, false}};
    QTest::newRow("any network allowed") << false << false << mobileOnly << true;
    QTest::newRow("wifi only, mobile only") << true << false << mobileOnly << false;
    QTest::newRow("wifi only, active wifi")
        << true << false
        << QList<Ni>{{QStringLiteral("mobile"), true, false}, {QStringLiteral("WIFI"), true, false}} << true;
    QTest::newRow("wifi only, wifi down")
        << true << false << QList<Ni>{{QStringLiteral("wifi"), false, true}} << false;
    QTest::newRow("wifi only, loopback interface")
        << true << false << QList<Ni>{{QStringLiteral("MS TCP Loopback interface"), true, false}} << true;
    QTest::newRow("wifi only, simulator's first active") << true << true << mobileOnly << true;
    QTest::newRow("wifi only, simulator, none active")
        << true << true << QList<Ni>{{QStringLiteral("eth0"), false, false}} << false;
    QTest::newRow("wifi only, no interfaces") << true << false << QList<Ni>{} << false;
}

void TestClassServices::wifiCheck()
{
    QFETCH(bool, wifiOnly);
    QFETCH(bool, simulator);
    QFETCH(QList<Platform::NetworkInterface>, interfaces);
    QFETCH(bool, allowed);
    Platform::instance().setDesktopSimulator(simulator);
    Platform::instance().setNetworkInterfaces(interfaces);
    Lumora app;
    app.wifiOnlyFlag = wifiOnly;
    QVERIFY(app.classroom().checkWifiNetworkConnectivity);
    QCOMPARE(app.classroom().checkWifiNetworkConnectivity(), allowed);
    // A one-to-many class is not connected over a network the check refuses.
    app.classroom().is1ToNSession = true;
    app.FMSProtocolList = {QStringLiteral("rtmp")};
    app.FMSHost = m_service.mediaHost();
    rtmp::NetConnection *nc = app.classroom().connection().createFMSNetConnection(
        QStringLiteral("room5001"), QStringLiteral("Amy"), QString(), QStringLiteral("student"), false);
    QCOMPARE(nc != nullptr, allowed);
    if (nc)
        nc->close();
}

void TestClassServices::feedbackMinute_data()
{
    QTest::addColumn<bool>("shortSession");
    QTest::addColumn<bool>("preview");
    QTest::addColumn<int>("serverMinute");
    QTest::addColumn<bool>("offered");
    QTest::newRow("booked, minute passed") << true << false << 31 << true;
    QTest::newRow("booked, at the minute") << true << false << 30 << false;
    QTest::newRow("booked, before") << true << false << 5 << false;
    QTest::newRow("preview viewer") << true << true << 31 << false;
    QTest::newRow("no short session") << false << false << 31 << false;
}

// The ping's feedback step: a booked short session offers its feedback on the back button once
// the server's minute of the hour is past the feedback minute.
void TestClassServices::feedbackMinute()
{
    QFETCH(bool, shortSession);
    QFETCH(bool, preview);
    QFETCH(int, serverMinute);
    QFETCH(bool, offered);
    Lumora app;
    ClassroomController &c = app.classroom();
    c.isShortSession = shortSession;
    c.isVideoPreview = preview;
    c.sessionFeedBackTimeMin = 30;
    const QDateTime at(QDate(2026, 12, 29), QTime(10, serverMinute, 15));
    c.services().pingFromSvr(rtmp::AmfValue::date(double(at.toMSecsSinceEpoch())), 0, 3);
    QCOMPARE(app.showFeedbackForBackBtn, offered);
}

void TestClassServices::clockAndStaffNames()
{
    Lumora app;
    ClassroomController &c = app.classroom();
    const double ms = 1767000000000.0;
    c.services().setClockDateTimeByTime(ms, true);
    QCOMPARE(c.curServerDate->toMSecsSinceEpoch(), qint64(ms) + 15 * 3600 * 1000);
    c.services().setClockDateTimeByTime(ms);
    QCOMPARE(c.curServerDate->toMSecsSinceEpoch(), qint64(ms));
    for (const char *staff : {"PM_Ann", "IT_Bo", "CS_Cy"})
        QVERIFY(SessionServices::isITName(QString::fromLatin1(staff)));
    for (const char *other : {"pm_Ann", "Amy~30001", "XIT_Bo", ""})
        QVERIFY(!SessionServices::isITName(QString::fromLatin1(other)));
}

// "openVideo" "N": the first pass switches the main video off and tells the classroom.
void TestClassServices::videoOffByRecord()
{
    Lumora app;
    QVERIFY(enterClass(app, QStringLiteral("5102")));
    ClassroomController &c = app.classroom();
    QTRY_VERIFY_WITH_TIMEOUT(c.afterSyncCount > 0, 5000);
    QVERIFY(c.enableMainVideoFlag);
    const QString user = c.loggedInSuccessUserName;
    QTRY_COMPARE_WITH_TIMEOUT(calls(user, QStringLiteral("updateVideoFromClient")).size(), 1, 5000);
    QCOMPARE(argsOf(calls(user, QStringLiteral("updateVideoFromClient")).at(0)),
             (QJsonArray{user, QStringLiteral("1")}));
}

void TestClassServices::toolsByRole_data()
{
    QTest::addColumn<QString>("sn");
    QTest::addColumn<bool>("integration");
    QTest::addColumn<bool>("poll");
    QTest::addColumn<bool>("notes");
    QTest::addColumn<bool>("download");
    // In integration mode the record's "poll" switch alone decides (these records leave it on).
    QTest::newRow("student") << "5101" << true << true << false << true;
    // The record's "downloadMaterialShow" (not "N") shows the download buttons again.
    QTest::newRow("host with the token") << "5010" << true << true << true << true;
    QTest::newRow("host outside integration mode") << "5010" << false << true << true << false;
}

// The first after-sync pass lays out the class tool bar by role.
void TestClassServices::toolsByRole()
{
    QFETCH(QString, sn);
    QFETCH(bool, integration);
    QFETCH(bool, poll);
    QFETCH(bool, notes);
    QFETCH(bool, download);
    Lumora app;
    QVERIFY(enterClass(app, sn));
    ClassroomController &c = app.classroom();
    if (!integration)
        c.integrationMode = false;
    QTRY_VERIFY_WITH_TIMEOUT(c.afterSyncCount > 0, 5000);
    QCOMPARE(c.roles().isTokenHolder(), sn == QLatin1String("5010"));
    const auto shown = [&c](const char *name) {
        auto *b = c.participants().participantPanel()->findChild<QPushButton *>(QString::fromLatin1(name));
        return b && !b->isHidden();
    };
    QCOMPARE(shown("btnPoll"), poll);
    QCOMPARE(shown("btnTeachingNotes"), notes);
    QCOMPARE(shown("btnDownloadPpt"), download);
    QCOMPARE(shown("btnDownloadPDF"), download);
}

// The clap button sends the clap to the server; a pending student's button is off until unpending.
void TestClassServices::clapButton()
{
    Lumora app;
    QVERIFY(enterClass(app, QStringLiteral("5101")));
    ClassroomController &c = app.classroom();
    QTRY_VERIFY_WITH_TIMEOUT(c.afterSyncCount > 0, 5000);
    QVERIFY(c.roles().isStudent());
    auto *clap = c.participants().participantPanel()->findChild<QPushButton *>(QStringLiteral("btnClapHands"));
    QVERIFY(clap);
    QVERIFY(!clap->isHidden());
    QVERIFY(clap->isEnabled());
    const QString user = c.loggedInSuccessUserName;
    clap->click();
    QTRY_COMPARE_WITH_TIMEOUT(calls(user, QStringLiteral("clapHandsFromClient")).size(), 1, 5000);
    QCOMPARE(argsOf(calls(user, QStringLiteral("clapHandsFromClient")).at(0)), (QJsonArray{user}));

    m_service.mediaControl(QStringLiteral("call"), {{"name", "classPending"}, {"user", user}});
    QTRY_VERIFY_WITH_TIMEOUT(!clap->isEnabled(), 5000);
    QVERIFY(c.classPendingFlag);
    m_service.mediaControl(QStringLiteral("call"), {{"name", "classUnPending"}, {"user", user}});
    QTRY_VERIFY_WITH_TIMEOUT(clap->isEnabled(), 5000);
}

void TestClassServices::roomTransfer_data()
{
    QTest::addColumn<QString>("host"); // MEDIA: the class's own media host
    QTest::addColumn<bool>("ownName");
    QTest::addColumn<QString>("room");
    QTest::addColumn<QString>("newRoom"); // empty: the member stays
    QTest::addColumn<QString>("newSn");
    QTest::addColumn<bool>("cluster"); // the init configuration listed the media host as the cluster
    QTest::newRow("own media host, room and serial") << "MEDIA" << true << "room5002_5002"
                                                     << "room5002"
                                                     << "5002" << false;
    QTest::newRow("own media host, room only") << "MEDIA" << true << "room5002"
                                               << "room5002"
                                               << "" << false;
    QTest::newRow("host outside the cluster") << "media.elsewhere.test:1935" << true << "room5002_5002"
                                              << ""
                                              << "" << false;
    QTest::newRow("cluster address, other port") << "127.0.0.1:1" << true << "room5002_5002"
                                                 << ""
                                                 << "" << false;
    QTest::newRow("listed cluster host, other port") << "127.0.0.1:1" << true << "room5002_5002"
                                                     << ""
                                                     << "" << true;
    QTest::newRow("listed cluster host") << "MEDIA" << true << "room5002_5002"
                                         << "room5002"
                                         << "5002" << true;
    QTest::newRow("another member") << "MEDIA" << false << "room5002_5002"
                                    << ""
                                    << "" << false;
    QTest::newRow("no room") << "MEDIA" << true << "null"
                             << ""
                             << "" << false;
}

// A room transfer goes only to a host of the class's media cluster; the new connection is to
// the named room, and the log line holds five fields with no password.
void TestClassServices::roomTransfer()
{
    QFETCH(QString, host);
    QFETCH(bool, ownName);
    QFETCH(QString, room);
    QFETCH(QString, newRoom);
    QFETCH(QString, newSn);
    QFETCH(bool, cluster);
    if (host == QLatin1String("MEDIA"))
        host = m_service.mediaHost();
    Lumora app;
    if (cluster)
        app.clusterServerList = {m_service.mediaHost()};
    QVERIFY(enterClass(app, QStringLiteral("5101")));
    ClassroomController &c = app.classroom();
    QTRY_VERIFY_WITH_TIMEOUT(c.loggedUser, 5000);
    const QString user = c.loggedInSuccessUserName;
    rtmp::NetConnection *before = c.nc;
    QSignalSpy connected(&c, &ClassroomController::classConnected);
    QSignalSpy logged(&c, &ClassroomController::sessionLogged);
    const QJsonArray args{host, ownName ? user : QStringLiteral("Ben~30002"), room};
    QCOMPARE(
        m_service
            .mediaControl(QStringLiteral("call"),
                          {{"name", "exitClassRoomFromSrvr"},
                           {"user", user},
                           {"args", QString::fromUtf8(QJsonDocument(args).toJson(QJsonDocument::Compact))}})
            .value(QStringLiteral("sent"))
            .toInt(),
        1);
    if (newRoom.isEmpty()) {
        // The member stays: a ping still reaches the same connection.
        QCOMPARE(m_service.mediaControl(QStringLiteral("ping"), {{"now", "1"}}).value("pinged").toInt(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(c.services().pingCount > 0, 5000);
        QVERIFY(!c.isTransfer);
        QCOMPARE(c.nc, before);
        QCOMPARE(c.sessionRoomId, QStringLiteral("room5101"));
        if (room == QLatin1String("null")) {
            QVERIFY(app.alertMsgForm);
            QCOMPARE(app.alertMsgForm->message(), QStringLiteral("Invalid class room"));
        }
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(c.isTransfer, 5000);
    // The service admits a room without a serial only for its demonstration rooms.
    if (!newSn.isEmpty())
        QVERIFY(connected.wait(10000) || !connected.isEmpty());
    QCOMPARE(c.sessionRoomId, newRoom);
    QCOMPARE(c.sessionSn, newSn);
    QCOMPARE(app.FMSHost, host);
    QVERIFY2(c.nc->uri().endsWith(QStringLiteral("/kavant/") + room), qPrintable(c.nc->uri()));
    QString line;
    for (const QList<QVariant> &l : logged) {
        if (l.at(0).toString() == K::LOG_INPUT_PARAMS_1)
            line = l.at(1).toString();
    }
    QCOMPARE(line, QStringList({host, newRoom, user, QString(), c.loginRole}).join(QLatin1Char('|')));
}

// The microphone comes with the class page: the class login reports its gain and the slider
// values as the class preparation and the record set them (microphone 10, speaker the record's
// 6), and the sliders start there.
void TestClassServices::loginReportsMicrophone()
{
    Lumora app;
    app.media().devices().makeSoundSource = [](int) { return static_cast<SoundSource *>(new ToneSource); };
    app.media().devices().makeFrameSource = [] { return static_cast<FrameSource *>(nullptr); };
    app.classroom().participants().participantPanel(); // the class page with its sliders
    // The gains the device takes on the way in: a later step of the class may change it again
    // before the report is read back.
    QList<double> deviceGains;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, &app, [&] {
        if (app.media().devices().microphone() &&
            (deviceGains.isEmpty() || deviceGains.last() != app.media().devices().microphone()->gain()))
            deviceGains << app.media().devices().microphone()->gain();
    });
    sampler.start(1);
    QVERIFY(enterClass(app, QStringLiteral("5001")));
    const QString user = app.classroom().loggedInSuccessUserName;
    const auto member = [](const QJsonValue &arg, const QString &name) {
        for (const QJsonValue &m : arg.toObject().value(QStringLiteral("members")).toArray())
            if (m.toObject().value(QStringLiteral("name")).toString() == name)
                return m.toObject().value(QStringLiteral("value"));
        return QJsonValue();
    };
    QTRY_VERIFY_WITH_TIMEOUT(!calls(user, QStringLiteral("micVolFromClient")).isEmpty(), 5000);
    const QJsonArray mic = calls(user, QStringLiteral("micVolFromClient"))
                               .at(0)
                               .toObject()
                               .value(QStringLiteral("args"))
                               .toArray();
    QCOMPARE(member(mic.at(1), QStringLiteral("type")).toDouble(), 1.0);
    QCOMPARE(member(mic.at(1), QStringLiteral("vol")).toDouble(), 10.0);
    QVERIFY2(deviceGains.contains(member(mic.at(1), QStringLiteral("gain")).toDouble()),
             qPrintable(QString::number(member(mic.at(1), QStringLiteral("gain")).toDouble())));
    QVERIFY(member(mic.at(1), QStringLiteral("gain")).toDouble() != K::DEFAULT_MIC_GAIN);
    QTRY_VERIFY_WITH_TIMEOUT(!calls(user, QStringLiteral("spkrVolFromClient")).isEmpty(), 5000);
    const QJsonArray speaker = calls(user, QStringLiteral("spkrVolFromClient"))
                                   .at(0)
                                   .toObject()
                                   .value(QStringLiteral("args"))
                                   .toArray();
    QCOMPARE(member(speaker.at(1), QStringLiteral("vol")).toDouble(), 6.0);
    QVERIFY(app.media().volumes().hsMicCntr && app.media().volumes().hsSpeakerCntr);
    QCOMPARE(app.media().volumes().hsMicCntr->value(), 10);
    QCOMPARE(app.media().volumes().hsSpeakerCntr->value(), 6);
}

void TestClassServices::cueTexts_data()
{
    QTest::addColumn<QString>("step");
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("cue"); // OWN: the member's full user name
    QTest::newRow("ping's time code") << "ping"
                                      << "sendCuePointEvent"
                                      << "t-12";
    QTest::newRow("clap") << "clap"
                          << "sendCuePointEvent"
                          << "h-1";
    QTest::newRow("logout") << "logout"
                            << "sendCuePointLogoutEvent"
                            << "o-OWN|1";
}

// The recording cue events of a recorded class's host, as the server received them.
void TestClassServices::cueTexts()
{
    QFETCH(QString, step);
    QFETCH(QString, call);
    QFETCH(QString, cue);
    Lumora app;
    QVERIFY(enterClass(app, QStringLiteral("5103")));
    ClassroomController &c = app.classroom();
    QTRY_VERIFY_WITH_TIMEOUT(c.afterSyncCount > 0, 5000);
    QVERIFY(c.recordStatus);
    QVERIFY(c.roles().isMeetingHost());
    const QString user = c.loggedInSuccessUserName;
    if (step == QLatin1String("ping")) {
        const QJsonArray args{QJsonObject{{"type", "date"}, {"value", 1.0e12}}, 12, 5};
        m_service.mediaControl(
            QStringLiteral("call"),
            {{"name", "pingFromSvr"},
             {"user", user},
             {"args", QString::fromUtf8(QJsonDocument(args).toJson(QJsonDocument::Compact))}});
    } else if (step == QLatin1String("clap")) {
        c.classLogout().clapHands();
    } else {
        // The logout closes the connection at once: a ping first tells when the call went out.
        c.classLogout().logout(ClassroomController::LOGOUT_CLASS_PAGE_LEFT);
    }
    const auto cues = [&] {
        QStringList out;
        for (const QJsonValue &v : calls(user, call))
            out << argsOf(v).at(0).toString();
        return out;
    };
    QTRY_VERIFY_WITH_TIMEOUT(!cues().isEmpty(), 5000);
    QCOMPARE(cues().last(), QString(cue).replace(QStringLiteral("OWN"), user));
}

void TestClassServices::mainVideoSwitch_data()
{
    QTest::addColumn<QString>("sn");
    QTest::addColumn<bool>("serverCall");
    QTest::newRow("the server's switch for a presenting host") << "5010" << true;
    QTest::newRow("the record's openVideo N for a presenting host") << "5104" << false;
}

// Switching the main video off for a host who presents stops the camera's publishing, tells the
// other clients and turns the presenter-video button over.
void TestClassServices::mainVideoSwitch()
{
    QFETCH(QString, sn);
    QFETCH(bool, serverCall);
    Lumora app;
    QVERIFY(enterClass(app, sn));
    ClassroomController &c = app.classroom();
    QTRY_VERIFY_WITH_TIMEOUT(c.afterSyncCount > 0, 5000);
    const QString user = c.loggedInSuccessUserName;
    QTRY_VERIFY_WITH_TIMEOUT(c.presenterVideo && c.presenterVideo->isStreaming(), 5000);
    QVERIFY(c.presenterVideo->isSender);
    if (serverCall) {
        m_service.mediaControl(QStringLiteral("call"), {{"name", "disableVideoFromSrv"},
                                                        {"user", user},
                                                        {"args", QStringLiteral(R"([")") + user +
                                                                     QStringLiteral(R"(","1","Staff~9"])")}});
    }
    QTRY_COMPARE_WITH_TIMEOUT(calls(user, QStringLiteral("disableVideo")).size(), 1, 5000);
    QCOMPARE(argsOf(calls(user, QStringLiteral("disableVideo")).at(0)), (QJsonArray{QString(), "1", user}));
    QVERIFY(!c.presenterVideo->isPublishingVideo());
    auto *button = c.participants().participantPanel()->findChild<QPushButton *>(QStringLiteral("btnShowPresenterVideo"));
    QVERIFY(button);
    QCOMPARE(button->property("image").toString(), QStringLiteral("iconDeleteVideo"));
    QVERIFY(c.enableMainVideoFlag);
}

// In a webcast, a presenter who arrives while another tile holds the main video becomes the
// presenter video (the main video's clean-up must not forget it again).
void TestClassServices::webcastPresenterArrives()
{
    Lumora app;
    QVERIFY(enterClass(app, QStringLiteral("5106")));
    ClassroomController &c = app.classroom();
    QTRY_VERIFY_WITH_TIMEOUT(c.afterSyncCount > 0, 5000);
    QVERIFY(c.roles().isWebcastSession());
    QVERIFY(!c.allVideoEnabled);
    const auto join = [this](const QString &user, const QString &role) {
        return m_service
            .mediaControl(QStringLiteral("participant"), {{"room", "room5106_5106"},
                                                          {"action", "join"},
                                                          {"user", user},
                                                          {"role", role},
                                                          {"object", "webinar_users_so"},
                                                          {"fields", R"({"videoToken":"1"})"}})
            .value(QStringLiteral("ok"))
            .toBool();
    };
    QVERIFY(join(QStringLiteral("Cora~70001"), QStringLiteral("cohost")));
    QTRY_VERIFY_WITH_TIMEOUT(c.participants().mainVideo() && c.participants().mainVideo()->userName == QLatin1String("Cora~70001"), 5000);
    QVERIFY(join(QStringLiteral("Hana~70002"), QStringLiteral("coordinator")));
    QTRY_VERIFY_WITH_TIMEOUT(c.participants().mainVideo() && c.participants().mainVideo()->userName == QLatin1String("Hana~70002"), 5000);
    QVERIFY(c.presenterVideo);
    QCOMPARE(c.presenterVideo->userName, QStringLiteral("Hana~70002"));
}

// A pending class locks a student's chat input; unpending opens it again.
void TestClassServices::chatInputWhilePending()
{
    Lumora app;
    QVERIFY(enterClass(app, QStringLiteral("5101")));
    ClassroomController &c = app.classroom();
    QTRY_VERIFY_WITH_TIMEOUT(c.afterSyncCount > 0, 5000);
    QVERIFY(c.roles().isStudent());
    // The chat input of the class page, as the member feature lays it in the chat bar.
    QLineEdit *input = app.window()->findChild<QLineEdit *>(QStringLiteral("txtMessage"));
    if (!input) {
        input = new QLineEdit(app.ui.vboxKavant);
        input->setObjectName(QStringLiteral("txtMessage"));
    }
    const QString user = c.loggedInSuccessUserName;
    for (const char *call : {"classPending", "classUnPending"}) {
        const bool locked = qstrcmp(call, "classPending") == 0;
        m_service.mediaControl(QStringLiteral("call"), {{"name", QString::fromLatin1(call)}, {"user", user}});
        QTRY_COMPARE_WITH_TIMEOUT(c.classPendingFlag, locked, 5000);
        QCOMPARE(input->isEnabled(), !locked);
    }
}

void TestClassServices::navTabRule_data()
{
    QTest::addColumn<QString>("sn");
    QTest::addColumn<bool>("applied");
    // An integration-mode student's tab follows the server only without a control panel.
    QTest::newRow("control panel") << "5101" << false;
    QTest::newRow("no control panel") << "5105" << true;
}

// The navigation-tab reply and the class reset apply a tab only under the tab rule.
void TestClassServices::navTabRule()
{
    QFETCH(QString, sn);
    QFETCH(bool, applied);
    Lumora app;
    ClassroomController &c = app.classroom();
    QSignalSpy chosen(&c, &ClassroomController::navTabChosen);
    QVERIFY(enterClass(app, sn));
    QTRY_VERIFY_WITH_TIMEOUT(c.afterSyncCount > 0, 5000);
    QVERIFY(c.integrationMode);
    // The reply to "getNavTabFromClient" of the first pass.
    QTRY_COMPARE_WITH_TIMEOUT(calls(c.loggedInSuccessUserName, QStringLiteral("getNavTabFromClient")).size(),
                              1, 5000);
    QTest::qWait(300);
    QCOMPARE(chosen.size(), applied ? 1 : 0);
    // The reset after leaving: the integration-mode student's state is gone, so no tab.
    chosen.clear();
    c.classLogout().logout(ClassroomController::LOGOUT_FOR_GOOD);
    QCOMPARE(chosen.size(), 0);
}

void TestClassServices::consoleCalls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QList<rtmp::AmfValue>>("args");
    QTest::addColumn<bool>("answer"); // answers true
    QTest::newRow("pingFromConsoleSvr")
        << "pingFromConsoleSvr" << QList<rtmp::AmfValue>{rtmp::AmfValue::date(1.0e12), rtmp::AmfValue(5.0)}
        << true;
    QTest::newRow("checkConsultantAbsenceFromConsoleSvr")
        << "checkConsultantAbsenceFromConsoleSvr"
        << QList<rtmp::AmfValue>{rtmp::AmfValue(QStringLiteral("x"))} << false;
    QTest::newRow("checkStudentAbsenceFromConsoleSvr")
        << "checkStudentAbsenceFromConsoleSvr" << QList<rtmp::AmfValue>{} << false;
}

// The support console's calls on the support connection find their rows in the call table the
// support connection is given (else the console gets "Method not found").
void TestClassServices::consoleCalls()
{
    QFETCH(QString, name);
    QFETCH(QList<rtmp::AmfValue>, args);
    QFETCH(bool, answer);
    Lumora app;
    rtmp::AmfValue result;
    QCOMPARE(app.classroom().serverCallTable()->invoke(name, args, &result),
             rtmp::ClientCallTable::Outcome::Handled);
    QCOMPARE(result.isBool() && result.toBool(), answer);
}

// The talk-time report runs every 720 s and its synchronisation every 30 s in a normal room.
void TestClassServices::talkTimeIntervals()
{
    Lumora app;
    QVERIFY(enterClass(app, QStringLiteral("5101")));
    ClassroomController &c = app.classroom();
    QTRY_VERIFY_WITH_TIMEOUT(c.afterSyncCount > 0, 5000);
    QVERIFY(c.timers().talkTimeTimer && c.timers().syncTalkTimeTimer);
    QCOMPARE(c.timers().talkTimeTimer->interval(), 720000);
    QCOMPARE(c.timers().syncTalkTimeTimer->interval(), 30000);
    QVERIFY(c.timers().syncTalkTimeTimer->isActive());
    // The microphone's activity is sampled once, by the media room: the classroom has no sampler
    // of its own.
    for (const QTimer *t : c.findChildren<QTimer *>(Qt::FindDirectChildrenOnly))
        QVERIFY2(t->interval() != int(K::DETECT_MIC_ACT_FREQ), "a second microphone sampler");
}

void TestClassServices::reentryShowsHost_data()
{
    QTest::addColumn<QString>("sn");
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("args");
    QTest::addColumn<QString>("host");
    QTest::newRow("student, reloginFromSrvr") << "5020"
                                              << "reloginFromSrvr"
                                              << R"(["Staff"])"
                                              << "Teacher Tom~80001";
    QTest::newRow("student, reenterSessionFromSrvr kind 4") << "5020"
                                                            << "reenterSessionFromSrvr"
                                                            << "[4]"
                                                            << "Teacher Tom~80001";
    // A host re-enters on the no-audio request; its own tile is the main video.
    QTest::newRow("host, reloginNoAudioFromSrvr") << "5010"
                                                  << "reloginNoAudioFromSrvr"
                                                  << R"(["Staff"])"
                                                  << "OWN";
}

// After a server-requested re-entry the main video is the host's tile of the new connection,
// playing or publishing, with its name row; not the last frame of the connection before.
void TestClassServices::reentryShowsHost()
{
    QFETCH(QString, sn);
    QFETCH(QString, request);
    QFETCH(QString, args);
    QFETCH(QString, host);
    Lumora app;
    QVERIFY(enterClass(app, sn));
    ClassroomController &c = app.classroom();
    if (host == QLatin1String("OWN"))
        host = c.loggedInSuccessUserName;
    QTRY_VERIFY_WITH_TIMEOUT(c.participants().mainVideo() && c.participants().mainVideo()->userName == host, 5000);
    const int logouts = c.logoutCount;
    QSignalSpy connected(&c, &ClassroomController::classConnected);
    m_service.mediaControl(QStringLiteral("call"),
                           {{"name", request}, {"user", c.loggedInSuccessUserName}, {"args", args}});
    QTRY_COMPARE_WITH_TIMEOUT(c.logoutCount, logouts + 1, 5000);
    QVERIFY(connected.wait(10000) || !connected.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(c.participants().mainVideo() && c.participants().mainVideo()->userName == host &&
                                 c.participants().mainVideo()->nc.data() == c.nc && c.participants().mainVideo()->isStreaming(),
                             5000);
    auto *title = c.participants().participantPanel()->findChild<QLabel *>(QStringLiteral("lblMainVideoName"));
    QVERIFY(title && !title->isHidden());
    QCOMPARE(title->text(), host.section(QLatin1Char('~'), 0, 0));
}

QTEST_MAIN(TestClassServices)
#include "tst_classservices.moc"
