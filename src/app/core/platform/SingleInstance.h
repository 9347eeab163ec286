#pragma once

#include <QObject>
#include <QStringList>

class QLocalServer;
class QLocalSocket;
class QTimer;

// One running program per user. The first start holds a lock file and listens on a local socket,
// both in the user's runtime folder; a later start finds the lock taken, passes its launch
// invocation over the socket and is done. The lock is the system's lock on the open file, which
// goes with the process however it ends: after a crash the next start takes it, and removes the
// socket file left behind before listening.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    enum class Role
    {
        Primary,
        Secondary,
        Failed
    };

    // folder: where the lock and the socket live; empty for the user's runtime folder.
    explicit SingleInstance(const QString &folder = QString(), QObject *parent = nullptr);
    ~SingleInstance() override;

    // Primary: this process is the running program (it holds the lock); call listen(). Secondary:
    // call handOff.
    Role claim();
    // Primary only: takes later starts' invocations from now on. A later start that finds the
    // lock taken retries its connection for seconds, so a program may listen once its window is
    // up. False (errorString()) when it cannot; the lock is given up then, so that later starts
    // run on their own.
    bool listen();
    QString errorString() const { return m_error; }
    QString socketPath() const { return m_socketPath; }

    // Secondary only: sends the invocation to the running program; finished(true) once it has
    // taken it, finished(false) when no running program answered in time.
    void handOff(const QStringList &invocation);

Q_SIGNALS:
    // Primary: a later start passed its invocation (possibly empty: a plain start).
    void invocationReceived(const QStringList &invocation);
    void finished(bool delivered);

private:
    void tryConnect();
    void serve(QLocalSocket *socket);

    QString m_socketPath;
    QString m_lockPath;
    int m_lockFd = -1;
    QLocalServer *m_server = nullptr;
    QLocalSocket *m_client = nullptr;
    QTimer *m_retry = nullptr;
    QByteArray m_message;
    int m_attempts = 0;
    bool m_done = false;
    QString m_error;
};
