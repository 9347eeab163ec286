#pragma once

#include "core/net/RequestObject.h"

#include <QUrl>

class QNetworkAccessManager;

// A request object that talks HTTP through the application's one QNetworkAccessManager.
// Parameters go into the query, each key and value percent-encoded as a URI component.
class HttpService : public RequestObject
{
    Q_OBJECT
public:
    enum class Method
    {
        Get,
        Post,
        // Parameters as an url-encoded form body beside an address without them (a password
        // then never stands in the address).
        PostForm
    };

    HttpService(const QString &name, QNetworkAccessManager *nam, QObject *parent = nullptr);

    void setMethod(Method m) { m_method = m; }
    Method method() const { return m_method; }

    // Replies above this size are cut off and reported as a fault.
    static constexpr qint64 MaxReplyBytes = 16 * 1024 * 1024;
    // No byte for this long, or the whole request taking this long, is a fault too. A deployment
    // may set other times (idleTimeoutMs, deadlineMs); these are the defaults.
    static constexpr int TransferTimeoutMs = 30000;
    static constexpr int DeadlineMs = 60000;
    static int idleTimeoutMs;
    static int deadlineMs;

    // The address with the parameters appended to its query; invalid when the base is not an
    // absolute http(s) address with a host.
    static QUrl buildUrl(const QString &base, const HttpParams &params);
    // The parameters as an url-encoded body, each key and value percent-encoded.
    static QByteArray formBody(const HttpParams &params);

protected:
    void start(quint64 token, const QString &url, const HttpParams &params) override;

private:
    QNetworkAccessManager *m_nam;
    Method m_method = Method::Get;
};
