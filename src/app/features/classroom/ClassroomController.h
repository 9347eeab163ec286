#pragma once

#include "core/data/ClassSessionRecord.h"
#include "core/data/ConnectRecord.h"
#include "core/data/User.h"
#include "core/net/RequestObject.h"
#include "core/state/BandwidthState.h"
#include "core/state/ClassBandwidthTestState.h"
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

#include "rtmp/SharedObject.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QUrl>

class ParticipantList;
class QLabel;
class QListView;
class TileGroup;
class VideoDisplay;

namespace rtmp {
class AmfValue;
class ClientCallTable;
class NetConnection;
class SharedObject;
} // namespace rtmp

// The classroom: the class entry and the class login, the class session record, the class and
// playback connections with their recovery, the roles, the recording cue events and the server
// calls the connections allow. It owns the classroom's state groups; the shell owns it.
class ClassroomController : public QObject,
                            public ClassEntryData,
                            public BandwidthState,
                            public ClassLoginState,
                            public ClassConnectionState,
                            public ClassSessionOptionsState,
                            public ClassBandwidthTestState,
                            public ClassClockModerationState,
                            public ClassroomObjectsState,
                            public ConnectionAttemptState
{
    Q_OBJECT
public:
    ClassroomController(AppContext &context, AppShell &shell);
    ~ClassroomController() override;

    // The member account a class login speaks for (the member feature hands in its own).
    void useMemberAccount(const MemberSignInState &account) { m_account = &account; }

    // The video of the next class as a member sign-in sets it: the local demonstration accounts
    // show every video at their own size; an account of the service starts from the defaults.
    void useSignInVideo(bool demoAccount);

    // --- class entry and class login (ClassLogin.cpp)
    void processAfterLoadInitSetup();
    void doLogin();
    void loginFromIMS();
    void login();
    void processIntegrationLogin();
    void handleLoginFault(const HttpFault &fault);
    void navTabResult(int tab);

    // --- class session record (SessionRecord.cpp)
    void setLoginData(const QString &text);
    void sendAttendanceReport();
    QString invalidSessionText() const;

    // --- class connection (Connection.cpp)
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
    void loginSuccess();
    void connectUserSharedObject();
    void unplug(const QString &reason);
    void unplugCallbackFunc();
    // The connect record the next class connection sends.
    ConnectRecord connectRecordFor(const QString &userName, const QString &password, const QString &role,
                                   bool liveDelay) const;

    // --- playback connection (PlaybackConnection.cpp)
    rtmp::NetConnection *createFMSPlaybackConnection(const QString &room, const QString &userName,
                                                     const QString &password, const QString &role = {});
    void netPlaybackStatusHandler(const rtmp::AmfValue &info);
    void playBackLoginSuccess();

    // --- server calls (ServerCalls.cpp)
    rtmp::ClientCallTable *serverCallTable();

    // --- recording cue events (RecordingCue.cpp)
    static QString recordingCueText(const QString &code, const QString &payload);
    void sendCuePointEvent(const QString &code, const QString &payload);

    // --- role tests (Roles.cpp); without a user they speak of the member's own record
    bool isMeetingHost(const User *user = nullptr) const;
    bool isMeetingCoHost(const User *user = nullptr) const;
    bool isAdmin(const User *user = nullptr) const;
    bool isStudent(const User *user = nullptr) const;
    bool isTokenHolder(const User *user = nullptr) const;
    QString getRoleNum() const;
    bool isWebcastSession() const;
    bool isPlaybackWebcastSession() const;
    bool hasDrawPermission() const;
    bool isLoggedIn() const;

    // --- participants (Participants.cpp)
    void userSyncHandler(const rtmp::SharedObject &so, const QList<rtmp::SharedObject::Change> &changes);
    void webcastUserSyncHandler(const rtmp::SharedObject &so,
                                const QList<rtmp::SharedObject::Change> &changes);
    void playbackUserSyncHandler(const rtmp::SharedObject &so,
                                 const QList<rtmp::SharedObject::Change> &changes);
    void afterUserSyncHandler();
    UserPtr findVidConfUser(const QString &name) const;
    UserPtr findUser(const QString &name) const;
    UserPtr removeVidConfUser(QList<UserPtr> &list, const QString &name);
    VideoDisplay *findUserVideoDisplay(const QString &name) const;
    const ChatUser *findChatUser(const QString &key) const;
    void removeChatUser(const QString &key);
    void reloadChatUserList(const QString &keep = {});
    void showMainVideo(VideoDisplay *tile, bool giveBack);
    void removeMainVideo(bool giveBack);
    void removeAllVideoByName(const QString &name);
    void enablePDFButton(bool on = true);
    // The class page's participant views: the main video, the attendee tiles and the list. The
    // shell places the panel in the class view.
    QWidget *participantPanel();
    TileGroup *tileWebconf();
    VideoDisplay *mainVideo() const { return m_mainTile; }

    QList<ChatUser> chatUserList;
    QString selectedChatUser;
    bool itReadyForChatFlag = false;
    QHash<QString, bool> userMicActMap;
    bool pdfButtonEnabled = true; // the whiteboard's PDF download button reads it
    int doorBellCount = 0;
    int afterSyncCount = 0;

    // --- set-up after connect (SetUp.cpp)
    void setBandwidthLimit(double serverToClient, double clientToServer);
    void muteMicrophoneFromBtn(const QString &source);
    void enableWhiteboard(bool on = true);
    void videoWinSizeCallResult(const QString &text);
    void getWebinarStartCallResult(bool started);
    void getChatHistory();
    QString getUserSystemInfo() const;
    void setSystemInfo();
    void classPending();
    void classUnPending();
    void reduceServerToClientBW();

    bool loginFailFlag = false;
    int micVolume = 0;
    int speakerVolume = 0;
    QString curSpkrMute = QStringLiteral("-1");
    QString curMicMute = QStringLiteral("-1");
    QString curMicBoost = QStringLiteral("-1");
    // The microphone gain the media features apply; 0 silences it while the class is pending.
    double micGain = 80;
    double pendingMicGain = 0;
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

    // --- moderation (Moderation.cpp)
    void speakFromSrvr(const QString &sender);
    void noSpeakFromSrvr(const QString &sender);
    void ejectStudentFromSrvr(const QString &name);
    void exitClassRoomFromSrvr(const QString &host, const QString &name, const QString &room);
    void disableVideoFromSrv(const QString &target, const QString &state, const QString &sender);
    void enableMainVideo(bool notOwnAction);
    void disableChatFromSrv(const QString &target, const QString &state);
    void disableAllChatFromSrv(const QString &state);
    void allowDraw(const QString &name, bool on);
    void checkBW();
    void onBWDone(const QList<rtmp::AmfValue> &args);
    bool isModerator(const QString &sender) const;
    bool isClusterHost(const QString &host) const;

    // --- session services (Services.cpp)
    void pingFromSvr(const rtmp::AmfValue &date, double timeCode, double minute);
    void getClockStartTimeFromSrvr(double start);
    void startStopWatchFromSrvr(const QString &sender, double start);
    void classExpired(int minutes);
    void tabChangedFromSrvr(const QString &sender, int tab);
    void changeNavTab(int tab);
    void onAdminMessage(const QString &text);
    int pingCount = 0;

    // --- classroom session state (ClassState.cpp): the groups' part of the class-state reset;
    // the class logout adds the chat, slide and volume renewals of its features.
    void resetClassroomGroups();

Q_SIGNALS:
    // A class or playback connection is up, and its shared objects have been asked to join.
    void classConnected();
    void playbackConnected();
    // Every status code of the class and the playback connection, after it was handled.
    void connectionStatus(const QString &code);
    // A session log event (the log request itself comes with the session log).
    void sessionLogged(const QString &tag, const QString &detail);
    // The web start page was opened and the class will be left.
    void webKavantOpened(const QUrl &url);
    void classExitRequested(int code);
    // The participant list, the tiles or the chat recipients changed.
    void participantsSynced();
    void chatRecipientsChanged();
    // Every even class minute the support connection is closed (the help feature holds it).
    void supportConnectionCloseWanted();
    // The microphone's mute state or gain changed (the media features apply it).
    void microphoneChanged();
    void chatHistoryLoaded();
    void materialPagesLoaded();
    // The set-up wants the bandwidth test or the login-status request (their features send them).
    void bandwidthTestWanted();
    void loginStatusWanted();
    // A participant came or went while the member hosts the class.
    void doorBellRang();
    // The shared tab to switch to (the tab switch comes with the classroom tabs).
    void navTabChosen(int tab);
    // --- media: a tile was made and is about to connect (the media room gives it its stream)
    void tileCreated(VideoDisplay *tile);
    // --- end media

private:
    void dropConnection(rtmp::NetConnection *connection);
    void stopRtmfpTimer();
    void joinSharedObject(rtmp::SharedObject *&slot, const QString &name, bool throttled);
    void applySessionRecord(const ClassSessionRecord &record);

    enum class TileKind
    {
        Host,
        CoHost,
        Attendee,
        PlaybackAttendee
    };
    static UserPtr userFromSlot(const QString &name, const rtmp::AmfValue &slot);
    static void updateFromSlot(User &user, const rtmp::AmfValue &slot, bool duplicateFirstName);
    bool isOwnSlot(const QString &name) const;
    VideoDisplay *createTile(const User &user, TileKind kind, QObject *connection);
    void dropTile(VideoDisplay *tile);
    void appendVidConfUser(const UserPtr &user);
    void clearVidConfUsers();
    void userChanged(const UserPtr &user);
    void ringDoorBell();
    void takeHost(const UserPtr &user);
    void watchParticipants();
    void callServer(const QString &name, const QList<rtmp::AmfValue> &args = {},
                    const std::function<void(const rtmp::AmfValue &)> &onResult = {});
    void setMute(bool mute, const QString &source);

    QPointer<QWidget> m_participantPanel;
    QWidget *m_mainVideoBox = nullptr;
    QLabel *m_mainVideoTitle = nullptr;
    TileGroup *m_tileGroup = nullptr;
    ParticipantList *m_participantModel = nullptr;
    QListView *m_participantView = nullptr;
    VideoDisplay *m_mainTile = nullptr;

    // The shell's error panel; the extra arguments (code, log tag) are the callers' own notes.
    template <typename... Ignored> void error(const QString &text, Ignored &&...) { m_shell.errorText(text); }
    QString bundleText(const QString &key) const { return m_shell.bundleText(key); }

    AppContext &m_ctx;
    AppShell &m_shell;
    const MemberSignInState *m_account = nullptr;
    static const MemberSignInState s_noAccount;
    const MemberSignInState &account() const { return m_account ? *m_account : s_noAccount; }
};
