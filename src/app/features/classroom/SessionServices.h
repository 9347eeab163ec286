#pragma once

#include "core/KavantConstants.h"
#include "core/state/ClassClockModerationState.h"
#include "core/state/ClassConnectionState.h"
#include "core/state/ClassEntryData.h"
#include "core/state/ClassLoginState.h"
#include "core/state/ClassSessionOptionsState.h"
#include "features/AppContext.h"
#include "features/AppShell.h"
#include "rtmp/AmfValue.h"

#include <QDateTime>
#include <QObject>

#include <functional>

class ClassRoles;
class QTimer;

// The small services that keep a class running: the server's ping, the class clock, the
// expiry, the navigation tab, the administrator's message and the live preview's booking timer.
class SessionServices : public QObject
{
    Q_OBJECT
public:
    struct Hooks
    {
        std::function<void(const QString &code, const QString &payload)> sendCuePointEventHook;
    };
    SessionServices(Hooks hooks, AppContext &context, AppShell &shell, const ClassRoles &roles,
                    const ClassEntryData &entry, const ClassLoginState &login,
                    ClassSessionOptionsState &options, ClassConnectionState &connection,
                    ClassClockModerationState &clock, QObject *parent);

    void pingFromSvr(const rtmp::AmfValue &date, double timeCode, double minute);
    void getClockStartTimeFromSrvr(double start);
    void startStopWatchFromSrvr(const QString &sender, double start);
    void classExpired(int minutes);
    void tabChangedFromSrvr(const QString &sender, int tab);
    void changeNavTab(int tab);
    void onAdminMessage(const QString &text);
    int pingCount = 0;
    // The short-session live preview: the timer of the booking prompt, started at most once per
    // class login by the first ping of an unbooked viewer; the prompt itself is the media room's
    // (videoPreviewDue). Tests shorten the count.
    QTimer *videoPreviewTimer = nullptr;
    int previewCountMs = KavantConstants::SHORT_SESSION_PREVIEW_COUNT;
    void decideVideoPreviewTimer();

    // The class clock; a shifted time is fifteen hours later.
    void setClockDateTime(const QDateTime &date);
    void setClockDateTimeByTime(double ms, bool shifted = false);
    static QDateTime getMinFromTime(double ms, bool shifted = false);
    static bool isITName(const QString &name);

Q_SIGNALS:
    // Every even class minute the support connection is closed (the help feature holds it).
    void supportConnectionCloseWanted();
    void navTabChosen(int tab);
    void videoPreviewDue();

private:
    Hooks m_hooks;
    AppContext &m_ctx;
    AppShell &m_shell;
    const ClassRoles &m_roles;
    const ClassEntryData &m_entry;
    const ClassLoginState &m_login;
    ClassSessionOptionsState &m_options;
    ClassConnectionState &m_connection;
    ClassClockModerationState &m_clock;
};
