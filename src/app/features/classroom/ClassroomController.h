#pragma once

#include "core/KavantConstants.h"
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

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <optional>

class ParticipantList;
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
    // --- media: the tile swipes read the demonstration mode
    bool isDemoForAndroid() const { return account().demoForAndroidFlag; }
    // --- end media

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
    // ===== short-session live preview (Services.cpp): the timer of the booking prompt, started
    // at most once per class login by the first ping of an unbooked viewer; the prompt itself is
    // the media room's (videoPreviewDue). Tests shorten the count.
    QTimer *videoPreviewTimer = nullptr;
    int previewCountMs = KavantConstants::SHORT_SESSION_PREVIEW_COUNT;
    void decideVideoPreviewTimer();
    // ===== end

    // --- classroom session state (ClassState.cpp): the groups' part of the class-state reset;
    // the class logout adds the chat, slide and volume renewals of its features.
    void resetClassroomGroups();

    // ===== leaving and re-entering a class (ClassLogout.cpp, Reentry.cpp, ClassTimers.cpp) =====
    // Logout source codes.
    static constexpr int LOGOUT_EXPIRED = 2, LOGOUT_EJECTED = 3, LOGOUT_TRANSFER = 4, LOGOUT_PAGE_LEFT = 5,
                         LOGOUT_REENTRY = 6, LOGOUT_FOR_GOOD = 7, LOGOUT_CLASS_PAGE_LEFT = 12;
    void logout(int source);
    // The logout one second later, for the connection open now: a class entered meanwhile runs it
    // at once, and a connection opened after it is never torn down by it.
    void logoutKavantSessionWithDelay(int source);
    bool hasDelayedLogout() const { return m_delayedLogout.has_value(); }
    void runDelayedLogoutNow();
    void reset(int source = -1);
    void onLogoutNetCallSucceed();
    void onLogoutNetCallFail();
    void updateTalkTime(double count);
    void exitApp(int code);
    void cleanup();
    void clapHands();
    void clapHandsFromSrvr(const QString &name);
    // The user-update fields of the logout report, in the order the classroom web application reads.
    HttpParams userUpdateParams() const;
    // The id of the loaded language bundle: 2 traditional, 3 simplified Chinese, else 1.
    int loadedLangId() const;
    void reenterSession(bool withLogout, bool liveDelay = false);
    void reConnectWithDelay(bool liveDelay);
    void reenterSessionFromSrvr(int kind);
    void reloginFromSrvr(const QString &requester);
    void reloginProtocolFromSrvr(const QString &requester, const QString &protocol);
    void reloginLowBWFromSrvr(const QString &requester);
    void reloginNoAudioFromSrvr(const QString &requester);
    void reconnectPresenterNetStream();
    // Timers of the class page (made once per run) and of a normal room's talk time (per login).
    void createClassPageTimers(bool playback);
    void createTalkTimeTimers();
    void startTalkingTimers();
    void stopClassTimers();
    void talkTimeHandler();
    void syncTalkTimeHandler();
    void addRecMouse();
    QTimer *talkTimeTimer = nullptr;
    QTimer *syncTalkTimeTimer = nullptr;
    QTimer *bwDispTimer = nullptr;
    QTimer *recMouseTimer = nullptr;
    QTimer *allStudentTimeCodeSyncTimer = nullptr;
    QTimer *timeCodeAdjustTimer = nullptr;
    QTimer *raiseHandTimer = nullptr; // the webcast hand raising's, when it holds one
    double microphoneTalkCount = 0;
    bool recMouseArmed = false;
    bool startLoadingPpt = false;
    bool lowBWFlag = false;
    bool invalidSessionFlag = false;
    bool ITLoginFromConsole = false;
    bool audioBytesFlag = false;
    bool webinarSessionVideoOffFlag = false;
    bool SeqNumColVisible = true;
    // The class page's switches from the class session record; the whiteboard, poll and help
    // controls read them as they are built.
    bool pollButtonVisible = false; // also laid out by role with the class tools
    bool demoPictureButtonVisible = false;
    bool materialReloadVisible = true;
    bool pageButtonsEnabled = true;
    double helpBarAlpha = 1;
    bool micMuteButtonVisible = true;
    bool teachingNotesVisible = false;
    int logoutCount = 0; // logouts run in this run, for the soak figures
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
    struct DelayedLogout
    {
        int source;
        QPointer<rtmp::NetConnection> target;
        bool hadConnection;
        QTimer *timer;
    };
    std::optional<DelayedLogout> m_delayedLogout;
    QTimer *m_reconnectTimer = nullptr;
    bool m_closingForLogout = false;
    QTimer *classTimer(QTimer *&slot, int interval, void (ClassroomController::*handler)());
    // ===== end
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
    void applyChatInput();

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
    // ==== bandwidth test, session log, class reports and class tools ====
    // (BandwidthTest.cpp, SessionLog.cpp, ClassTools.cpp)
public:
    void testBandwidthSpeed();
    void connectBWCheck();
    void BWNetStatusHandler(const rtmp::AmfValue &info);
    void startBWTest();
    void onBWTimeout();
    void clientToServer();
    void serverToClient();
    // The device-check application's answers to "recData" and "echoData".
    void ack();
    void onEcho();
    void setCameraQuality(double fps, double quality, double bandwidth, double keyFrameInterval, double width,
                          double height);
    QString streamStatistics() const;
    void bwStatReqFromSrvr(const QString &requester);
    int bwWindowMs = 5000;
    int bandwidthTestRuns = 0;

    // All arguments after the tag are optional; without force only integration mode and
    // playback send, and without a user serial nothing is sent.
    void addSessionLog(const QString &tag, const QString &content = {}, bool force = false,
                       const QString &logUserSn = {}, const QString &logUserType = {});
    void sendLoginStatus();
    void sendZestraAttendance();
    void getTeachingNotes();
    bool wifiNetworkConnectivity() const;
    // "http://<classroom web host>/kavantweb/"
    QString classWebBase() const;

    // The class clock (ClassClock.cpp); a shifted time is fifteen hours later.
    void setClockDateTime(const QDateTime &date);
    void setClockDateTimeByTime(double ms, bool shifted = false);
    static QDateTime getMinFromTime(double ms, bool shifted = false);
    static bool isITName(const QString &name);

    // The class tool bar: poll, teaching notes, material download and slide editing, raise hand.
    QWidget *classTools();
    void editPoll() {}
    void layoutClassTools(bool tokenHolder);
    void showWelcomeMessage();
    // The class reset: no welcome text, the tool bar as before any class.
    void resetClassTools();
    bool pptDownloadVisible = true;
    bool slideEditVisible = false;
    bool hostGridVisible = false;
    bool raiseHandVisible = false;
    bool labelAreaVisible = true;
    bool contactButtonsVisible = true;
    bool micControlsEnabled = true;
    bool pptDownloadEnabled = true;
    QString welcomeText;
    // A material load the server announced (the whiteboard sets them, with startLoadingPpt).
    bool isFirstUserLoadingPpt = false;

Q_SIGNALS:
    // A bandwidth test ended (with or without a result).
    void bandwidthTested();
    void classToolsChanged();

private:
    rtmp::ClientCallTable *bwCallTable();
    void dropBWConnection();
    void loginAfterBWFailure();
    void shareFaults(RequestObject *request);
    void refreshClassTools();
    rtmp::ClientCallTable m_bwCalls;
    QTimer *bwInfoTimeout = nullptr;
    QSet<RequestObject *> m_faultsShared;
    QPointer<QWidget> m_classTools;
    // ==== end of bandwidth test, session log, class reports and class tools ====
};

