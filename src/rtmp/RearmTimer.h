#pragma once

#include <QObject>

class QSocketNotifier;
class QTimer;

namespace rtmp {

// A single-shot timer that is started again and again without allocating: a Qt timer allocates
// its record on every start, which a receiver moving its timer while media flows pays a few
// times a second. On Linux (Android too) a timerfd watched by one notifier made once; elsewhere
// a plain single-shot QTimer.
class RearmTimer : public QObject
{
    Q_OBJECT
public:
    explicit RearmTimer(QObject *parent = nullptr);
    ~RearmTimer() override;

    // Fires once, ms milliseconds from now; a running countdown is replaced.
    void start(int ms);
    void stop();
    // Whether the allocation-free kind runs here (false: the QTimer fallback).
    bool isLight() const { return m_fd >= 0; }

Q_SIGNALS:
    void timeout();

private:
    void expired();

    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
    QTimer *m_fallback = nullptr;
};

} // namespace rtmp
