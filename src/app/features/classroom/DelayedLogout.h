#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class QTimer;

namespace rtmp {
class NetConnection;
}

// The logout one second later, for the connection open when it was asked: a class entered
// meanwhile runs it at once, and a connection opened after it is never torn down by it.
class DelayedLogout : public QObject
{
    Q_OBJECT
public:
    struct Hooks
    {
        // The class connection open now, if any.
        std::function<rtmp::NetConnection *()> connectionHook;
        std::function<void(int source)> logoutHook;
    };
    DelayedLogout(Hooks hooks, QObject *parent);

    // One pending logout at a time: a later request speaks for the same connection.
    void request(int source);
    bool isPending() const { return m_pending.has_value(); }
    void runNow();
    // Drops the pending logout without running it (a logout of its own has come first).
    void cancel();

private:
    struct Pending
    {
        int source;
        QPointer<rtmp::NetConnection> target;
        bool hadConnection;
        QTimer *timer;
    };
    void finish(const Pending &pending);

    Hooks m_hooks;
    std::optional<Pending> m_pending;
};
