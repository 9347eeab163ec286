#include "core/net/HttpService.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

HttpService::HttpService(const QString &name, QNetworkAccessManager *nam, QObject *parent)
    : RequestObject(name, parent), m_nam(nam)
{
}

QUrl HttpService::buildUrl(const QString &base, const HttpParams &params)
{
    QByteArray encoded = QUrl(base.trimmed(), QUrl::StrictMode).toEncoded();
    QUrl probe = QUrl::fromEncoded(encoded, QUrl::StrictMode);
    if (!probe.isValid() || probe.host().isEmpty() ||
        (probe.scheme() != QLatin1String("http") && probe.scheme() != QLatin1String("https")))
        return QUrl();
    if (!params.isEmpty()) {
        QByteArray query;
        for (const auto &p : params) {
            if (!query.isEmpty())
                query += '&';
            query += QUrl::toPercentEncoding(p.first) + '=' + QUrl::toPercentEncoding(p.second);
        }
        const int hash = encoded.indexOf('#');
        if (hash >= 0)
            encoded.truncate(hash);
        encoded += (probe.hasQuery() ? (encoded.endsWith('?') ? "" : "&") : "?") + query;
        probe = QUrl::fromEncoded(encoded, QUrl::StrictMode);
    }
    return probe.isValid() ? probe : QUrl();
}

QByteArray HttpService::formBody(const HttpParams &params)
{
    QByteArray body;
    for (const auto &p : params) {
        if (!body.isEmpty())
            body += '&';
        body += QUrl::toPercentEncoding(p.first) + '=' + QUrl::toPercentEncoding(p.second);
    }
    return body;
}

static QString faultText(QNetworkReply::NetworkError e, int status)
{
    if (status >= 400)
        return QStringLiteral("the server answered with status %1").arg(status);
    switch (e) {
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("connection refused");
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("host not found");
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError:
        return QStringLiteral("no reply in time");
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("connection closed by the server");
    default:
        return QStringLiteral("network error %1").arg(int(e));
    }
}

void HttpService::start(quint64 token, const QString &url, const HttpParams &params)
{
    const QUrl target = buildUrl(url, m_method == Method::PostForm ? HttpParams() : params);
    if (!target.isValid()) {
        // Deliver later so that every sender sees the same order: send returns, then the fault.
        QTimer::singleShot(0, this, [this, token] {
            deliverFault(token, HttpFault{0, 0, QStringLiteral("invalid address")});
        });
        return;
    }
    QNetworkRequest req(target);
    req.setTransferTimeout(TransferTimeoutMs);
    QNetworkReply *reply = nullptr;
    if (m_method == Method::Post || m_method == Method::PostForm) {
        req.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/x-www-form-urlencoded"));
        reply = m_nam->post(req, m_method == Method::PostForm ? formBody(params) : QByteArray());
    } else {
        reply = m_nam->get(req);
    }
    auto tooLarge = std::make_shared<bool>(false);
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply, tooLarge](qint64 got, qint64) {
        if (got > MaxReplyBytes && !*tooLarge) {
            *tooLarge = true;
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, token, tooLarge] {
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (*tooLarge) {
            deliverFault(token, HttpFault{status, int(reply->error()), QStringLiteral("reply too large")});
            return;
        }
        if (reply->error() != QNetworkReply::NoError || status >= 400) {
            deliverFault(token, HttpFault{status, int(reply->error()), faultText(reply->error(), status)});
            return;
        }
        const QByteArray body = reply->readAll();
        deliverResult(token, QString::fromUtf8(body));
    });
}
