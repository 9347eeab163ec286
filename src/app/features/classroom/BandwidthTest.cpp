// The client's own speed test against the media server's device-check application: five
// seconds of upload or download, two requests in flight, rings of the ten latest samples, then
// the camera and receive tiers and the report to the classroom. Also the limits of the class
// connection and the answer to the server's request for stream statistics.
#include "features/classroom/BandwidthTest.h"
#include "core/KavantConstants.h"
#include "rtmp/NetConnection.h"
#include "widgets/VideoDisplay.h"

#include <QDateTime>
#include <QJsonObject>
#include <QTimer>

#include <cmath>

using K = KavantConstants;
using rtmp::AmfValue;

namespace {

// Halves go up.
double roundHalfUp(double v)
{
    return std::floor(v + 0.5);
}

// The mean of the ring's first min(10, count) slots: the whole ring once it is full.
double ringAverage(const QList<std::optional<double>> &ring, double count)
{
    const int k = int(qMin<double>(ring.size(), count));
    if (k <= 0)
        return 0;
    double sum = 0;
    for (int i = 0; i < k; ++i)
        sum += ring.at(i).value_or(0);
    return sum / k;
}

QString twoDecimals(double v)
{
    return QString::number(v, 'f', 2);
}

QString kbps(double bytesPerSecond)
{
    return twoDecimals(bytesPerSecond * 8 / 1024);
}

} // namespace

BandwidthTest::BandwidthTest(Hooks hooks, BandwidthState &settings, const ClassConnectionState &connection,
                             const ClassSessionOptionsState &options, const ClassroomObjectsState &objects,
                             QObject *parent)
    : QObject(parent), m_hooks(std::move(hooks)), m_settings(settings), m_connection(connection),
      m_options(options), m_objects(objects)
{
}

rtmp::ClientCallTable *BandwidthTest::bwCallTable()
{
    if (!m_bwCalls.contains(QStringLiteral("ack"))) {
        // The device-check application's answers; the number they carry is not used.
        m_bwCalls.add(QStringLiteral("ack"), rtmp::ClientCallTable::AnyCount,
                      [this](const QList<AmfValue> &) {
                          ack();
                          return AmfValue();
                      });
        m_bwCalls.add(QStringLiteral("onEcho"), rtmp::ClientCallTable::AnyCount,
                      [this](const QList<AmfValue> &) {
                          onEcho();
                          return AmfValue();
                      });
        m_bwCalls.add(QStringLiteral("close"), rtmp::ClientCallTable::AnyCount,
                      [](const QList<AmfValue> &) { return AmfValue(); });
    }
    return &m_bwCalls;
}

void BandwidthTest::testBandwidthSpeed()
{
    // Every test starts from zero: a second class of the run measures afresh, and the window of
    // a test still running (a transfer right after a connect) is not this test's.
    if (bwInfoTimeout)
        bwInfoTimeout->stop();
    bwOutCtr = bwInCtr = 0;
    headOut = headIn = 0;
    bwOutHistory = QList<std::optional<double>>(int(bwMaxLength));
    bwInHistory = QList<std::optional<double>>(int(bwMaxLength));
    bwUpload = bwDownload = 0;
    bBWOutStop = bBWInStop = false;
    lowBWUser = false;
    bwData = QStringLiteral("C->S").repeated(1000);
    ++bandwidthTestRuns;
    connectBWCheck();
}

void BandwidthTest::connectBWCheck()
{
    dropBWConnection();
    bwUrl = QStringLiteral("rtmp://") + m_hooks.fmsHostHook() + QLatin1Char('/') + K::DEVICE_CHECK_APP_NAME +
            QLatin1Char('/') + K::DEVICE_CHECK_INSTANCE_NAME_1;
    bw_nc = new rtmp::NetConnection(this);
    bw_nc->setObjectEncoding(3);
    bw_nc->setClient(bwCallTable());
    connect(bw_nc, &rtmp::NetConnection::netStatus, this, &BandwidthTest::BWNetStatusHandler);
    bw_nc->connect(bwUrl);
}

void BandwidthTest::dropBWConnection()
{
    if (!bw_nc)
        return;
    rtmp::NetConnection *c = bw_nc;
    bw_nc = nullptr;
    disconnect(c, nullptr, this, nullptr);
    c->close();
    c->deleteLater();
}

