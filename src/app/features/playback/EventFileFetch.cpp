#include "features/playback/EventFileFetch.h"

#include "core/KavantConstants.h"
#include "core/net/HttpFetch.h"
#include "features/playback/PlaybackSafety.h"

#include <QRandomGenerator>

#include <cmath>

using K = KavantConstants;

EventFileFetch::EventFileFetch(QNetworkAccessManager *nam, QObject *parent) : QObject(parent), m_nam(nam) {}

QString EventFileFetch::monthPart(const QString &sessionSn)
{
    return QLatin1Char('_') + sessionSn.left(6);
}

EventFileFetch::Step EventFileFetch::step(int count)
{
    static const Step table[RequestsPerHost] = {
        {"recording4", true, "utf8"},  {"recording3", true, "utf8"}, {"recording2", true, "utf8"},
        {"recording1", true, "utf8"},  {"recording", true, "utf8"},  {"recording4", false, "utf8"},
        {"recording3", false, "utf8"}, {"recording2", false, "utf8"}, {"recording1", false, "utf8"},
        {"recording", false, "utf8"},  {"recording", true, "log"},   {"recording", false, "log"},
    };
    return table[qBound(0, count, RequestsPerHost - 1)];
}

QUrl EventFileFetch::requestUrl(const QString &mediaHost, int port, const QString &folder, const QString &month,
                                const QString &roomId, const QString &sessionSn, const QString &extension, int rnd)
{
    using PlaybackSafety::encodeSegment;
    const QString path = QLatin1Char('/') + folder + QStringLiteral("/wb") + encodeSegment(month) + QLatin1Char('/') +
                         encodeSegment(roomId) + QLatin1Char('_') + encodeSegment(sessionSn) + QLatin1Char('.') +
                         extension;
    return QUrl(K::WEB_PROTOCOL + QStringLiteral("://") + PlaybackSafety::hostName(mediaHost) + QLatin1Char(':') +
                    QString::number(port) + path + QStringLiteral("?rnd=") + QString::number(rnd),
                QUrl::StrictMode);
}

void EventFileFetch::abort()
{
    if (m_fetch)
        m_fetch->abort();
    m_fetch = nullptr;
}

void EventFileFetch::start(const QString &host, const QString &fallbackHost, bool tryFallback, const QString &roomId,
                           const QString &sessionSn)
{
    abort();
    m_host = host;
    m_fallbackHost = fallbackHost;
    m_tryFallback = tryFallback;
    m_roomId = roomId;
    m_sessionSn = sessionSn;
    m_retry = 0;
    send(0);
}

void EventFileFetch::send(int count)
{
    const Step s = step(count);
    readRecordingWBData(QLatin1String(s.folder), s.withMonth ? monthPart(m_sessionSn) : QString(),
                        QLatin1String(s.extension));
}

void EventFileFetch::readRecordingWBData(const QString &folder, const QString &month, const QString &extension)
{
    const int rnd = int(std::lround(QRandomGenerator::global()->generateDouble() * 1000));
    const QUrl url = requestUrl(m_host, K::RECORD_STORE_PORT, folder, month, m_roomId, m_sessionSn, extension, rnd);
    HttpFetch *fetch = HttpFetch::get(m_nam, url, {MaxFileBytes, IdleMs, DeadlineMs}, this);
    m_fetch = fetch;
    connect(fetch, &HttpFetch::finished, this, [this, fetch] {
        if (fetch != m_fetch)
            return;
        m_fetch = nullptr;
        if (!fetch->ok()) {
            handleHttpRecordingWBServiceFault();
            return;
        }
        // setRecordingWBData: the lines as the file holds them.
        Q_EMIT loaded(QString::fromUtf8(fetch->body()).split(QStringLiteral("\r\n")));
    });
}

void EventFileFetch::handleHttpRecordingWBServiceFault()
{
    ++m_retry;
    if (m_retry < RequestsPerHost) {
        send(m_retry);
        return;
    }
    if (m_tryFallback) {
        // The fall-back host starts with the plain "recording" folder of the month, then goes on
        // as the table does from its second row.
        m_tryFallback = false;
        m_host = m_fallbackHost;
        m_retry = 0;
        Q_EMIT hostChanged(m_host);
        readRecordingWBData(QStringLiteral("recording"), monthPart(m_sessionSn), QStringLiteral("utf8"));
        return;
    }
    Q_EMIT failed();
}
