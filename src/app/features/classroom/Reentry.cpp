// Re-entering a class: the re-entry with its delayed reconnect, and the server's re-entry and
// relogin requests with their caps for the run.
#include "core/KavantConstants.h"
#include "core/model/KavantModelLocator.h"
#include "features/classroom/ClassroomController.h"
#include "rtmp/NetConnection.h"
#include "widgets/VideoDisplay.h"

#include <QDateTime>
#include <QTimer>

using K = KavantConstants;

namespace {
QString defaultText(const QString &key)
{
    return KavantModelLocator::getInstance()->defaultText(key);
}
} // namespace

void ClassroomController::reenterSession(bool withLogout, bool liveDelay)
{
    unplugLoginRetry = true;
    if (withLogout) {
        reconnectTime = double(QDateTime::currentMSecsSinceEpoch());
        addReconnectLogoutFlag = true;
        logout(LOGOUT_REENTRY);
    }
    if (!m_reconnectTimer) {
        m_reconnectTimer = new QTimer(this);
        m_reconnectTimer->setSingleShot(true);
        m_reconnectTimer->setInterval(1000);
        // A coarse timer may fire up to 5 % early; the server counts on the full second.
        m_reconnectTimer->setTimerType(Qt::PreciseTimer);
    }
    // One reconnect per re-entry: a second request within the second restarts the wait.
    disconnect(m_reconnectTimer, &QTimer::timeout, this, nullptr);
    connect(m_reconnectTimer, &QTimer::timeout, this, [this, liveDelay] { reConnectWithDelay(liveDelay); });
    m_reconnectTimer->start();
}

void ClassroomController::reConnectWithDelay(bool liveDelay)
{
    // The class was left meanwhile (the page switch ends the reconnect state): nothing to reopen.
    if (!unplugLoginRetry)
        return;
    if (nc) {
        dropConnection(nc);
        nc = nullptr;
    }
    nc = createFMSNetConnection(currentClassRoom, loginUsername, loginPassword, loginRole, liveDelay);
    Q_EMIT reentered();
}

void ClassroomController::reenterSessionFromSrvr(int kind)
{
    if (kind == 1 || kind == 2) {
        reduceServerToClientBW();
        setBandwidthLimit(serverToClientBW, K::CLIENT_TO_SERVER_BANDWIDTH);
        addSessionLog(K::LOG_LOWER_IN_BANDWIDTH,
                             defaultText(QStringLiteral("lblReduceBW")) + QLatin1Char(' ') +
                                 QString::number(qint64(serverToClientBW * 8 / 1024)));
        return;
    }
    m_bandwidthTest->lowerServerToClientBW = true;
    const QString reenter = defaultText(QStringLiteral("lblAutoReenterClass"));
    if (kind == K::MAX_AUTO_RECONNECT) {
        addSessionLog(K::LOG_AUTO_RECONNECT_SESSION,
                             reenter + QStringLiteral(" (") +
                                 defaultText(QStringLiteral("lblLiveDelayWarn1")) + QLatin1Char(')'));
        m_bandwidthTest->bwTurnOffVideo = true;
        m_shell.info(bundleText(QStringLiteral("lblLiveDelayWarn2")));
    } else {
        addSessionLog(K::LOG_AUTO_RECONNECT_SESSION,
                             reenter + QStringLiteral(" (") +
                                 defaultText(QStringLiteral("lblLiveDelayWarn")) + QLatin1Char(')'));
    }
    reenterSession(true, true);
}

void ClassroomController::reloginFromSrvr(const QString &requester)
{
    addSessionLog(K::LOG_RECONNECT_SESSION, QStringLiteral("from ") + requester);
    reenterSession(true);
}

void ClassroomController::reloginProtocolFromSrvr(const QString &requester, const QString &protocol)
{
    const int at = findFMSProtocolIndex(protocol);
    if (at >= 0)
        FMSProtocolIndex = at;
    reenterSession(true);
    addSessionLog(K::LOG_RECONNECT_SESSION,
                         QStringLiteral("from ") + requester + QLatin1Char(' ') + protocol);
}

void ClassroomController::reloginLowBWFromSrvr(const QString &requester)
{
    addSessionLog(K::LOG_RECONNECT_SESSION, QStringLiteral("LowBW from ") + requester);
    if (m_bandwidthTest->lowBWReconnectCnt >= K::MAX_AUTO_RECONNECT_LOWBW)
        return;
    ++m_bandwidthTest->lowBWReconnectCnt;
    m_bandwidthTest->receiveVideoFPS = 2;
    if (presenterVideo)
        reconnectPresenterNetStream();
}

void ClassroomController::reloginNoAudioFromSrvr(const QString &requester)
{
    addSessionLog(K::LOG_RECONNECT_SESSION, QStringLiteral("NoAudio from ") + requester);
    if (m_bandwidthTest->noAudioReconnectCnt >= K::MAX_AUTO_RECONNECT_NOAUDIO)
        return;
    ++m_bandwidthTest->noAudioReconnectCnt;
    if (isStudent())
        reconnectPresenterNetStream();
    else
        reenterSession(true);
}

// The presenter's stream played again on the class connection, at the receive rate in force.
void ClassroomController::reconnectPresenterNetStream()
{
    if (!presenterVideo || !nc)
        return;
    // The media room shows the tile again as the presenter once its stream is wanted again.
    VideoDisplay *tile = presenterVideo;
    presenterVideo = nullptr;
    tile->close();
    tile->nc = nc;
    tile->receiveVideoFPS = m_bandwidthTest->receiveVideoFPS;
    tile->connectWithDelay();
}
