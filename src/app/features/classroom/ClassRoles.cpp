// What a participant may do and what kind of class is running. Nothing here changes state.
#include "features/classroom/ClassRoles.h"

#include "core/KavantConstants.h"

namespace {

// The member's own record: the one the participant object delivered for this member, or the
// slot under the member's own connected name.
bool isOwnRecord(const User *user, const UserPtr &loggedUser, const QString &ownName)
{
    if (loggedUser && user == loggedUser.get())
        return true;
    return !ownName.isEmpty() && user->name == ownName;
}

} // namespace

ClassRoles::ClassRoles(const ClassLoginState &login, const ClassSessionOptionsState &options,
                       const ClassConnectionState &connection)
    : m_login(login), m_options(options), m_connection(connection)
{
}

// With a role of its own a participant answers for itself. An empty role falls back to the
// role the class login gave only for the member's own record: another participant without a
// role is not given the member's rights.
bool ClassRoles::roleTest(const User *user, const QString &role) const
{
    const User *subject = user ? user : m_login.loggedUser.get();
    if (!subject)
        return m_login.loginRole == role;
    if (!subject->role.isEmpty())
        return subject->role == role;
    if (!user || isOwnRecord(subject, m_login.loggedUser, m_login.loggedInSuccessUserName))
        return m_login.loginRole == role;
    return false;
}

bool ClassRoles::isMeetingHost(const User *user) const
{
    return roleTest(user, KavantConstants::ROLE_COORDINATOR);
}

bool ClassRoles::isMeetingCoHost(const User *user) const
{
    return roleTest(user, KavantConstants::ROLE_COHOST);
}

bool ClassRoles::isAdmin(const User *user) const
{
    return roleTest(user, KavantConstants::ROLE_ADMIN);
}

bool ClassRoles::isStudent(const User *user) const
{
    const User *subject = user ? user : m_login.loggedUser.get();
    if (!subject)
        return m_login.loginRole == KavantConstants::ROLE_STUDENT;
    return subject->role == KavantConstants::ROLE_STUDENT;
}

bool ClassRoles::isTokenHolder(const User *user) const
{
    const User *subject = user ? user : m_login.loggedUser.get();
    return subject && subject->token == QLatin1String("1");
}

QString ClassRoles::getRoleNum() const
{
    return isMeetingHost() ? QStringLiteral("1") : QStringLiteral("0");
}

bool ClassRoles::isWebcastSession() const
{
    return m_options.isLobbySession;
}

bool ClassRoles::isPlaybackWebcastSession() const
{
    using K = KavantConstants;
    switch (m_options.roomType) {
    case K::ROOM_TYPE_WEBCAST1:
    case K::ROOM_TYPE_WEBCAST2:
    case K::ROOM_TYPE_WEBCAST3:
    case K::ROOM_TYPE_WEBCAST4:
    case K::ROOM_TYPE_WEBCAST5:
    case K::ROOM_TYPE_WEBCAST6:
    case K::ROOM_TYPE_WEBCAST7:
        return true;
    default:
        return false;
    }
}

bool ClassRoles::hasDrawPermission() const
{
    return true;
}

bool ClassRoles::isLoggedIn() const
{
    return m_connection.nc != nullptr;
}
