#pragma once

#include "core/net/RequestObject.h"
#include "features/AppContext.h"
#include "features/AppShell.h"
#include "features/classroom/ClassCall.h"

#include <QObject>
#include <QString>

#include <functional>

class ClassConnection;
class ClassReports;
class ClassRoles;
class ClassSetUp;
class ClassTimers;
class DelayedLogout;
class Participants;
class SessionServices;
class SharedObjects;
struct ClassClockModerationState;
struct ClassConnectionState;
struct ClassEntryData;
struct ClassLoginState;
struct ClassPageSwitches;
struct ClassParticipantsState;
struct ClassSessionOptionsState;
struct ClassSetUpState;
struct ClassroomObjectsState;
struct ConnectionAttemptState;

// The class's own marks the class-state reset clears, and the logouts run in this run.
struct ClassLogoutState
{
    bool lowBWFlag = false;
    bool invalidSessionFlag = false;
    bool ITLoginFromConsole = false;
    bool audioBytesFlag = false;
    int logoutCount = 0; // logouts run in this run, for the soak figures
};

// Leaving a class: the logout with its report to the classroom web application, the class-state
// reset, the talk-time report, leaving for good, the server's clean-up and the clap.
class ClassLogout : public QObject
{
    Q_OBJECT
public:
    // Logout source codes.
    static constexpr int LOGOUT_EXPIRED = 2, LOGOUT_EJECTED = 3, LOGOUT_TRANSFER = 4, LOGOUT_PAGE_LEFT = 5,
                         LOGOUT_REENTRY = 6, LOGOUT_FOR_GOOD = 7, LOGOUT_CLASS_PAGE_LEFT = 12;

    struct Hooks
    {
        ClassCall callServerHook;
        std::function<void(const QString &code, const QString &payload)> sendCuePointEventHook;
        // The state groups' part of the class-state reset.
        std::function<void()> resetClassroomGroupsHook;
    };
    struct Pieces
    {
        Participants &participants;
        SharedObjects &sharedObjects;
        ClassSetUp &setUp;
        ClassConnection &connection;
        DelayedLogout &delayedLogout;
        ClassTimers &timers;
        SessionServices &services;
        ClassReports &reports;
    };
    struct Groups
    {
        ClassLogoutState &logout;
        const ClassEntryData &entry;
        ClassLoginState &login;
        ClassConnectionState &connection;
        const ClassSessionOptionsState &options;
        const ClassClockModerationState &moderation;
        ClassroomObjectsState &objects;
        ConnectionAttemptState &attempt;
        ClassSetUpState &setUp;
        ClassParticipantsState &participants;
        ClassPageSwitches &switches;
    };
    ClassLogout(Hooks hooks, Pieces pieces, Groups groups, AppContext &context, AppShell &shell,
                const ClassRoles &roles, QObject *parent);

    void logout(int source);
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

Q_SIGNALS:
    // What the class logout asks of the media, chat and help rooms.
    void loggedOut(int source);
    void custSuptMsgWanted(const QString &text, int kind);
    void sessionMusicStopWanted();
    void whiteboardDisconnectWanted();
    // Every even class minute, and with the clean-up, the support connection is closed.
    void supportConnectionCloseWanted();
    // The class reset after leaving for good (the media empties its per-class maps).
    void classReset();
    void textMessageWanted(const QString &text);
    void clapSounded(const QString &name);

private:
    void callServer(const QString &name, const QList<rtmp::AmfValue> &args = {})
    {
        m_hooks.callServerHook(name, args, {});
    }
    QString bundleText(const QString &key) const { return m_shell.bundleText(key); }

    Hooks m_hooks;
    Pieces m_pieces;
    Groups m_g;
    AppContext &m_ctx;
    AppShell &m_shell;
    const ClassRoles &m_roles;
    bool m_closingForLogout = false;
};
