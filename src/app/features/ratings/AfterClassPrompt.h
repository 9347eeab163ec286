#pragma once

#include <QObject>

class QTimer;

// The after-class prompt's countdown, started at every class entry: the prompt may be offered
// once the given seconds have passed. One repeating one-second timer on the interface thread.
class AppraisalTipsCountdown : public QObject
{
    Q_OBJECT
public:
    explicit AppraisalTipsCountdown(QObject *parent = nullptr);

    // 0 or less allows the prompt at once; not a number never allows it.
    void setTipsTimeSec(double seconds);
    bool canShowTips() const { return isPassTipsTime; }
    bool isCounting() const { return isCountTime; }
    double secondsLeft() const { return countNum; }

private:
    void tick();

    double countNum = 0;
    bool isPassTipsTime = false;
    bool isCountTime = false;
    QTimer *m_timer = nullptr;
};
