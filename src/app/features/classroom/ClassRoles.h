#pragma once

#include "core/data/User.h"
#include "core/state/ClassConnectionState.h"
#include "core/state/ClassLoginState.h"
#include "core/state/ClassSessionOptionsState.h"

#include <QString>

// What a participant may do and what kind of class is running, read from the class login, the
// session options and the connection. Nothing here changes state; without a user the tests speak
// of the member's own record.
class ClassRoles
{
public:
    ClassRoles(const ClassLoginState &login, const ClassSessionOptionsState &options,
               const ClassConnectionState &connection);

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

private:
    bool roleTest(const User *user, const QString &role) const;

    const ClassLoginState &m_login;
    const ClassSessionOptionsState &m_options;
    const ClassConnectionState &m_connection;
};
