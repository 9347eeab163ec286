#pragma once

#include <QHash>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <memory>

// A web host that lies, for tests: each path answers as the test tells it, whole, two bytes every
// 100 ms, cut off halfway, or without end, with any status and headers (a redirect). It keeps
// the paths it was asked for. A whole answer keeps its connection open for the next request.
class HostileHost : public QTcpServer
{
public:
    enum class Mode
    {
        Whole,
        Trickle, // two bytes every 100 ms
        Stop,    // a length, a few bytes, then silence
        Endless  // no length, bytes until the peer gives up
    };
    struct Answer
    {
        Mode mode = Mode::Whole;
        QByteArray status = "200 OK";
        QByteArray headers; // extra header lines, each ending in \r\n
        QByteArray body;
    };

    HostileHost()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = nextPendingConnection())
                serve(s);
        });
    }
    bool start() { return listen(QHostAddress::LocalHost, 0); }
    QString host() const { return QStringLiteral("127.0.0.1:%1").arg(serverPort()); }
    void answer(const QString &path, const Answer &a) { m_answers.insert(path, a); }
    void clear()
    {
        m_answers.clear();
        m_asked.clear();
    }
    QStringList asked() const { return m_asked; }

private:
    void serve(QTcpSocket *s)
    {
        auto buffer = std::make_shared<QByteArray>();
        connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        auto busy = std::make_shared<bool>(false);
        connect(s, &QTcpSocket::readyRead, s, [this, s, buffer, busy] {
            // A whole answer keeps the connection for the next request; any other ends it.
            buffer->append(s->readAll());
            while (!*busy) {
                const qsizetype end = buffer->indexOf("\r\n\r\n");
                if (end < 0)
                    return;
                const QByteArray line = buffer->left(buffer->indexOf("\r\n"));
                buffer->remove(0, end + 4);
                const QString path = QUrl(QString::fromLatin1(line.split(' ').value(1))).path();
                m_asked << path;
                const Answer a = m_answers.value(path, Answer{Mode::Whole, "404 Not Found", {}, "missing"});
                *busy = a.mode != Mode::Whole;
                reply(s, a);
            }
        });
    }
    void reply(QTcpSocket *s, const Answer &a)
    {
        QByteArray head =
            "HTTP/1.1 " + a.status + "\r\nContent-Type: text/plain; charset=utf-8\r\n" + a.headers;
        if (a.mode == Mode::Endless) {
            s->write(head + "Connection: close\r\n\r\n");
            // Far beyond any reply the client takes, a megabyte at a time as the socket drains.
            auto left = std::make_shared<int>(40);
            const QByteArray block(1024 * 1024, ' ');
            auto more = [s, left, block] {
                if (*left > 0 && s->bytesToWrite() < 4 * 1024 * 1024) {
                    --*left;
                    s->write(block);
                }
            };
            connect(s, &QTcpSocket::bytesWritten, s, more);
            more();
            return;
        }
        const QByteArray length = a.mode == Mode::Stop ? QByteArray::number(a.body.size() + 1000)
                                                       : QByteArray::number(a.body.size());
        s->write(head + "Content-Length: " + length +
                 (a.mode == Mode::Whole ? "\r\n\r\n" : "\r\nConnection: close\r\n\r\n"));
        switch (a.mode) {
        case Mode::Whole:
            s->write(a.body);
            break;
        case Mode::Stop:
            s->write(a.body);
            break;
        case Mode::Trickle: {
            auto *timer = new QTimer(s);
            auto at = std::make_shared<qsizetype>(0);
            connect(timer, &QTimer::timeout, s, [s, timer, at, body = a.body] {
                s->write(body.mid(*at, 2));
                *at += 2;
                if (*at >= body.size()) {
                    timer->stop();
                    s->disconnectFromHost();
                }
            });
            timer->start(100);
            break;
        }
        case Mode::Endless:
            break;
        }
    }

    QHash<QString, Answer> m_answers;
    QStringList m_asked;
};
