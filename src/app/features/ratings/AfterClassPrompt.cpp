#include "features/ratings/AfterClassPrompt.h"

#include <QTimer>

#include <cmath>

AppraisalTipsCountdown::AppraisalTipsCountdown(QObject *parent) : QObject(parent), m_timer(new QTimer(this))
{
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &AppraisalTipsCountdown::tick);
}

void AppraisalTipsCountdown::setTipsTimeSec(double seconds)
{
    if (isCountTime) {
        m_timer->stop();
        isCountTime = false;
    }
    countNum = seconds;
    if (std::isnan(seconds)) {
        // A missing count never allows the prompt; no timer runs for it.
        isPassTipsTime = false;
        return;
    }
    if (seconds <= 0) {
        isPassTipsTime = true;
        return;
    }
    isPassTipsTime = false;
    m_timer->start();
    isCountTime = true;
}

void AppraisalTipsCountdown::tick()
{
    countNum -= 1;
    if (countNum <= 0) {
        isPassTipsTime = true;
        isCountTime = false;
        m_timer->stop();
    }
}
