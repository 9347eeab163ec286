#pragma once

#include "core/net/RequestObject.h"
#include "core/state/ClassEntryData.h"
#include "core/state/ClassLoginState.h"
#include "core/state/ClassSessionOptionsState.h"
#include "features/AppContext.h"
#include "features/AppShell.h"

#include <QObject>
#include <QSet>

class ClassRoles;

// The classroom web application's small reports: the session log, the login status, the
// attendance of a branded-line lesson, the teaching notes and the chat log. None of them reads its reply; a
// fault goes to the shared fault handler. Also the Wi-Fi check before a one-to-many class.
class ClassReports : public QObject
{
    Q_OBJECT
public:
    ClassReports(AppContext &context, AppShell &shell, const ClassRoles &roles, const ClassEntryData &entry,
                 const ClassLoginState &login, const ClassSessionOptionsState &options, QObject *parent);

    // All arguments after the tag are optional; without force only integration mode and
    // playback send, and without a user serial nothing is sent.
    void addSessionLog(const QString &tag, const QString &content = {}, bool force = false,
                       const QString &logUserSn = {}, const QString &logUserType = {});
    void sendLoginStatus();
    void sendZestraAttendance();
    void getTeachingNotes();
    // A chat line as the classroom web application logs it, from this member to one receiver.
    void addChatLog(const QString &receiverSn, const QString &receiverType, const QString &msg);
    bool wifiNetworkConnectivity() const;
    // "http://<classroom web host>/kavantweb/"
    QString classWebBase() const;

Q_SIGNALS:
    // Every session log event, whether or not its rule lets it go to the classroom web
    // application.
    void sessionLogged(const QString &tag, const QString &detail);

private:
    void shareFaults(RequestObject *request);

    AppContext &m_ctx;
    AppShell &m_shell;
    const ClassRoles &m_roles;
    const ClassEntryData &m_entry;
    const ClassLoginState &m_login;
    const ClassSessionOptionsState &m_options;
    QSet<RequestObject *> m_faultsShared;
};
