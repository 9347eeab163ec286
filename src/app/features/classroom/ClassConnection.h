#pragma once

#include "core/data/ConnectRecord.h"
#include "features/AppContext.h"
#include "features/AppShell.h"

#include <QObject>
#include <QUrl>

#include <functional>

struct ClassClockModerationState;
struct ClassConnectionState;
struct ClassEntryData;
struct ClassLoginState;
struct ClassSessionOptionsState;
struct ClassroomObjectsState;
struct ConnectionAttemptState;
class QTimer;

namespace rtmp {
class AmfValue;
class ClientCallTable;
class NetConnection;
} // namespace rtmp

// The class and playback connections: the connect with its protocol fall-back and relay, the
// lost connection, the web start page when no protocol connects, and the room transfer. It
// writes the connection and login groups it is given and owns its two time-outs.
class ClassConnection : public QObject
{
    Q_OBJECT
public:
    struct Hooks
    {
        std::function<void(const QString &tag, const QString &content)> addSessionLogHook;
        // The text of a rejected login for an invalid session (the session record words it).
        std::function<QString()> invalidSessionTextHook;
        // The server calls a new connection allows.
        std::function<rtmp::ClientCallTable *()> serverCallTableHook;
    };
    ClassConnection(Hooks hooks, AppContext &context, AppShell &shell, ClassEntryData &entry,
                    ClassLoginState &login, ClassConnectionState &connection,
                    const ClassSessionOptionsState &options, const ClassClockModerationState &clock,
                    ClassroomObjectsState &objects, ConnectionAttemptState &attempt, QObject *parent);

    void createInitNetConnection(const QString &room, const QString &userName, const QString &password,
                                 const QString &role, bool liveDelay);
    rtmp::NetConnection *createFMSNetConnection(const QString &room, const QString &userName,
                                                const QString &password, const QString &role, bool liveDelay);
    void netStatusHandler(const rtmp::AmfValue &info);
    void retryFMSConnection();
    void rtmfpTimeoutHandler();
    void retryWebKavant();
    void retryWebKavantConfirm();
    void verifyFMSVersion(const QString &text);
    void setupFMSProtocolList(const QString &protocol);
    int findFMSProtocolIndex(const QString &protocol) const;
    void unplug(const QString &reason);
    void unplugCallbackFunc();
    // The connect record the next class connection sends.
    ConnectRecord connectRecordFor(const QString &userName, const QString &password, const QString &role,
                                   bool liveDelay) const;
    // A room transfer the moderation checked: the class left, the named room joined on the host.
    void transferClassRoom(const QString &host, const QString &room);
    // A connection let go of: its events no longer reach the class.
    void dropConnection(rtmp::NetConnection *connection);

    rtmp::NetConnection *createFMSPlaybackConnection(const QString &room, const QString &userName,
                                                     const QString &password, const QString &role = {});
    void netPlaybackStatusHandler(const rtmp::AmfValue &info);
    void playBackLoginSuccess();

Q_SIGNALS:
    // The class connection is up (its version read); the set-up after connect follows.
    void connected();
    // The playback connection is up.
    void playbackConnected();
    // Every status code of the class and the playback connection, after it was handled.
    void connectionStatus(const QString &code);
    // The web start page was opened; exitDue follows five seconds later.
    void webKavantOpened(const QUrl &url);
    void exitDue(int code);

private:
    void stopRtmfpTimer();
    template <typename... Ignored> void error(const QString &text, Ignored &&...) { m_shell.errorText(text); }
    QString bundleText(const QString &key) const { return m_shell.bundleText(key); }

    Hooks m_hooks;
    AppContext &m_ctx;
    AppShell &m_shell;
    ClassEntryData &m_entry;
    ClassLoginState &m_login;
    ClassConnectionState &m_conn;
    const ClassSessionOptionsState &m_options;
    const ClassClockModerationState &m_clock;
    ClassroomObjectsState &m_objects;
    ConnectionAttemptState &m_attempt;
    QTimer *m_webExitTimer = nullptr; // the exit after the web start page
    QTimer *m_rtmfpTimer = nullptr;   // the fall-back from a silent rtmfp attempt
};
