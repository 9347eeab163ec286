// What a participant may do and what kind of class is running. Nothing here changes state.
#include "features/classroom/ClassroomController.h"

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

// With a role of its own a participant answers for itself. An empty role falls back to the
// role the class login gave only for the member's own record: another participant without a
// role is not given the member's rights.
static bool roleTest(const ClassroomController &app, const User *user, const QString &role)
{
    const User *subject = user ? user : app.loggedUser.get();
    if (!subject)
        return app.loginRole == role;
    if (!subject->role.isEmpty())
        return subject->role == role;
    if (!user || isOwnRecord(subject, app.loggedUser, app.loggedInSuccessUserName))
        return app.loginRole == role;
    return false;
}

bool ClassroomController::isMeetingHost(const User *user) const
{
    return roleTest(*this, user, KavantConstants::ROLE_COORDINATOR);
}

bool ClassroomController::isMeetingCoHost(const User *user) const
{
    return roleTest(*this, user, KavantConstants::ROLE_COHOST);
}

bool ClassroomController::isAdmin(const User *user) const
{
    return roleTest(*this, user, KavantConstants::ROLE_ADMIN);
}

bool ClassroomController::isStudent(const User *user) const
{
    const User *subject = user ? user : loggedUser.get();
    if (!subject)
        return loginRole == KavantConstants::ROLE_STUDENT;
    return subject->role == KavantConstants::ROLE_STUDENT;
}

bool ClassroomController::isTokenHolder(const User *user) const
{
    const User *subject = user ? user : loggedUser.get();
    return subject && subject->token == QLatin1String("1");
}

QString ClassroomController::getRoleNum() const
{
    return isMeetingHost() ? QStringLiteral("1") : QStringLiteral("0");
}

bool ClassroomController::isWebcastSession() const
{
    return isLobbySession;
}

bool ClassroomController::isPlaybackWebcastSession() const
{
    using K = KavantConstants;
    switch (roomType) {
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

bool ClassroomController::hasDrawPermission() const
{
    return true;
}

bool ClassroomController::isLoggedIn() const
{
    return nc != nullptr;
}
