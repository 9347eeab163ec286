#pragma once

#include "core/KavantConstants.h"
#include "core/data/ClassSessionRecord.h"
#include "core/data/ConnectRecord.h"
#include "core/data/User.h"
#include "core/net/RequestObject.h"
#include "core/state/BandwidthState.h"
#include "core/state/ClassClockModerationState.h"
#include "core/state/ClassConnectionState.h"
#include "core/state/ClassEntryData.h"
#include "core/state/ClassLoginState.h"
#include "core/state/ClassSessionOptionsState.h"
#include "core/state/ClassroomObjectsState.h"
#include "core/state/ConnectionAttemptState.h"
#include "core/state/MemberSignInState.h"
#include "features/AppContext.h"
#include "features/AppShell.h"
#include "features/classroom/BandwidthTest.h"
#include "features/classroom/ClassConnection.h"
#include "features/classroom/ClassEntry.h"
#include "features/classroom/ClassLogout.h"
#include "features/classroom/ClassReports.h"
#include "features/classroom/ClassRoles.h"
#include "features/classroom/ClassSetUp.h"
#include "features/classroom/ClassTimers.h"
#include "features/classroom/ClassTools.h"
#include "features/classroom/DelayedLogout.h"
#include "features/classroom/Moderation.h"
#include "features/classroom/Participants.h"
#include "features/classroom/Reentry.h"
#include "features/classroom/ServerCalls.h"
#include "features/classroom/SessionRecord.h"
#include "features/classroom/SessionServices.h"
#include "features/classroom/SharedObjects.h"
#include "core/data/RecordingEvent.h"

#include "rtmp/SharedObject.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <memory>
#include <optional>

class QLabel;
class QTimer;
class QListView;
class QTimer;
class TileGroup;
class VideoDisplay;

namespace rtmp {
class AmfValue;
class ClientCallTable;
class NetConnection;
class SharedObject;
} // namespace rtmp

