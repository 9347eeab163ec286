// What a host, the staff or the server may do to the member: speaking, eject, room transfer,
// the main video, chat, the drawing right and the server's bandwidth check.
#include "core/KavantConstants.h"
#include "features/classroom/ClassroomController.h"
#include "widgets/VideoDisplay.h"

#include <QMetaMethod>

using K = KavantConstants;
using rtmp::AmfValue;

// Only a listed host, co-host or staff member may open the member's microphone.
bool ClassroomController::isModerator(const QString &sender) const
{
    const UserPtr user = findVidConfUser(sender);
    return user && (isMeetingHost(user.get()) || isMeetingCoHost(user.get()) || isAdmin(user.get()));
}

void ClassroomController::speakFromSrvr(const QString &sender)
{
    if (!isModerator(sender)) {
        qWarning("speakFromSrvr dropped: the sender is no host, co-host or staff member of the class");
        return;
    }
    setMute(false, QStringLiteral("5"));
    addSessionLog(K::LOG_MIC_MUTE, QStringLiteral("1 false from ") + sender);
}

void ClassroomController::noSpeakFromSrvr(const QString &sender)
{
    setMute(true, QStringLiteral("6"));
    addSessionLog(K::LOG_MIC_MUTE, QStringLiteral("1 true from ") + sender);
}

void ClassroomController::ejectStudentFromSrvr(const QString &name)
{
    if (name != loggedInSuccessUserName)
        return;
    error(bundleText(QStringLiteral("lblEject")));
    if (m_ctx.neighbours.logout)
        m_ctx.neighbours.logout(3);
}

// A transfer only goes to a host of the configured media cluster.
bool ClassroomController::isClusterHost(const QString &host) const
{
    if (host.isEmpty())
        return false;
    // Host and port both: another port of a cluster machine is another server.
    const auto same = [](const QString &a, const QString &b) {
        const auto port = [](const QString &t) {
            const QString p = t.section(QLatin1Char(':'), 1, 1);
            return p.isEmpty() ? QStringLiteral("1935") : p;
        };
        return a.section(QLatin1Char(':'), 0, 0)
                       .compare(b.section(QLatin1Char(':'), 0, 0), Qt::CaseInsensitive) == 0 &&
               port(a) == port(b);
    };
    if (same(host, m_ctx.hosts.FMSHost))
        return true;
    for (const QString &entry : m_ctx.hosts.clusterServerList) {
        if (same(entry, host))
            return true;
    }
    return false;
}

void ClassroomController::exitClassRoomFromSrvr(const QString &host, const QString &name, const QString &room)
{
    if (name != loggedInSuccessUserName)
        return;
    if (room.isEmpty() || room == QLatin1String("null")) {
        error(QStringLiteral("Invalid class room"));
        return;
    }
    if (!isClusterHost(host)) {
        qWarning("exitClassRoomFromSrvr dropped: the host is not one of the class's media servers");
        return;
    }
    isTransfer = true;
    const QString auth = authFlag;
    if (m_ctx.neighbours.logout)
        m_ctx.neighbours.logout(4);
    authFlag = auth;
    const QStringList parts = room.split(QLatin1Char('_'));
    QString roomId = room;
    if (parts.size() == 2) {
        roomId = parts[0];
        sessionSn = parts[1];
    } else {
        sessionSn.clear();
    }
    m_shell.info(bundleText(QStringLiteral("lblExitClass")) + QLatin1Char(' ') + roomId);
    m_ctx.hosts.FMSHost = host;
    sessionRoomId = roomId;
    addSessionLog(
        K::LOG_INPUT_PARAMS_1,
        QStringList{host, roomId, loggedInSuccessUserName, QString(), loginRole}.join(QLatin1Char('|')));
    dropConnection(nc);
    nc = createFMSNetConnection(roomId, loggedInSuccessUserName, loginPassword, loginRole, false);
}

void ClassroomController::disableVideoFromSrv(const QString &target, const QString &state,
                                              const QString &sender)
{
    const bool mine = target == loggedInSuccessUserName;
    if (!mine && !(target.isEmpty() && sender != loggedInSuccessUserName))
        return;
    // The switch flips the flag: set the opposite of the wanted state first.
    enableMainVideoFlag = state != QLatin1String("1");
    enableMainVideo(!mine);
}

// The main-video switch. The media room owns it (a presenting host's camera and button, the
// presenter's picture); without one only the presenter's picture and the report remain.
void ClassroomController::enableMainVideo(bool notOwnAction)
{
    if (isSignalConnected(QMetaMethod::fromSignal(&ClassroomController::mainVideoSwitchWanted))) {
        Q_EMIT mainVideoSwitchWanted(notOwnAction);
        return;
    }
    if (m_ctx.nav.isPlayback)
        return;
    const bool on = enableMainVideoFlag;
    if (presenterVideo)
        presenterVideo->receiveVideo(on);
    enableMainVideoFlag = !enableMainVideoFlag;
    callServer(QStringLiteral("updateVideoFromClient"),
               {AmfValue(loggedInSuccessUserName), AmfValue(on ? QStringLiteral("0") : QStringLiteral("1"))});
}

void ClassroomController::disableChatFromSrv(const QString &target, const QString &state)
{
    if (target != loggedInSuccessUserName)
        return;
    permissionToChat = state != QLatin1String("1");
    reloadChatUserList();
}

void ClassroomController::disableAllChatFromSrv(const QString &state)
{
    if (!isStudent())
        return;
    permissionToChat = state != QLatin1String("1");
    reloadChatUserList();
}

void ClassroomController::allowDraw(const QString &name, bool on)
{
    if (isLoggedIn())
        callServer(QStringLiteral("updateDrawFromClient"),
                   {AmfValue(name), AmfValue(on ? QStringLiteral("1") : QStringLiteral("0"))});
}

void ClassroomController::checkBW()
{
    if (isLoggedIn())
        callServer(QStringLiteral("checkBandwidth"));
}

void ClassroomController::onBWDone(const QList<AmfValue> &args)
{
    if (!args.isEmpty() && args[0].isNumber())
        returnedBW = args[0].toDouble();
    if (returnedBW > 0) {
        callServer(QStringLiteral("bwFromClient"), {AmfValue(loggedInSuccessUserName), AmfValue(returnedBW)});
    } else if (bwRetry) {
        bwRetry = false;
        checkBW();
    }
}
