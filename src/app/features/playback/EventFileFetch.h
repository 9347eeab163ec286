#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>

#include "core/net/HttpFetch.h"
class QNetworkAccessManager;

// The recording event file from the record store of the recording's media host (servers of
// version 4 and later): twelve requests on a host, through the store's folders, then, when the
// lookup named a preferred host, twelve more on the fall-back host.
class EventFileFetch : public QObject
{
    Q_OBJECT
public:
    // A two-hour class is a few megabytes of events.
    static constexpr qint64 MaxFileBytes = 32 << 20;
    static constexpr int IdleMs = 15000;
    static constexpr int DeadlineMs = 120000;
    static constexpr int RequestsPerHost = 12;

    explicit EventFileFetch(QNetworkAccessManager *nam, QObject *parent = nullptr);

    // host and fallbackHost are host[:port] of the media hosts; the store is their host name on
    // the deployment's record store port.
    void start(const QString &host, const QString &fallbackHost, bool tryFallback, const QString &roomId,
               const QString &sessionSn);
    void abort();

    // Sends one request: folder ("recording4" ...), month part ("_" and yyyyMM, or empty), extension.
    void readRecordingWBData(const QString &folder, const QString &monthPart, const QString &extension);
    // A request failed: the next one of the chain, or the end of it.
    void handleHttpRecordingWBServiceFault();

    int readRecordingWBRetry() const { return m_retry; }
    QString host() const { return m_host; }
    bool isPending() const { return m_fetch; }

    // "_" and the first six characters of the session serial.
    static QString monthPart(const QString &sessionSn);
    static QUrl requestUrl(const QString &mediaHost, int port, const QString &folder, const QString &monthPart,
                           const QString &roomId, const QString &sessionSn, const QString &extension, int rnd);
    // The request sent under a retry count: folder, with the month part or not, extension.
    struct Step
    {
        const char *folder;
        bool withMonth;
        const char *extension;
    };
    static Step step(int count);

Q_SIGNALS:
    void loaded(const QStringList &lines);
    // The chain moved on to the fall-back host.
    void hostChanged(const QString &host);
    void failed();

private:
    void send(int count);

    QNetworkAccessManager *m_nam;
    QPointer<HttpFetch> m_fetch;
    QString m_host;
    QString m_fallbackHost;
    bool m_tryFallback = false;
    QString m_roomId;
    QString m_sessionSn;
    int m_retry = 0;
};
