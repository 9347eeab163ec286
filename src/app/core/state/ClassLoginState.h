#pragma once

#include "core/data/User.h"

#include <QString>

// Identity under which the member is logged in to the class.
struct ClassLoginState
{
    int loginType = 3; // LOGIN_TESTING
    QString loginUsername;
    QString loginPlaybackUsername;
    QString loginPassword; // never written to a log line
    QString loginRole;
    QString loginCName = QStringLiteral("guest");
    QString authFlag = QStringLiteral("1");
    QString loggedInSuccessUserName = QStringLiteral("");
    UserPtr loggedUser;
    UserPtr loggedPresenter;

    // The fields of this group that a full class-state reset restores.
    void resetClassLogin()
    {
        authFlag = QStringLiteral("1");
        loginRole = QStringLiteral("");
        loggedInSuccessUserName = QStringLiteral("");
    }
};
