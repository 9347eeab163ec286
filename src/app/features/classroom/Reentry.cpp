#include "features/classroom/Reentry.h"
#include "core/KavantConstants.h"
#include "core/model/KavantModelLocator.h"
#include "features/classroom/BandwidthTest.h"
#include "features/classroom/ClassRoles.h"

#include <QDateTime>
#include <QTimer>

using K = KavantConstants;

namespace {
QString defaultText(const QString &key)
{
    return KavantModelLocator::getInstance()->defaultText(key);
}
} // namespace

Reentry::Reentry(Hooks hooks, AppShell &shell, const ClassRoles &roles, ClassConnectionState &connection,
                 const BandwidthState &settings, BandwidthTest &bandwidth, QObject *parent)
    : QObject(parent), m_hooks(std::move(hooks)), m_shell(shell), m_roles(roles), m_connection(connection),
      m_settings(settings), m_bandwidth(bandwidth)
{
}

void Reentry::reenterSession(bool withLogout, bool liveDelay)
{
    m_connection.unplugLoginRetry = true;
    if (withLogout) {
        m_connection.reconnectTime = double(QDateTime::currentMSecsSinceEpoch());
        m_connection.addReconnectLogoutFlag = true;
        m_hooks.logoutHook();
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

void Reentry::reConnectWithDelay(bool liveDelay)
{
    // The class was left meanwhile (the page switch ends the reconnect state): nothing to reopen.
    if (!m_connection.unplugLoginRetry)
        return;
    m_hooks.reopenConnectionHook(liveDelay);
    Q_EMIT reentered();
}

void Reentry::reenterSessionFromSrvr(int kind)
{
    if (kind == 1 || kind == 2) {
        m_hooks.lowerServerToClientBWHook();
        m_hooks.addSessionLogHook(K::LOG_LOWER_IN_BANDWIDTH,
                              defaultText(QStringLiteral("lblReduceBW")) + QLatin1Char(' ') +
                                  QString::number(qint64(m_settings.serverToClientBW * 8 / 1024)));
        return;
    }
    m_bandwidth.lowerServerToClientBW = true;
    const QString reenter = defaultText(QStringLiteral("lblAutoReenterClass"));
    if (kind == K::MAX_AUTO_RECONNECT) {
        m_hooks.addSessionLogHook(K::LOG_AUTO_RECONNECT_SESSION,
                              reenter + QStringLiteral(" (") + defaultText(QStringLiteral("lblLiveDelayWarn1")) +
                                  QLatin1Char(')'));
        m_bandwidth.bwTurnOffVideo = true;
        m_shell.info(m_shell.bundleText(QStringLiteral("lblLiveDelayWarn2")));
    } else {
        m_hooks.addSessionLogHook(K::LOG_AUTO_RECONNECT_SESSION,
                              reenter + QStringLiteral(" (") + defaultText(QStringLiteral("lblLiveDelayWarn")) +
                                  QLatin1Char(')'));
    }
    reenterSession(true, true);
}

void Reentry::reloginFromSrvr(const QString &requester)
{
    m_hooks.addSessionLogHook(K::LOG_RECONNECT_SESSION, QStringLiteral("from ") + requester);
    reenterSession(true);
}

void Reentry::reloginProtocolFromSrvr(const QString &requester, const QString &protocol)
{
    const int at = m_hooks.findFMSProtocolIndexHook(protocol);
    if (at >= 0)
        m_connection.FMSProtocolIndex = at;
    reenterSession(true);
    m_hooks.addSessionLogHook(K::LOG_RECONNECT_SESSION,
                          QStringLiteral("from ") + requester + QLatin1Char(' ') + protocol);
}

void Reentry::reloginLowBWFromSrvr(const QString &requester)
{
    m_hooks.addSessionLogHook(K::LOG_RECONNECT_SESSION, QStringLiteral("LowBW from ") + requester);
    if (m_bandwidth.lowBWReconnectCnt >= K::MAX_AUTO_RECONNECT_LOWBW)
        return;
    ++m_bandwidth.lowBWReconnectCnt;
    m_bandwidth.receiveVideoFPS = 2;
    // Without a presenter tile the hook does nothing.
    m_hooks.reconnectPresenterNetStreamHook();
}

void Reentry::reloginNoAudioFromSrvr(const QString &requester)
{
    m_hooks.addSessionLogHook(K::LOG_RECONNECT_SESSION, QStringLiteral("NoAudio from ") + requester);
    if (m_bandwidth.noAudioReconnectCnt >= K::MAX_AUTO_RECONNECT_NOAUDIO)
        return;
    ++m_bandwidth.noAudioReconnectCnt;
    if (m_roles.isStudent())
        m_hooks.reconnectPresenterNetStreamHook();
    else
        reenterSession(true);
}
