#pragma once

#include <QObject>

class QSocketNotifier;

// Termination requests (SIGTERM, SIGINT, SIGHUP) end the event loop like closing the window does,
// so the program's objects are torn down: a class over UDP says goodbye to the server, which
// otherwise keeps the member (and a stream the member published) until its idle time-out. The
// signal handler only writes a byte to a pipe; the quit happens on the event loop.
class QuitOnSignal : public QObject
{
public:
    explicit QuitOnSignal(QObject *parent = nullptr);
    ~QuitOnSignal() override;
    bool isInstalled() const { return m_notifier != nullptr; }

private:
    QSocketNotifier *m_notifier = nullptr;
};
