#include "recordings/RecordStore.h"

#include "http/HttpHost.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRegularExpression>

namespace {

constexpr int maxRequestsKept = 500;
// An event file of a long class is a few megabytes; anything far bigger is not one.
constexpr qint64 maxEventFileBytes = 64 << 20;

HttpReply jsonReply(const QJsonObject &o)
{
    HttpReply r;
    r.contentType = "application/json; charset=utf-8";
    r.body = QJsonDocument(o).toJson(QJsonDocument::Compact);
    return r;
}

QByteArray readCapped(const QString &path, bool *ok)
{
    QFile f(path);
    *ok = f.size() <= maxEventFileBytes && f.open(QIODevice::ReadOnly);
    return *ok ? f.readAll() : QByteArray();
}

} // namespace

RecordStore::RecordStore(QStringList storeRoots, QStringList dataRoots, QObject *parent)
    : QObject(parent), m_storeRoots(std::move(storeRoots)), m_dataRoots(std::move(dataRoots))
{
}

void RecordStore::setHosts(const QString &webHost, const QString &mediaHost)
{
    m_webHost = webHost;
    m_mediaHost = mediaHost;
}

QString RecordStore::eventFilePath(const QString &urlPath)
{
    static const QRegularExpression form(QStringLiteral(
        "^/(recording[1-4]?)/(wb(?:_[A-Za-z0-9]{1,6})?)/([A-Za-z0-9][A-Za-z0-9_]{0,120}\\.(?:utf8|log))$"));
    const QRegularExpressionMatch m = form.match(urlPath);
    if (!m.hasMatch())
        return {};
    return m.captured(1) + QLatin1Char('/') + m.captured(2) + QLatin1Char('/') + m.captured(3);
}

HttpReply RecordStore::serve(const HttpRequest &request)
{
    HttpReply reply = HttpReply::notFound();
    const QString rel = eventFilePath(request.path);
    if (request.method != "GET" && request.method != "HEAD") {
        reply = HttpReply::text(405, "Method Not Allowed\n");
    } else if (!rel.isEmpty()) {
        for (const QString &root : m_storeRoots) {
            const QString path = QDir(root).filePath(rel);
            if (!QFileInfo(path).isFile())
                continue;
            bool ok = false;
            const QByteArray body = readCapped(path, &ok);
            reply = ok ? HttpReply::text(200, body) : HttpReply::text(500, "unreadable\n");
            break;
        }
    }
    m_requests.append(QJsonObject{{QStringLiteral("host"), QString::fromUtf8(request.header("Host"))},
                                  {QStringLiteral("path"), request.path},
                                  {QStringLiteral("query"), request.query.toString(QUrl::FullyEncoded)},
                                  {QStringLiteral("status"), reply.status}});
    while (m_requests.size() > maxRequestsKept)
        m_requests.removeFirst();
    return reply;
}

void RecordStore::addRoutes(HttpHost *http)
{
    http->setFallback([this](const HttpRequest &request, const HttpRespond &respond) { respond(serve(request)); },
                      0);
}

void RecordStore::addTestRoutes(HttpHost *http)
{
    http->addExactRoute(QStringLiteral("/_test/recordstore/requests"),
                        [this](const HttpRequest &, const HttpRespond &respond) {
                            respond(jsonReply({{QStringLiteral("requests"), m_requests}}));
                        });
    http->addExactRoute(QStringLiteral("/_test/recordstore/reset"),
                        [this](const HttpRequest &, const HttpRespond &respond) {
                            m_requests = {};
                            respond(HttpReply::text(200, "reset\n"));
                        });
}

QJsonObject RecordStore::fixture() const
{
    for (const QString &root : m_dataRoots) {
        QFile f(QDir(root).filePath(QStringLiteral("fixtures/recordings.json")));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        QByteArray text = f.readAll();
        text.replace("{{RTMP_HOST}}", m_mediaHost.toUtf8());
        text.replace("{{HOST}}", m_webHost.toUtf8());
        // The media port under a second name: a fall-back host that is a host of its own to a client.
        const qsizetype colon = m_mediaHost.lastIndexOf(QLatin1Char(':'));
        text.replace("{{MEDIA_ALIAS}}", (QStringLiteral("localhost") + m_mediaHost.mid(colon)).toUtf8());
        return QJsonDocument::fromJson(text).object();
    }
    return {};
}

QStringList RecordStore::eventLines(const QString &roomId, const QString &sessionSn) const
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_]{1,60}$"));
    if (!plain.match(roomId).hasMatch() || !plain.match(sessionSn).hasMatch())
        return {};
    const QString file = roomId + QLatin1Char('_') + sessionSn;
    const QString month = QStringLiteral("wb_") + sessionSn.left(6);
    for (const QString &root : m_storeRoots) {
        for (const QString &folder : {QStringLiteral("recording4"), QStringLiteral("recording3"),
                                      QStringLiteral("recording2"), QStringLiteral("recording1"),
                                      QStringLiteral("recording")}) {
            for (const QString &wb : {month, QStringLiteral("wb")}) {
                for (const QString &ext : {QStringLiteral(".utf8"), QStringLiteral(".log")}) {
                    const QString path = QDir(root).filePath(folder + QLatin1Char('/') + wb + QLatin1Char('/') + file + ext);
                    if (!QFileInfo(path).isFile())
                        continue;
                    bool ok = false;
                    QStringList lines = QString::fromUtf8(readCapped(path, &ok)).split(QStringLiteral("\r\n"));
                    if (!lines.isEmpty() && lines.last().isEmpty())
                        lines.removeLast();
                    return ok ? lines : QStringList();
                }
            }
        }
    }
    return {};
}

QJsonObject RecordStore::lookup(const QString &fileName, const QString &compStatus) const
{
    const QJsonObject f = fixture();
    const QJsonValue fixed = f.value(QStringLiteral("lookups")).toObject().value(fileName);
    if (fixed.isObject())
        return fixed.toObject();
    const QStringList parts = fileName.split(QLatin1Char('_'));
    if (parts.size() == 5 && parts.at(0).isEmpty() && parts.at(1) == QLatin1String("recording") &&
        !eventLines(parts.at(2), parts.at(4)).isEmpty()) {
        // A class recorded here: attendee streams are filed under the whole user name.
        return {{QStringLiteral("valid"), QStringLiteral("2")},
                {QStringLiteral("materialUrl"), QString()},
                {QStringLiteral("compStatus"), compStatus},
                {QStringLiteral("serverIP"), m_mediaHost},
                {QStringLiteral("recordType"), QStringLiteral("0")}};
    }
    return {{QStringLiteral("status"), QStringLiteral("1")}};
}

QString RecordStore::playbackVersion(const QString &sessionSn) const
{
    return fixture().value(QStringLiteral("playbackVersions")).toObject().value(sessionSn).toString();
}
