#include "features/playback/RecordingLookup.h"

#include "core/KavantConstants.h"
#include "core/net/HttpFetch.h"
#include "features/playback/PlaybackSafety.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

using K = KavantConstants;

namespace {

QString component(const QString &v)
{
    // Component encoding: letters, digits and - _ . ! ~ * ' ( ) stay.
    return QString::fromLatin1(QUrl::toPercentEncoding(v, "!~*'()"));
}

// A member read as text: empty when missing; numbers are taken as their text.
QString text(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isString())
        return v.toString();
    if (v.isDouble())
        return QString::number(v.toDouble(), 'g', 15);
    return {};
}

} // namespace

RecordingLookup::RecordingLookup(QNetworkAccessManager *nam, QObject *parent) : QObject(parent), m_nam(nam) {}

QString RecordingLookup::lookupUrl(const QString &webHost, const QString &fileName, const QString &clientSn,
                                   const QString &compStatus)
{
    return K::WEB_PROTOCOL + QStringLiteral("://") + webHost + QLatin1Char('/') + K::WEB_APP_NAME +
           QStringLiteral("/record.do?action=getRecoding&fileName=") + component(fileName) +
           QStringLiteral("&clientSn=") + component(clientSn) + QStringLiteral("&compStatus=") + component(compStatus);
}

bool RecordingLookup::setRecordedData(const QByteArray &reply, const QStringList &listedHosts, RecordingInfo *info)
{
    const QJsonDocument doc = QJsonDocument::fromJson(reply);
    if (!doc.isObject())
        return false;
    const QJsonObject o = doc.object();
    if (o.contains(QLatin1String("status")) && text(o, "status") == QLatin1String("1"))
        return false;
    const QString valid = text(o, "valid");
    if (!valid.isEmpty() && valid != QLatin1String("1") && valid != QLatin1String("2"))
        return false;
    const QString server = PlaybackSafety::listedMediaHost(text(o, "serverIP"), listedHosts);
    const bool preferred = o.contains(QLatin1String("mestrelServerIP"));
    const QString preferredHost = PlaybackSafety::listedMediaHost(text(o, "mestrelServerIP"), listedHosts);
    if (server.isEmpty() || (preferred && preferredHost.isEmpty()))
        return false;
    info->pptPath = text(o, "materialUrl");
    info->compStatus = text(o, "compStatus");
    info->playbackNSIncludeSN = valid == QLatin1String("2");
    info->mestrelServerIPFlag = preferred;
    info->FMSHost = preferred ? preferredHost : server;
    info->FMSPlaybackOrignalHost = preferred ? server : QString();
    info->recordType = text(o, "recordType");
    info->playbackStartWithAttendees =
        info->recordType == QLatin1String("1") || info->recordType == QLatin1String("3");
    info->isMeeting = info->sessionRoomId.contains(QLatin1String("meeting000"));
    return true;
}

void RecordingLookup::abort()
{
    if (m_fetch)
        m_fetch->abort();
    m_fetch = nullptr;
}

void RecordingLookup::getPlaybackInfo(const QString &webHost, const QString &fileName, const QString &clientSn,
                                      const QString &compStatus)
{
    abort();
    m_pending = RecordingInfo();
    m_pending.fileName = fileName;
    const QStringList parts = fileName.split(QLatin1Char('_'));
    m_pending.sessionRoomId = parts.value(2);
    m_pending.sessionSn = parts.value(4);
    HttpFetch *fetch = HttpFetch::get(m_nam, QUrl(lookupUrl(webHost, fileName, clientSn, compStatus), QUrl::StrictMode),
                                      {MaxReplyBytes, IdleMs, DeadlineMs}, this);
    m_fetch = fetch;
    connect(fetch, &HttpFetch::finished, this, [this, fetch] {
        if (fetch != m_fetch)
            return;
        m_fetch = nullptr;
        if (!fetch->ok()) {
            Q_EMIT failed();
            return;
        }
        RecordingInfo info = m_pending;
        if (setRecordedData(fetch->body(), K::PLAYBACK_MEDIA_HOSTS, &info))
            Q_EMIT accepted(info);
        else
            Q_EMIT refused();
    });
}
