#pragma once

#include "core/data/User.h"
#include "core/state/ClassClockModerationState.h"
#include "core/state/ClassLoginState.h"
#include "core/state/ClassroomObjectsState.h"
#include "features/AppContext.h"
#include "features/AppShell.h"
#include "features/classroom/ClassCall.h"

#include <QObject>

#include <functional>

class BandwidthTest;
class ClassRoles;

// What a host, the staff or the server may do to the member: speaking, eject, room transfer,
// the main video, chat, the drawing right and the server's bandwidth check.
class Moderation : public QObject
{
    Q_OBJECT
public:
    struct Hooks
    {
        std::function<UserPtr(const QString &name)> findVidConfUserHook;
        std::function<void(bool mute, const QString &source)> setMuteHook;
        std::function<void(const QString &tag, const QString &content)> addSessionLogHook;
        // The member leaves for the named room of a cluster host (the checks are done).
        std::function<void(const QString &host, const QString &room)> transferHook;
        std::function<void()> reloadChatUserListHook;
        // The media room's main-video switch; false when no media room takes it.
        std::function<bool(bool notOwnAction)> switchMainVideoHook;
        ClassCall callServerHook;
    };
    Moderation(Hooks hooks, AppContext &context, AppShell &shell, const ClassRoles &roles,
               const ClassLoginState &login, ClassClockModerationState &moderation,
               const ClassroomObjectsState &objects, BandwidthTest &bandwidth, QObject *parent);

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

private:
    Hooks m_hooks;
    AppContext &m_ctx;
    AppShell &m_shell;
    const ClassRoles &m_roles;
    const ClassLoginState &m_login;
    ClassClockModerationState &m_moderation;
    const ClassroomObjectsState &m_objects;
    BandwidthTest &m_bandwidth;
};
