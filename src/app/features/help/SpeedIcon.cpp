/*
 * Measures download speed by fetching one picture on a repeating timer and turning bytes over
 * elapsed time into a bar count. Both outcomes of a fetch end in show, which stores the bars,
 * updates the icon if there is one and emits measured.
 */
#include "features/help/SpeedIcon.h"

#include "core/net/HttpFetch.h"
#include "core/util/NumberUtil.h"
#include "widgets/Picture.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

SpeedIcon::SpeedIcon(QNetworkAccessManager *network, QObject *parent) : QObject(parent), m_network(network)
{
    m_timer = new QTimer(this);
    QObject::connect(m_timer, &QTimer::timeout, this, &SpeedIcon::detectBandwidth);
}

bool SpeedIcon::running() const
{
    return m_timer->isActive();
}

void SpeedIcon::startBandwidthDetect()
{
    const double ms = period ? period() : 0;
    // A missing or non-positive period starts nothing, but a timer that is already running keeps
    // running.
    if (ms <= 0)
        return;
    // The first check runs one period after the start.
    m_timer->start(int(ms));
}

void SpeedIcon::stopBandwidthDetect()
{
    m_timer->stop();
}

void SpeedIcon::detectBandwidth()
{
    if (URL.isEmpty() || !m_network)
        return;
    // The random number varies the address, so that a cache is less likely to answer in place of
    // the network.
    const QUrl address(URL + QLatin1Char('?') + QString::number(NumberUtil::randomNumber(0, 100000)));
    auto *clock = new QElapsedTimer;
    clock->start();
    HttpFetch *fetch = HttpFetch::get(m_network, address, {MaxPictureBytes, TimeoutMs, TimeoutMs}, this);
    QObject::connect(fetch, &HttpFetch::finished, this, [this, fetch, clock] {
        const qint64 ms = clock->elapsed();
        delete clock;
        if (!fetch->ok()) {
            downloadFail();
            return;
        }
        // At least 1 ms is assumed, which avoids a division by zero. For example, 51200 bytes in
        // 2000 ms are 50 KB over 2 s, so 25 KB/s and two bars.
        const double seconds = qMax<qint64>(ms, 1) / 1000.0;
        downloadComplete((double(fetch->body().size()) / 1024.0) / seconds);
    });
}

int SpeedIcon::barsFor(double kbps)
{
    // Rounding comes before the limits: 40.4 becomes 40 and gives three bars, 40.5 becomes 41 and
    // gives four.
    const int rounded = int(std::lround(kbps));
    if (rounded > 40)
        return 4;
    if (rounded > 30)
        return 3;
    if (rounded > 20)
        return 2;
    return 1;
}

void SpeedIcon::downloadComplete(double kbps)
{
    speed = kbps;
    bandWidth = int(std::lround(kbps));
    show(barsFor(kbps));
}

void SpeedIcon::downloadFail()
{
    // Only speed is set to -1; bandWidth keeps the value of the last successful download.
    speed = -1;
    show(0);
}

void SpeedIcon::show(int n)
{
    bars = n;
    if (wifiStatus)
        wifiStatus->setPicture(QStringLiteral("iconPhoneWifi%1").arg(n));
    Q_EMIT measured(n, speed);
}