// The classroom. It holds the classroom's state groups, builds its pieces (roles, timers, bandwidth
// test, moderation, session services, tool bar, reports, re-entry, delayed logout, connection,
// entry, session record, participants, shared objects, set-up after connect, logout, server calls),
// wires them to each other and to the shell, relays their signals and offers the few commands other
// rooms call; the shell owns it.
class ClassroomController : public QObject,
                            public ClassEntryData,
                            public BandwidthState,
                            public ClassLoginState,
                            public ClassConnectionState,
                            public ClassSessionOptionsState,
                            public ClassClockModerationState,
                            public ClassroomObjectsState,
                            public ConnectionAttemptState,
                            public ClassParticipantsState,
                            public ClassSetUpState,
                            public ClassPageSwitches,
                            public ClassLogoutState
{
    Q_OBJECT
public:
    ClassroomController(AppContext &context, AppShell &shell);
    ~ClassroomController() override;

    // The member account a class login speaks for (the member feature hands in its own).
    void useMemberAccount(const MemberSignInState &account) { m_account = &account; }
    // --- media: the tile swipes read the demonstration mode
    bool isDemoForAndroid() const { return account().demoForAndroidFlag; }
    // --- end media

    // The video of the next class as a member sign-in sets it: the local demonstration accounts
    // show every video at their own size; an account of the service starts from the defaults.
    void useSignInVideo(bool demoAccount);

    // --- class entry and class login with the session record
    ClassEntry &entry() { return *m_classEntry; }
    const ClassEntry &entry() const { return *m_classEntry; }

    // --- class and playback connections with their fall-back, relay and lost connection
    ClassConnection &connection() { return *m_connection; }
    const ClassConnection &connection() const { return *m_connection; }

    // --- server calls: the connections' table, which other rooms add their rows to
    rtmp::ClientCallTable *serverCallTable() { return m_serverCalls->serverCallTable(); }

    // --- recording cue events (RecordingCue.cpp)
    void sendCuePointEvent(const QString &code, const QString &payload);
    void sendCuePointEvent(const RecordingEvent &event) { sendCuePointEvent(event.code, event.payload); }

    // --- role tests; without a user they speak of the member's own record
    const ClassRoles &roles() const { return m_roles; }

    // --- participants and tiles, with the participant panel
    Participants &participants() { return *m_participants; }
    const Participants &participants() const { return *m_participants; }

    // --- set-up after connect
    ClassSetUp &setUp() { return *m_setUp; }
    const ClassSetUp &setUp() const { return *m_setUp; }

    // --- moderation
    Moderation &moderation() { return *m_moderation; }

    // --- session services and the class clock
    SessionServices &services() { return *m_services; }
    const SessionServices &services() const { return *m_services; }

    // --- the state groups' part of the class-state reset; the class logout adds the chat, slide
    // and volume renewals of its features.
    void resetClassroomGroups();

    // ===== leaving and re-entering a class (ClassLogout.h, ClassTimers.h, Reentry.h) =====
    // Logout source codes.
    static constexpr int LOGOUT_EXPIRED = ClassLogout::LOGOUT_EXPIRED, LOGOUT_EJECTED = ClassLogout::LOGOUT_EJECTED,
                         LOGOUT_TRANSFER = ClassLogout::LOGOUT_TRANSFER,
                         LOGOUT_PAGE_LEFT = ClassLogout::LOGOUT_PAGE_LEFT,
                         LOGOUT_REENTRY = ClassLogout::LOGOUT_REENTRY, LOGOUT_FOR_GOOD = ClassLogout::LOGOUT_FOR_GOOD,
                         LOGOUT_CLASS_PAGE_LEFT = ClassLogout::LOGOUT_CLASS_PAGE_LEFT;
    // The logout with its report, the class-state reset, the exits, the clean-up and the clap.
    ClassLogout &classLogout() { return *m_logout; }
    const ClassLogout &classLogout() const { return *m_logout; }
    // The page switch's logout one second later (the page model asks for it).
    DelayedLogout &delayedLogout() { return *m_delayedLogout; }
    const DelayedLogout &delayedLogout() const { return *m_delayedLogout; }
    // The re-entry and the server's re-entry and relogin requests.
    Reentry &reentry() { return *m_reentry; }
    // Timers of the class page (made once per run) and of a normal room's talk time (per login).
    ClassTimers &timers() { return *m_timers; }
    const ClassTimers &timers() const { return *m_timers; }
    // ===== end of leaving and re-entering a class =====

Q_SIGNALS:
    // A class or playback connection is up, and its shared objects have been asked to join.
    void classConnected();
    void playbackConnected();
    // Every status code of the class and the playback connection, after it was handled.
    void connectionStatus(const QString &code);
    // Every session log event, whether or not its rule lets it go to the classroom web
    // application (addSessionLog sends it).
    void sessionLogged(const QString &tag, const QString &detail);
    // The web start page was opened and the class will be left.
    void webKavantOpened(const QUrl &url);
    void classExitRequested(int code);
    // The participant list, the tiles or the chat recipients changed.
    void participantsSynced();
    // The participant panel was built (on its first use), so rooms can add their controls.
    void participantPanelBuilt(QWidget *panel);
    void chatRecipientsChanged();
    // Every even class minute the support connection is closed (the help feature holds it).
    void supportConnectionCloseWanted();
    // The microphone's mute state or gain changed (the media features apply it).
    void microphoneChanged();
    void chatHistoryLoaded();
    void materialPagesLoaded();
    // A participant came or went while the member hosts the class.
    void doorBellRang();
    // The shared tab to switch to (the tab switch comes with the classroom tabs).
    void navTabChosen(int tab);
    // ===== leaving and re-entering a class: what the class logout asks of the media, chat and
    // help features (they subscribe as they are built)
    void loggedOut(int source);
    void custSuptMsgWanted(const QString &text, int kind);
    // --- media: a member sign-in chose the camera settings (the media takes the camera and
    // applies them)
    void signInVideoChosen();
    // The mute state flipped (the mute button shows it).
    void muteChanged(bool muted);
    // The live class page is prepared (the media takes the default microphone), and a class
    // session record was applied (the named microphone, the record's codec).
    void classPrepared();
    void sessionRecordApplied();
    // The server's answer to "getVideoWinSizeFromClient": the window others watch the member in.
    void videoWinSizeReplied(int width, int height);
    // The class reset after leaving for good (the media empties its per-class maps).
    void classReset();
    // --- end media
    void textMessageWanted(const QString &text);
    void clapSounded(const QString &name);
    void sessionMusicStopWanted();
    void whiteboardDisconnectWanted();
    // The host starts the class material's load (copy, list, slides) for the room.
    void materialLoadWanted(int source);
    void playbackBandwidthBarDue();
    void timeCodeSyncDue();
    void timeCodeAdjustDue();
    void reentered();
    // ===== end
    // ===== short-session live preview: the booking prompt is due (the timer fired once, in a
    // class the member still watches unbooked)
    void videoPreviewDue();
    // ===== end
    // --- media: a tile was made and is about to connect (the media room gives it its stream)
    void tileCreated(VideoDisplay *tile);
    // The main-video switch, for the media room (fromServer: the server's switch for everyone).
    void mainVideoSwitchWanted(bool fromServer);
    // --- end media

private:
    // ===== leaving and re-entering a class
    DelayedLogout *m_delayedLogout = nullptr;
    ClassRoles m_roles;
    ClassTimers *m_timers = nullptr;
    Moderation *m_moderation = nullptr;
    SessionServices *m_services = nullptr;
    ClassTools *m_tools = nullptr;
    ClassReports *m_reports = nullptr;
    Reentry *m_reentry = nullptr;
    // ===== end
    ClassConnection *m_connection = nullptr;
    ClassEntry *m_classEntry = nullptr;

    void callServer(const QString &name, const QList<rtmp::AmfValue> &args = {},
                    const std::function<void(const rtmp::AmfValue &)> &onResult = {});

    Participants *m_participants = nullptr;
    ClassSetUp *m_setUp = nullptr;
    SharedObjects *m_sharedObjects = nullptr;
    SessionRecord *m_sessionRecord = nullptr;
    ClassLogout *m_logout = nullptr;
    std::unique_ptr<ServerCalls> m_serverCalls;

    // The shell's error panel; the extra arguments (code, log tag) are the callers' own notes.
    template <typename... Ignored> void error(const QString &text, Ignored &&...) { m_shell.errorText(text); }
    QString bundleText(const QString &key) const { return m_shell.bundleText(key); }

    AppContext &m_ctx;
    AppShell &m_shell;
    const MemberSignInState *m_account = nullptr;
    static const MemberSignInState s_noAccount;
    const MemberSignInState &account() const { return m_account ? *m_account : s_noAccount; }
    // ==== bandwidth test, session log, class reports and class tools ====
    // (BandwidthTest.cpp, ClassReports.cpp, ClassTools.cpp)
public:
    BandwidthTest &bandwidthTest() { return *m_bandwidthTest; }
    const BandwidthTest &bandwidthTest() const { return *m_bandwidthTest; }

    // The classroom web application's small reports; the session log is every room's.
    ClassReports &reports() { return *m_reports; }

    // The class tool bar over the participant views.
    ClassTools &tools() { return *m_tools; }
    const ClassTools &tools() const { return *m_tools; }

Q_SIGNALS:
    // A bandwidth test ended (with or without a result).
    void bandwidthTested();
    void classToolsChanged();

private:
    BandwidthTest *m_bandwidthTest = nullptr;
    // ==== end of bandwidth test, session log, class reports and class tools ====
};

