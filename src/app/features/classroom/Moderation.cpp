// What a host, the staff or the server may do to the member: speaking, eject, room transfer,
// the main video, chat, the drawing right and the server's bandwidth check.
#include "features/classroom/Moderation.h"
#include "core/KavantConstants.h"

#include "features/classroom/BandwidthTest.h"
#include "features/classroom/ClassRoles.h"
#include "widgets/VideoDisplay.h"

using K = KavantConstants;
using rtmp::AmfValue;

Moderation::Moderation(Hooks hooks, AppContext &context, AppShell &shell, const ClassRoles &roles,
                       const ClassLoginState &login, ClassClockModerationState &moderation,
                       const ClassroomObjectsState &objects, BandwidthTest &bandwidth, QObject *parent)
    : QObject(parent), m_hooks(std::move(hooks)), m_ctx(context), m_shell(shell), m_roles(roles),
      m_login(login), m_moderation(moderation), m_objects(objects), m_bandwidth(bandwidth)
{
}

// Only a listed host, co-host or staff member may open the member's microphone.
bool Moderation::isModerator(const QString &sender) const
{
    const UserPtr user = m_hooks.findVidConfUserHook(sender);
    return user && (m_roles.isMeetingHost(user.get()) || m_roles.isMeetingCoHost(user.get()) ||
                    m_roles.isAdmin(user.get()));
}

void Moderation::speakFromSrvr(const QString &sender)
{
    if (!isModerator(sender)) {
        qWarning("speakFromSrvr dropped: the sender is no host, co-host or staff member of the class");
        return;
    }
    m_hooks.setMuteHook(false, QStringLiteral("5"));
    m_hooks.addSessionLogHook(K::LOG_MIC_MUTE, QStringLiteral("1 false from ") + sender);
}

void Moderation::noSpeakFromSrvr(const QString &sender)
{
    m_hooks.setMuteHook(true, QStringLiteral("6"));
    m_hooks.addSessionLogHook(K::LOG_MIC_MUTE, QStringLiteral("1 true from ") + sender);
}

void Moderation::ejectStudentFromSrvr(const QString &name)
{
    if (name != m_login.loggedInSuccessUserName)
        return;
    m_shell.errorText(m_shell.bundleText(QStringLiteral("lblEject")));
    if (m_ctx.neighbours.logout)
        m_ctx.neighbours.logout(3);
}

// A transfer only goes to a host of the configured media cluster.
bool Moderation::isClusterHost(const QString &host) const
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

void Moderation::exitClassRoomFromSrvr(const QString &host, const QString &name, const QString &room)
{
    if (name != m_login.loggedInSuccessUserName)
        return;
    if (room.isEmpty() || room == QLatin1String("null")) {
        m_shell.errorText(QStringLiteral("Invalid class room"));
        return;
    }
    if (!isClusterHost(host)) {
        qWarning("exitClassRoomFromSrvr dropped: the host is not one of the class's media servers");
        return;
    }
    m_hooks.transferHook(host, room);
}

void Moderation::disableVideoFromSrv(const QString &target, const QString &state, const QString &sender)
{
    const bool mine = target == m_login.loggedInSuccessUserName;
    if (!mine && !(target.isEmpty() && sender != m_login.loggedInSuccessUserName))
        return;
    // The switch flips the flag: set the opposite of the wanted state first.
    m_moderation.enableMainVideoFlag = state != QLatin1String("1");
    enableMainVideo(!mine);
}

// The main-video switch. The media room owns it (a presenting host's camera and button, the
// presenter's picture); without one only the presenter's picture and the report remain.
void Moderation::enableMainVideo(bool notOwnAction)
{
    if (m_hooks.switchMainVideoHook(notOwnAction))
        return;
    if (m_ctx.nav.isPlayback)
        return;
    const bool on = m_moderation.enableMainVideoFlag;
    if (m_objects.presenterVideo)
        m_objects.presenterVideo->receiveVideo(on);
    m_moderation.enableMainVideoFlag = !m_moderation.enableMainVideoFlag;
    m_hooks.callServerHook(
        QStringLiteral("updateVideoFromClient"),
        {AmfValue(m_login.loggedInSuccessUserName), AmfValue(on ? QStringLiteral("0") : QStringLiteral("1"))},
        {});
}

void Moderation::disableChatFromSrv(const QString &target, const QString &state)
{
    if (target != m_login.loggedInSuccessUserName)
        return;
    m_moderation.permissionToChat = state != QLatin1String("1");
    m_hooks.reloadChatUserListHook();
}

void Moderation::disableAllChatFromSrv(const QString &state)
{
    if (!m_roles.isStudent())
        return;
    m_moderation.permissionToChat = state != QLatin1String("1");
    m_hooks.reloadChatUserListHook();
}

void Moderation::allowDraw(const QString &name, bool on)
{
    if (m_roles.isLoggedIn())
        m_hooks.callServerHook(QStringLiteral("updateDrawFromClient"),
                           {AmfValue(name), AmfValue(on ? QStringLiteral("1") : QStringLiteral("0"))}, {});
}

void Moderation::checkBW()
{
    if (m_roles.isLoggedIn())
        m_hooks.callServerHook(QStringLiteral("checkBandwidth"), {}, {});
}

void Moderation::onBWDone(const QList<AmfValue> &args)
{
    if (!args.isEmpty() && args[0].isNumber())
        m_bandwidth.returnedBW = args[0].toDouble();
    if (m_bandwidth.returnedBW > 0) {
        m_hooks.callServerHook(QStringLiteral("bwFromClient"),
                           {AmfValue(m_login.loggedInSuccessUserName), AmfValue(m_bandwidth.returnedBW)}, {});
    } else if (m_bandwidth.bwRetry) {
        m_bandwidth.bwRetry = false;
        checkBW();
    }
}
