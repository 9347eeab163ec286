#pragma once

#include "features/AppContext.h"
#include "features/AppShell.h"

#include <QObject>

#include <functional>

class ClassConnection;
class ClassSessionRecord;
class ClassTimers;
class DelayedLogout;
struct ClassConnectionState;
struct ClassEntryData;
struct ClassLoginState;
struct ClassSessionOptionsState;
struct ConnectionAttemptState;
struct MemberSignInState;

// The class entry and the class login: the live or playback entry after the class page loaded,
// the login request to the classroom web application with its faults, the session record it
// answers with, the attendance report, and the connect that follows. It writes the entry and
// login groups it is given.
class ClassEntry : public QObject
{
    Q_OBJECT
public:
    struct Hooks
    {
        // The member account a class login speaks for.
        std::function<const MemberSignInState &()> accountHook;
        std::function<void(const QString &tag, const QString &content)> addSessionLogHook;
        // The class-state reset a demonstration entry starts with.
        std::function<void()> resetHook;
    };
    ClassEntry(Hooks hooks, AppContext &context, AppShell &shell, ClassEntryData &entry,
               ClassLoginState &login, const ClassConnectionState &connection,
               const ClassSessionOptionsState &options, ConnectionAttemptState &attempt, ClassTimers &timers,
               DelayedLogout &delayedLogout, ClassConnection &classConnection, QObject *parent);

    void processAfterLoadInitSetup();
    void doLogin();
    void loginFromIMS();
    void login();
    void processIntegrationLogin();
    void handleLoginFault(const HttpFault &fault);
    void setLoginData(const QString &text);
    void sendAttendanceReport();
    QString invalidSessionText() const;

Q_SIGNALS:
    // The live class page is prepared; the class login follows.
    void classPrepared();
    // A session record was accepted; the class applies it before the login goes on.
    void sessionRecordAccepted(const ClassSessionRecord &record);

private:
    template <typename... Ignored> void error(const QString &text, Ignored &&...) { m_shell.errorText(text); }
    QString bundleText(const QString &key) const { return m_shell.bundleText(key); }
    const MemberSignInState &account() const { return m_hooks.accountHook(); }

    Hooks m_hooks;
    AppContext &m_ctx;
    AppShell &m_shell;
    ClassEntryData &m_entry;
    ClassLoginState &m_login;
    const ClassConnectionState &m_conn;
    const ClassSessionOptionsState &m_options;
    ConnectionAttemptState &m_attempt;
    ClassTimers &m_timers;
    DelayedLogout &m_delayedLogout;
    ClassConnection &m_connection;
};
