/*
 * Turns a request into one HttpFetch and passes its outcome to the base class as a result or a
 * fault. start() builds the address, chooses GET or POST from m_method, and carries the token
 * through to the delivery so that the outcome stays tied to its request. Either outcome is
 * delivered on a later turn of the event loop.
 */
#include "core/net/HttpService.h"

#include "core/net/HttpFetch.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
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
        // A fragment has to go first, or the parameters would be appended behind "#" and never be
        // sent.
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
        // Encoding keeps a "&" or "=" inside a value from splitting the form: k = "a&b" is written
        // "k=a%26b".
        body += QUrl::toPercentEncoding(p.first) + '=' + QUrl::toPercentEncoding(p.second);
    }
    return body;
}

// Read at each start(), so a change applies to later requests and not to those already running.
int HttpService::idleTimeoutMs = HttpService::TransferTimeoutMs;
int HttpService::deadlineMs = HttpService::DeadlineMs;

static QString faultText(const HttpFetch &f)
{
    using F = HttpFetch::Failure;
    switch (f.failure()) {
    case F::HttpStatus:
        return QStringLiteral("the server answered with status %1").arg(f.httpStatus());
    case F::InvalidAddress:
        return QStringLiteral("invalid address");
    case F::Stalled:
        return QStringLiteral("no reply in time");
    case F::Deadline:
        return QStringLiteral("the reply took too long");
    case F::TooLarge:
        return QStringLiteral("reply too large");
    case F::Redirect:
        return QStringLiteral("redirect to another address refused");
    case F::None:
    case F::Network:
        // These carry no wording of their own; the Qt error code below supplies the text.
        break;
    }
    switch (QNetworkReply::NetworkError(f.networkError())) {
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
        return QStringLiteral("network error %1").arg(f.networkError());
    }
}

void HttpService::start(quint64 token, const QString &url, const HttpParams &params)
{
    // PostForm moves the parameters into the body. Plain Post keeps them in the query and sends an
    // empty body.
    const QUrl target = buildUrl(url, m_method == Method::PostForm ? HttpParams() : params);
    if (!target.isValid()) {
        // Deliver later so that every sender sees the same order: send returns, then the fault.
        QTimer::singleShot(0, this, [this, token] {
            deliverFault(token, HttpFault{0, 0, QStringLiteral("invalid address")});
        });
        return;
    }
    const HttpFetch::Limits limits{MaxReplyBytes, idleTimeoutMs, deadlineMs};
    HttpFetch *fetch = nullptr;
    if (m_method == Method::Post || m_method == Method::PostForm)
        fetch = HttpFetch::post(m_nam, target, m_method == Method::PostForm ? formBody(params) : QByteArray(),
                                limits, this);
    else
        fetch = HttpFetch::get(m_nam, target, limits, this);
    // The fetch deletes itself after this signal, so everything needed from it is read here.
    connect(fetch, &HttpFetch::finished, this, [this, fetch, token] {
        if (!fetch->ok()) {
            using F = HttpFetch::Failure;
            const F why = fetch->failure();
            // True when the fetch's own limits or its redirect rule ended the exchange, false when
            // the address, the network or the server's status did.
            const bool bound =
                why == F::Stalled || why == F::Deadline || why == F::TooLarge || why == F::Redirect;
            // The status of a reply cut short is not the request's answer.
            deliverFault(token, HttpFault{why == F::HttpStatus ? fetch->httpStatus() : 0,
                                          fetch->networkError(), faultText(*fetch), bound});
            return;
        }
        // Decoded as UTF-8 whatever charset the reply declares; invalid bytes become replacement
        // characters.
        deliverResult(token, QString::fromUtf8(fetch->body()));
    });
}
