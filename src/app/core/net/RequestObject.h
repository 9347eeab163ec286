#pragma once

#include <QHash>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QPair>
#include <QString>

#include <functional>

// Query parameters in the order they go on the wire.
using HttpParams = QList<QPair<QString, QString>>;

// A failed request as the fault handlers see it. The message is ours and never holds the
// address: addresses may carry a password in their query.
struct HttpFault
{
    int httpStatus = 0;   // 0 when no HTTP status arrived
    int networkError = 0; // QNetworkReply::NetworkError, or 0
    QString message;
    // The exchange ended on one of the application's own bounds (no byte for too long, the whole
    // exchange too long, a reply too large, a redirect elsewhere), not on an answer of the host.
    bool boundReached = false;
};

Q_DECLARE_METATYPE(HttpFault)

// One request object per endpoint, reused for every request to it. Its address is either bound
// to a URL field of the application object (the sender writes the field, then sends) or its own.
// Each send returns a token; result and fault carry it, and per-send handlers may be attached.
class RequestObject : public QObject
{
    Q_OBJECT
public:
    using ResultFn = std::function<void(const QString &)>;
    using FaultFn = std::function<void(const HttpFault &)>;

    explicit RequestObject(const QString &name, QObject *parent = nullptr);

    QString name() const { return objectName(); }
    void bindUrl(const QString *field) { m_urlField = field; }
    const QString *boundUrlField() const { return m_urlField; }
    void setUrl(const QString &url) { m_ownUrl = url; }
    QString url() const { return m_urlField ? *m_urlField : m_ownUrl; }

    quint64 send(const HttpParams &params = {});
    // The same, with handlers for this send only (they run before the signals).
    quint64 send(const HttpParams &params, ResultFn onResult, FaultFn onFault);

    int sendCount() const { return m_sendCount; }
    // How many handlers take every reply and every fault (the wiring gives each at most one).
    int resultHandlerCount() const;
    int faultHandlerCount() const;
    // Takes a fault that no handler of this send and no receiver of fault() takes (the
    // application's shared fault handler).
    void setDefaultFaultHandler(FaultFn handler) { m_defaultFault = std::move(handler); }
    bool hasDefaultFaultHandler() const { return bool(m_defaultFault); }

Q_SIGNALS:
    void result(const QString &text, quint64 token);
    void fault(const HttpFault &fault, quint64 token);

protected:
    virtual void start(quint64 token, const QString &url, const HttpParams &params) = 0;
    void deliverResult(quint64 token, const QString &text);
    void deliverFault(quint64 token, const HttpFault &fault);

private:
    const QString *m_urlField = nullptr;
    QString m_ownUrl;
    quint64 m_nextToken = 1;
    int m_sendCount = 0;
    QHash<quint64, QPair<ResultFn, FaultFn>> m_handlers;
    FaultFn m_defaultFault;
};
