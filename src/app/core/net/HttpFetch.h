#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

// One HTTP exchange of the application, request objects and downloads alike. Every one is
// bounded the same way: it follows redirects only within its own scheme, host and port, at most
// MaxRedirects of them (a redirect elsewhere is never asked for); it ends when no byte came for idleMs, when
// the whole exchange took deadlineMs, or when the reply grows past maxBytes. Ended early, it is a failure: no
// part of the reply is handed on.
class HttpFetch : public QObject
{
    Q_OBJECT
public:
    struct Limits
    {
        qint64 maxBytes = 0;
        int idleMs = 0;
        int deadlineMs = 0;
    };
    enum class Failure
    {
        None,
        InvalidAddress, // not http(s), no host, or a user part
        Network,        // refused, unknown host, closed, ...
        HttpStatus,     // answered, but not with a 2xx status
        Stalled,        // no byte for idleMs
        Deadline,       // the whole exchange took too long
        TooLarge,       // the reply outgrew maxBytes
        Redirect        // a redirect elsewhere, or too many
    };
    static constexpr int MaxRedirects = 3;

    // An address the application fetches at all: absolute http or https with a host and without
    // a user part (a name and password in an address would go to whoever it names).
    static bool isFetchable(const QUrl &url);
    // Same scheme, host and port.
    static bool sameOrigin(const QUrl &a, const QUrl &b);

    // Starts at once; finished() comes on a later turn of the event loop, also for an address
    // that is refused. The object deletes itself after finished().
    static HttpFetch *get(QNetworkAccessManager *nam, const QUrl &url, const Limits &limits, QObject *parent);
    static HttpFetch *post(QNetworkAccessManager *nam, const QUrl &url, const QByteArray &body,
                           const Limits &limits, QObject *parent);

    // Ends the exchange without finished().
    void abort();

    bool ok() const { return m_failure == Failure::None; }
    Failure failure() const { return m_failure; }
    int httpStatus() const { return m_status; }
    int networkError() const { return m_networkError; }
    // The whole reply, only when ok().
    const QByteArray &body() const { return m_body; }

Q_SIGNALS:
    void finished();

private:
    HttpFetch(const Limits &limits, QObject *parent);
    void start(QNetworkAccessManager *nam, const QUrl &url, const QByteArray *postBody);
    void send(const QUrl &url);
    void replied(QNetworkReply *reply);
    void fail(Failure f);
    void finish();

    Limits m_limits;
    QNetworkAccessManager *m_nam = nullptr;
    QByteArray m_postBody;
    bool m_post = false;
    QUrl m_origin;
    QPointer<QNetworkReply> m_reply;
    QTimer *m_deadline = nullptr;
    QByteArray m_body;
    Failure m_failure = Failure::None;
    bool m_ending = false; // our own abort is under way: its error is not the reply's
    bool m_done = false;
    int m_redirects = 0;
    int m_status = 0;
    int m_networkError = 0;
};
