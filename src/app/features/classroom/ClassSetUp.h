#pragma once

#include "features/AppContext.h"
#include "features/AppShell.h"
#include "features/classroom/ClassCall.h"
#include "rtmp/AmfValue.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class BandwidthTest;
class ClassReports;
class ClassRoles;
class ClassTimers;
class ClassTools;
class Moderation;
class Participants;
class SessionServices;
struct BandwidthState;
struct ClassClockModerationState;
struct ClassConnectionState;
struct ClassEntryData;
struct ClassLoginState;
struct ClassParticipantsState;
struct ClassSessionOptionsState;
struct ClassroomObjectsState;
struct ConnectionAttemptState;

// The microphone, speaker, chat and whiteboard settings the set-up after connect gives the class,
// with what the server answered; the media, chat and whiteboard rooms read them.
struct ClassSetUpState
{
    bool loginFailFlag = false;
    int micVolume = 0;
    int speakerVolume = 0;
    QString curSpkrMute = QStringLiteral("-1");
    QString curMicMute = QStringLiteral("-1");
    QString curMicBoost = QStringLiteral("-1");
    // The microphone gain the media features apply; 0 silences it while the class is pending.
    double micGain = 80;
    double pendingMicGain = 0;
    // Set while unpending opens the microphone: the gain pending took, given back on unmute.
    double unmuteMicGain = 0;
    double micSilenceLevel = 0;
    bool chatInputEnabled = true;
    bool whiteboardEnabled = false;
    bool drawPermission = false;
    bool webinarStarted = false;
    QStringList chatHistory;
    rtmp::AmfValue materialPages;
    bool BWColVisible = false;
    bool ITColVisible = false;
    bool MicSpeakerColVisible = true;
    // The host loads the class material once the set-up after connect runs.
    bool startLoadingPpt = false;
    int afterSyncCount = 0;
};

// The set-up after connect: what a freshly connected client asks of the server and sets in the
// class (bandwidth, volumes, chat history, material pages), the after-sync passes (first,
// reconnect, later), the microphone switch and the pending lock.
class ClassSetUp : public QObject
{
    Q_OBJECT
public:
    struct Hooks
    {
        ClassCall callServerHook;
        // The class's shared objects joined on the connection up now.
        std::function<void()> joinSharedObjectsHook;
        // The member account is a local demonstration account of the Android build.
        std::function<bool()> demoForAndroidHook;
    };
    struct Pieces
    {
        Participants &participants;
        Moderation &moderation;
        ClassTools &tools;
        SessionServices &services;
        BandwidthTest &bandwidthTest;
        ClassReports &reports;
        ClassTimers &timers;
    };
    ClassSetUp(Hooks hooks, Pieces pieces, AppContext &context, AppShell &shell, const ClassRoles &roles,
               ClassSetUpState &state, const ClassEntryData &entry, ClassLoginState &login,
               ClassConnectionState &connection, const ClassSessionOptionsState &options,
               ClassClockModerationState &moderation, BandwidthState &bandwidth,
               const ClassroomObjectsState &objects, ClassParticipantsState &participants,
               const ConnectionAttemptState &attempt, QObject *parent);

    void loginSuccess();
    void afterUserSyncHandler();
    void setBandwidthLimit(double serverToClient, double clientToServer);
    void muteMicrophoneFromBtn(const QString &source);
    void setMute(bool mute, const QString &source);
    void enableWhiteboard(bool on = true);
    void videoWinSizeCallResult(const QString &text);
    void getWebinarStartCallResult(bool started);
    void getChatHistory();
    void navTabResult(int tab);
    QString getUserSystemInfo() const;
    void setSystemInfo();
    void classPending();
    void classUnPending();
    // The class page's chat input follows the flag (the chat room fills it; it may not exist yet).
    void applyChatInput();
    void reduceServerToClientBW();

Q_SIGNALS:
    // The set-up after connect ran; the class is connected.
    void classConnected();
    // The microphone's mute state or gain changed (the media features apply it).
    void microphoneChanged();
    void muteChanged(bool muted);
    // The server's answer to "getVideoWinSizeFromClient": the window others watch the member in.
    void videoWinSizeReplied(int width, int height);
    void chatHistoryLoaded();
    void materialPagesLoaded();
    // The host starts the class material's load (copy, list, slides) for the room.
    void materialLoadWanted(int source);

private:
    void callServer(const QString &name, const QList<rtmp::AmfValue> &args = {},
                    const std::function<void(const rtmp::AmfValue &)> &onResult = {})
    {
        m_hooks.callServerHook(name, args, onResult);
    }

    Hooks m_hooks;
    Pieces m_pieces;
    AppContext &m_ctx;
    AppShell &m_shell;
    const ClassRoles &m_roles;
    ClassSetUpState &m_state;
    const ClassEntryData &m_entry;
    ClassLoginState &m_login;
    ClassConnectionState &m_conn;
    const ClassSessionOptionsState &m_options;
    ClassClockModerationState &m_moderation;
    BandwidthState &m_bandwidth;
    const ClassroomObjectsState &m_objects;
    ClassParticipantsState &m_participants;
    const ConnectionAttemptState &m_attempt;
};
