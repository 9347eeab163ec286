#pragma once

#include "core/state/BandwidthState.h"
#include "core/state/ClassConnectionState.h"
#include "features/AppShell.h"

#include <QObject>

#include <functional>

class BandwidthTest;
class ClassRoles;
class QTimer;

// Re-entering a class: the re-entry with its delayed reconnect, and the server's re-entry and
// relogin requests with their caps for the run (the caps are the bandwidth test's fields).
class Reentry : public QObject
{
    Q_OBJECT
public:
    struct Hooks
    {
        // The class logout a re-entry starts with.
        std::function<void()> logoutHook;
        // The class connection dropped and opened again on the current room.
        std::function<void(bool liveDelay)> reopenConnectionHook;
        // The next lower server-to-client rate, taken and sent to the server.
        std::function<void()> lowerServerToClientBWHook;
        std::function<void(const QString &tag, const QString &content)> addSessionLogHook;
        std::function<int(const QString &protocol)> findFMSProtocolIndexHook;
        std::function<void()> reconnectPresenterNetStreamHook;
    };
    Reentry(Hooks hooks, AppShell &shell, const ClassRoles &roles, ClassConnectionState &connection,
            const BandwidthState &settings, BandwidthTest &bandwidth, QObject *parent);

    void reenterSession(bool withLogout, bool liveDelay = false);
    void reConnectWithDelay(bool liveDelay);
    void reenterSessionFromSrvr(int kind);
    void reloginFromSrvr(const QString &requester);
    void reloginProtocolFromSrvr(const QString &requester, const QString &protocol);
    void reloginLowBWFromSrvr(const QString &requester);
    void reloginNoAudioFromSrvr(const QString &requester);

Q_SIGNALS:
    // The class connection was opened again.
    void reentered();

private:
    Hooks m_hooks;
    AppShell &m_shell;
    const ClassRoles &m_roles;
    ClassConnectionState &m_connection;
    const BandwidthState &m_settings;
    BandwidthTest &m_bandwidth;
    QTimer *m_reconnectTimer = nullptr;
};
