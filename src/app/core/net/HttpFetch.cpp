/*
 * Runs one GET or POST, following redirects itself. start() checks the address and arms the
 * deadline, send() issues a request, and replied() either calls send() again for a redirect or
 * settles the outcome. An exchange ends through finish(), which emits finished(), or silently
 * through abort() or the manager's destruction. Each of these sets m_done, which makes later
 * callbacks and calls do nothing.
 */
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
    // Keeps the first address for the whole exchange: each redirect is compared with it, not with
    // the previous hop.
    m_origin = url;
    if (!nam || !isFetchable(url)) {
        // Later, like every other ending: the caller has its handlers in place by then.
        QTimer::singleShot(0, this, [this] {
            m_failure = Failure::InvalidAddress;
            finish();
        });
        return;
    }
    m_nam = nam;
    // The reply is this fetch's child, so it may outlive its manager: when the manager goes (the
    // application closing), the reply goes with it, as the manager's own replies do, and an
    // abort later has nothing left to end.
    connect(nam, &QObject::destroyed, this, [this] {
        m_done = true;
        if (m_deadline)
            m_deadline->stop();
        if (m_reply) {
            // Disconnected first, so that nothing the reply emits while it is destroyed comes back
            // into this object.
            m_reply->disconnect(this);
            delete m_reply.data();
        }
    });
    m_post = postBody != nullptr;
    if (postBody)
        m_postBody = *postBody;
    // Armed once, before the first request, so redirects share the same time budget. Zero or less
    // means no deadline.
    if (m_limits.deadlineMs > 0) {
        m_deadline = new QTimer(this);
        m_deadline->setSingleShot(true);
        connect(m_deadline, &QTimer::timeout, this, [this] { fail(Failure::Deadline); });
        m_deadline->start(m_limits.deadlineMs);
    }
    send(url);
}

void HttpFetch::send(const QUrl &url)
{
    QNetworkRequest request(url);
    if (m_limits.idleMs > 0)
        request.setTransferTimeout(m_limits.idleMs);
    // Redirects are followed here, each one checked first.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply *reply = nullptr;
    if (m_post) {
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QByteArrayLiteral("application/x-www-form-urlencoded"));
        reply = m_nam->post(request, m_postBody);
    } else {
        reply = m_nam->get(request);
    }
    m_reply = reply;
    reply->setParent(this);
    connect(reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64 total) {
        // The total is -1 while the length is unknown, and then only the received count matters. A
        // declared length above the limit ends the exchange without waiting for the rest of the
        // body.
        if (m_limits.maxBytes > 0 && (received > m_limits.maxBytes || total > m_limits.maxBytes))
            fail(Failure::TooLarge);
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { replied(reply); });
}

void HttpFetch::replied(QNetworkReply *r)
{
    // Ignores a reply that a redirect has already replaced, and anything that arrives after the
    // end.
    if (m_done || r != m_reply)
        return;
    m_status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    m_networkError = int(r->error());
    const QUrl location = r->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
    // A failure already set here comes from fail(), whose abort triggered this call. It must be
    // kept, so the redirect handling, the error mapping and the body read are all skipped.
    if (m_failure == Failure::None && r->error() == QNetworkReply::NoError && m_status >= 300 &&
        m_status < 400 && location.isValid()) {
        const QUrl target = r->url().resolved(location);
        // The count goes up before the test, so with MaxRedirects at 3 the third redirect is
        // followed and the fourth fails.
        if (++m_redirects > MaxRedirects || !isFetchable(target) || !sameOrigin(target, m_origin)) {
            m_failure = Failure::Redirect;
            finish();
            return;
        }
        // 307 and 308 repeat the request as it was; the others ask for the new address.
        if (m_status != 307 && m_status != 308)
            m_post = false;
        r->disconnect(this);
        r->deleteLater();
        send(target);
        return;
    }
    if (m_failure == Failure::None) {
        switch (r->error()) {
        case QNetworkReply::NoError:
            // A status of 0 means the reply carried no HTTP status. A 3xx without a usable target
            // also lands here and counts as HttpStatus.
            if (m_status != 0 && (m_status < 200 || m_status >= 300))
                m_failure = Failure::HttpStatus;
            break;
        case QNetworkReply::OperationCanceledError:
            // The transfer time-out: our own aborts have set their failure before.
            m_failure = Failure::Stalled;
            break;
        default:
            // Qt reports 4xx and 5xx answers as network errors as well; the status tells them
            // apart from a connection that failed.
            m_failure = m_status >= 400 ? Failure::HttpStatus : Failure::Network;
            break;
        }
    }
    if (m_failure == Failure::None) {
        // Asks for one byte more than allowed, so an oversized reply shows without reading all of
        // it: with a limit of 100, a size of 101 means too large.
        m_body = r->read(m_limits.maxBytes > 0 ? m_limits.maxBytes + 1 : r->bytesAvailable());
        if (m_limits.maxBytes > 0 && m_body.size() > m_limits.maxBytes) {
            m_body.clear();
            m_failure = Failure::TooLarge;
        }
    }
    finish();
}

void HttpFetch::fail(Failure f)
{
    if (m_done || m_ending)
        return;
    // Set before abort(), which can emit the reply's finished() at once and so run replied() and
    // finish() inside this call.
    m_failure = f;
    m_ending = true;
    if (m_reply)
        m_reply->abort(); // its finished() ends this fetch
    // Needed when there is no reply or it had already finished, as abort() then emits nothing. If
    // the abort has already ended the fetch, m_done turns this into a no-op.
    finish();
}

void HttpFetch::finish()
{
    if (m_done)
        return;
    // Set before the signal, so a handler that calls abort() from within finished() changes
    // nothing.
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
    // Deferred deletion keeps the status and body readable while directly connected handlers run.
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
        // Disconnected before the abort; otherwise the reply's finished() would reach replied()
        // and emit this fetch's own signal.
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
    deleteLater();
}
