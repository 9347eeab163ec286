#include "core/net/HttpFetch.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

bool HttpFetch::isFetchable(const QUrl &url)
{
    return url.isValid() &&
           (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) &&
           !url.host().isEmpty() && url.userInfo().isEmpty();
}

bool HttpFetch::sameOrigin(const QUrl &a, const QUrl &b)
{
    const auto port = [](const QUrl &u) { return u.port(u.scheme() == QLatin1String("https") ? 443 : 80); };
    return a.scheme() == b.scheme() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           port(a) == port(b);
}

HttpFetch::HttpFetch(const Limits &limits, QObject *parent) : QObject(parent), m_limits(limits) {}

HttpFetch *HttpFetch::get(QNetworkAccessManager *nam, const QUrl &url, const Limits &limits, QObject *parent)
{
    auto *f = new HttpFetch(limits, parent);
    f->start(nam, url, nullptr);
    return f;
}

HttpFetch *HttpFetch::post(QNetworkAccessManager *nam, const QUrl &url, const QByteArray &body,
                           const Limits &limits, QObject *parent)
{
    auto *f = new HttpFetch(limits, parent);
    f->start(nam, url, &body);
    return f;
}

void HttpFetch::start(QNetworkAccessManager *nam, const QUrl &url, const QByteArray *postBody)
{
    m_origin = url;
    if (!nam || !isFetchable(url)) {
        // Later, like every other ending: the caller has its handlers in place by then.
        QTimer::singleShot(0, this, [this] {
            m_failure = Failure::InvalidAddress;
            finish();
        });
        return;
    }
    QNetworkRequest request(url);
    if (m_limits.idleMs > 0)
        request.setTransferTimeout(m_limits.idleMs);
    // Each redirect is checked here before it is followed.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(MaxRedirects);
    QNetworkReply *reply = nullptr;
    if (postBody) {
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QByteArrayLiteral("application/x-www-form-urlencoded"));
        reply = nam->post(request, *postBody);
    } else {
        reply = nam->get(request);
    }
    m_reply = reply;
    reply->setParent(this);
    if (m_limits.deadlineMs > 0) {
        m_deadline = new QTimer(this);
        m_deadline->setSingleShot(true);
        connect(m_deadline, &QTimer::timeout, this, [this] { fail(Failure::Deadline); });
        m_deadline->start(m_limits.deadlineMs);
    }
    connect(reply, &QNetworkReply::redirected, this, [this](const QUrl &to) {
        const QUrl target = m_origin.resolved(to);
        if (++m_redirects > MaxRedirects || !isFetchable(target) || !sameOrigin(target, m_origin)) {
            fail(Failure::Redirect);
            return;
        }
        if (m_reply)
            Q_EMIT m_reply->redirectAllowed();
    });
    connect(reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64 total) {
        if (m_limits.maxBytes > 0 && (received > m_limits.maxBytes || total > m_limits.maxBytes))
            fail(Failure::TooLarge);
    });
    connect(reply, &QNetworkReply::finished, this, [this] {
        QNetworkReply *r = m_reply;
        if (m_done || !r)
            return;
        m_status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        m_networkError = int(r->error());
        if (m_failure == Failure::None) {
            switch (r->error()) {
            case QNetworkReply::NoError:
                if (m_status != 0 && (m_status < 200 || m_status >= 300))
                    m_failure = Failure::HttpStatus;
                break;
            case QNetworkReply::OperationCanceledError:
                // The transfer time-out: our own aborts have set their failure before.
                m_failure = Failure::Stalled;
                break;
            case QNetworkReply::TooManyRedirectsError:
            case QNetworkReply::InsecureRedirectError:
                m_failure = Failure::Redirect;
                break;
            default:
                m_failure = m_status >= 400 ? Failure::HttpStatus : Failure::Network;
                break;
            }
        }
        if (m_failure == Failure::None) {
            m_body = r->read(m_limits.maxBytes > 0 ? m_limits.maxBytes + 1 : r->bytesAvailable());
            if (m_limits.maxBytes > 0 && m_body.size() > m_limits.maxBytes) {
                m_body.clear();
                m_failure = Failure::TooLarge;
            }
        }
        finish();
    });
}

void HttpFetch::fail(Failure f)
{
    if (m_done || m_ending)
        return;
    m_failure = f;
    m_ending = true;
    if (m_reply)
        m_reply->abort(); // its finished() ends this fetch
    finish();
}

void HttpFetch::finish()
{
    if (m_done)
        return;
    m_done = true;
    if (m_deadline)
        m_deadline->stop();
    if (m_failure != Failure::None)
        m_body.clear();
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->deleteLater();
    }
    Q_EMIT finished();
    deleteLater();
}

void HttpFetch::abort()
{
    if (m_done)
        return;
    m_done = true;
    if (m_deadline)
        m_deadline->stop();
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
    deleteLater();
}
