#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrlQuery>

#include <functional>

// A request as the service's handlers see it: a copy, so a handler may answer later.
struct HttpRequest
{
    QByteArray method;
    // Percent-decoded path, as the client asked for it ("/kavant/config/kavant_init.txt").
    QString path;
    QUrlQuery query;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    QByteArray header(const QByteArray &name) const;
};

struct HttpReply
{
    int status = 200;
    QByteArray contentType = "text/plain; charset=utf-8";
    QByteArray body;
    // The reply is held back this long before it is written.
    int delayMs = 0;
    QList<QPair<QByteArray, QByteArray>> headers;

    static HttpReply notFound();
    static HttpReply text(int status, const QByteArray &body);
};

// Handlers answer through this exactly once, now or from a later event.
using HttpRespond = std::function<void(HttpReply)>;
using HttpHandler = std::function<void(const HttpRequest &, const HttpRespond &)>;

QByteArray httpReasonPhrase(int status);