void BandwidthTest::BWNetStatusHandler(const AmfValue &info)
{
    // Only the running test's connection, and only before its window opened.
    if (sender() != bw_nc || !bw_nc || (bwInfoTimeout && bwInfoTimeout->isActive()))
        return;
    const QString code = info.member(u"code").toString();
    if (code == QLatin1String("NetConnection.Connect.Success")) {
        startBWTest();
    } else if (code == QLatin1String("NetConnection.Connect.Failed")) {
        dropBWConnection();
        m_hooks.addSessionLogHook(K::LOG_LOGIN_FAIL, QStringLiteral("Error : 107"));
        loginAfterBWFailure();
    } else if (code == QLatin1String("NetConnection.Connect.Rejected") ||
               code == QLatin1String("NetConnection.Connect.Closed")) {
        // No measurement and no result; the connection is of no further use.
        dropBWConnection();
    }
}

// The class login stands in as the retry, which does nothing while the class connection exists.
// A member who has left the class in the meantime is not taken back into it.
void BandwidthTest::loginAfterBWFailure()
{
    if (!m_connection.logoutFlag)
        m_hooks.loginHook();
}

void BandwidthTest::startBWTest()
{
    if (!bwInfoTimeout) {
        bwInfoTimeout = new QTimer(this);
        bwInfoTimeout->setSingleShot(true);
        connect(bwInfoTimeout, &QTimer::timeout, this, &BandwidthTest::onBWTimeout);
    }
    bwInfoTimeout->start(bwWindowMs);
    testUpload = m_options.bwUploadTestFlag;
    if (testUpload)
        clientToServer();
    else
        serverToClient();
}

void BandwidthTest::clientToServer()
{
    bwTime = double(QDateTime::currentMSecsSinceEpoch());
    bwSize = 0;
    for (int i = 0; i < 2; ++i)
        bw_nc->call(QStringLiteral("recData"), nullptr, {AmfValue(bwData)});
}

void BandwidthTest::serverToClient()
{
    bwTime = double(QDateTime::currentMSecsSinceEpoch());
    bwSize = 0;
    for (int i = 0; i < 2; ++i)
        bw_nc->call(QStringLiteral("echoData"), nullptr, {AmfValue::integer(0)});
}

// The sample is the mean rate since the start, with the bytes counted before this answer.
static double sampleSince(double startMs, double bytes)
{
    const double elapsed = double(QDateTime::currentMSecsSinceEpoch()) - startMs;
    return elapsed > 0 ? std::floor(bytes / elapsed * 1000) : 0;
}

void BandwidthTest::ack()
{
    if (!testUpload || bBWOutStop || !bw_nc)
        return;
    bwOutHistory[int(std::fmod(headOut, bwMaxLength))] = sampleSince(bwTime, bwSize);
    headOut += 1;
    bw_nc->call(QStringLiteral("recData"), nullptr, {AmfValue(bwData)});
    bwSize += 4000;
    bwOutCtr += 1;
}

void BandwidthTest::onEcho()
{
    if (testUpload || bBWInStop || !bw_nc)
        return;
    bwInHistory[int(std::fmod(headIn, bwMaxLength))] = sampleSince(bwTime, bwSize);
    headIn += 1;
    bw_nc->call(QStringLiteral("echoData"), nullptr, {AmfValue::integer(0)});
    bwSize += 4000;
    bwInCtr += 1;
}

void BandwidthTest::setCameraQuality(double fps, double quality, double bandwidth, double keyFrame,
                                     double width, double height)
{
    m_settings.sendVideoFPS = fps;
    m_settings.videoQuality = quality;
    m_settings.videoBandwidth = bandwidth;
    m_settings.keyFrameInterval = keyFrame;
    m_settings.videoWinWidth = width;
    m_settings.videoWinHeight = height;
}

