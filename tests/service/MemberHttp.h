/*
 * Sends one HTTP/1.1 request over a fresh loopback socket and splits the reply into status,
 * content type and body. rawGet builds its target and goes through rawRequest; encodedQuery makes
 * a query for it from plain pairs. The calls block, up to about 5 s to connect and 10 s to read.
 */
#pragma once

// Requests to the local service written byte for byte, so that what a test sends is what the
// service gets: no client library re-encodes the query first.

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTcpSocket>
#include <QUrl>

struct RawAnswer
{
    // Stays 0 when the connection fails or no complete head arrives.
    int status = 0;
    QByteArray contentType;
    QByteArray body;

    QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
};

inline RawAnswer rawRequest(quint16 port, const QByteArray &method, const QByteArray &target,
                            const QByteArray &body = {}, const QByteArray &contentType = {})
{
    RawAnswer a;
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(5000))
        return a;
    QByteArray request = method + ' ' + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
    if (!contentType.isEmpty())
        request += "Content-Type: " + contentType + "\r\n";
    // A POST without a body still states a Content-Length of 0.
    if (!body.isEmpty() || method == "POST")
        request += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    socket.write(request + "\r\n" + body);
    QByteArray answer;
    QElapsedTimer clock;
    clock.start();
    // "Connection: close" makes the end of the connection the end of the answer; the clock bounds
    // the wait for a peer that keeps it open.
    while (clock.elapsed() < 10000) {
        socket.waitForReadyRead(200);
        answer += socket.readAll();
        if (socket.state() != QAbstractSocket::ConnectedState) {
            // Picks up bytes that came in together with the close, after the read above.
            answer += socket.readAll();
            break;
        }
    }
    const qsizetype headEnd = answer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return a;
    // The lines keep their '\r': "HTTP/1.1 200 OK" still gives 200 as field 1, and trimmed() drops
    // it from the content type.
    const QList<QByteArray> lines = answer.left(headEnd).split('\n');
    const QList<QByteArray> statusLine = lines.value(0).split(' ');
    a.status = statusLine.value(1).toInt();
    for (const QByteArray &l : lines) {
        if (l.toLower().startsWith("content-type:"))
            a.contentType = l.mid(13).trimmed();
    }
    a.body = answer.mid(headEnd + 4);
    return a;
}

inline RawAnswer rawGet(quint16 port, const QString &path, const QByteArray &query)
{
    // A null query sends no '?', while an empty one that is not null sends a bare '?'. Slashes in
    // the path stay unescaped.
    return rawRequest(port, "GET",
                      QUrl::toPercentEncoding(path, "/") + (query.isNull() ? QByteArray() : '?' + query));
}

// name=value pairs, each side encoded as a URI component.
inline QByteArray encodedQuery(const QList<QPair<QString, QString>> &fields)
{
    QList<QByteArray> parts;
    for (const auto &f : fields)
        parts.append(QUrl::toPercentEncoding(f.first) + '=' + QUrl::toPercentEncoding(f.second));
    return parts.join('&');
}