void BandwidthTest::onBWTimeout()
{
    if (bwInfoTimeout)
        bwInfoTimeout->stop();
    if (testUpload)
        bBWOutStop = true;
    else
        bBWInStop = true;
    dropBWConnection();

    const double count = testUpload ? bwOutCtr : bwInCtr;
    if (count == 0) {
        m_hooks.addSessionLogHook(K::LOG_BANDWIDTH, testUpload ? QStringLiteral("unable to send data to server")
                                                           : QStringLiteral("unable to test bandwidth"));
        loginAfterBWFailure();
        Q_EMIT bandwidthTested();
        return;
    }
    const auto sendLimits = [this] {
        m_hooks.setBandwidthLimitHook(m_settings.serverToClientBW, K::CLIENT_TO_SERVER_BANDWIDTH);
    };
    if (testUpload) {
        const double average = ringAverage(bwOutHistory, bwOutCtr);
        bwUpload = roundHalfUp(average / 1024 * 8 * K::BW_UPLOAD_CONV_FACTOR);
        bwDownload = roundHalfUp(bwUpload * K::BW_UPLOAD_TO_DOWNLOAD_CONV_FACTOR);
        if (bwUpload < 100) {
            if (m_objects.camera)
                setCameraQuality(K::LOWEST_VIDEO_FPS, K::LOWEST_VIDEO_QUALITY, K::LOWEST_VIDEO_BANDWIDTH,
                                 K::LOWEST_VIDEO_KEY_FRAME_INTERVAL, K::LOWEST_VIDEO_WIDTH,
                                 K::LOWEST_VIDEO_HEIGHT);
            m_settings.serverToClientBW = K::LOWEST_SERVER_TO_CLIENT_BANDWIDTH;
            sendLimits();
        } else if (bwUpload < 250) {
            if (m_objects.camera)
                setCameraQuality(K::LOW_VIDEO_FPS, K::LOW_VIDEO_QUALITY, K::LOW_VIDEO_BANDWIDTH,
                                 K::LOW_VIDEO_KEY_FRAME_INTERVAL, K::LOW_VIDEO_WIDTH, K::LOW_VIDEO_HEIGHT);
            m_settings.serverToClientBW = K::LOW_SERVER_TO_CLIENT_BANDWIDTH;
            sendLimits();
        }
        m_hooks.addSessionLogHook(K::LOG_BANDWIDTH, QStringLiteral("Up %1 Down %2 Video %3")
                                                    .arg(qint64(bwUpload))
                                                    .arg(qint64(bwDownload))
                                                    .arg(qint64(m_settings.videoBandwidth)));
    } else {
        const double average = ringAverage(bwInHistory, bwInCtr);
        bwDownload = roundHalfUp(average / 1024 * 8 * K::BW_DOWNLOAD_CONV_FACTOR);
        bool low = true;
        if (bwDownload < 100) {
            m_settings.serverToClientBW = K::LOWEST_SERVER_TO_CLIENT_BANDWIDTH;
            receiveVideoFPS = 2;
        } else if (bwDownload < 500) {
            m_settings.serverToClientBW = K::LOW_SERVER_TO_CLIENT_BANDWIDTH;
            receiveVideoFPS = 3;
        } else if (bwDownload < 1000) {
            m_settings.serverToClientBW = K::LOW_SERVER_TO_CLIENT_BANDWIDTH;
            receiveVideoFPS = 4;
        } else {
            low = false;
        }
        if (low) {
            lowBWUser = true;
            sendLimits();
            if (m_objects.presenterVideo && m_objects.presenterVideo->isStreaming())
                m_objects.presenterVideo->receiveVideoFPS = receiveVideoFPS;
        }
        QString text = QStringLiteral("Down %1 S->C %2")
                           .arg(qint64(bwDownload))
                           .arg(qint64(m_settings.serverToClientBW));
        if (lowBWUser)
            text += QStringLiteral(" lowBWUser ");
        m_hooks.addSessionLogHook(K::LOG_BANDWIDTH, text);
    }
    // For an upload test this is the estimated download speed.
    m_hooks.callServerHook(QStringLiteral("bwFromClient"), {AmfValue(m_hooks.userNameHook()), AmfValue(bwDownload)},
                       {});
    returnedBW = bwDownload;
    Q_EMIT bandwidthTested();
}

// Twelve fields from the member's own tile and its stream; empty without a streaming own tile.
QString BandwidthTest::streamStatistics() const
{
    const VideoDisplay *tile = m_objects.loggedInUserVideo;
    if (!tile || !tile->isStreaming())
        return {};
    const VideoDisplay::StreamInfo &s = tile->streamInfo;
    return QStringList{twoDecimals(s.videoBytes),
                       kbps(s.videoBytesPerSecond),
                       QString::number(m_objects.droppedFrameCount),
                       twoDecimals(s.audioBytes),
                       kbps(s.audioBytesPerSecond),
                       twoDecimals(s.dataBytes),
                       kbps(s.dataBytesPerSecond),
                       twoDecimals(s.byteCount),
                       kbps(s.currentBytesPerSecond),
                       QString::number(m_objects.connIntCount),
                       QString::number(m_objects.connDropCount),
                       QString::number(s.liveDelay)}
        .join(QLatin1Char('|'));
}

void BandwidthTest::bwStatReqFromSrvr(const QString &requester)
{
    m_hooks.callServerHook(QStringLiteral("bwStatRespFromClient"),
                       {AmfValue(requester), AmfValue(streamStatistics())}, {});
}
