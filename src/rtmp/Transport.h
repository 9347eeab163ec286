#pragma once

#include "rtmp/LifeGuard.h"

#include <QObject>
#include <QPointer>
#include <QString>

class QSocketNotifier;
class QTcpSocket;
class QTimer;

namespace rtmp {

// A byte pipe to the peer: plain TCP, or the HTTP tunnel on either side.
class Transport : public QObject
{
    Q_OBJECT
public:
    // A receiver that parses in place: the pipe reads straight into the space it offers, then
    // says how much came, instead of emitting dataReceived.
    class Sink
    {
    public:
        virtual char *receiveSpace(qsizetype *room) = 0;
        virtual void received(qsizetype size) = 0;
        // With reads on the pipe's own thread (setSinkThread), called there: the moment, in ms
        // of the steady clock, at which readDue() is wanted if nothing arrives first; -1 for none.
        virtual qint64 readDueAtMs() { return -1; }
        virtual void readDue() {}
        // With reads on the pipe's own thread: how long, in ms, what arrives may wait to be read
        // together with what follows while data keeps coming (0: read as soon as it arrives).
        virtual int readGatherMs() { return 0; }

    protected:
        ~Sink() = default;
    };

    using QObject::QObject;

    virtual void write(const QByteArray &data) = 0;
    // Sends what is queued, then ends the pipe; closed() follows.
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    virtual QString peerAddress() const = 0;
    // Bytes given to write() that have not left for the peer yet, as far as the pipe can tell.
    virtual qint64 queuedBytes() const { return 0; }
    // While media streams in, reads may wait up to this long to be taken together, which
    // saves wake-ups; 0 reads as soon as anything arrives. Pipes that cannot gather ignore it.
    virtual void setReadGathering(int maxDelayMs) { Q_UNUSED(maxDelayMs); }
    // Hands what is read to sink from now on (nullptr: back to dataReceived). False when the
    // pipe cannot read in place; it then goes on with dataReceived.
    virtual bool setSink(Sink *sink)
    {
        Q_UNUSED(sink);
        return false;
    }
    // Makes the sink's reads on a thread of the pipe's own, a small loop over the socket, from
    // now on: the sink is then called there, never on the owner's thread. False when the pipe
    // cannot (no sink, or one that does not read itself); it then goes on as before. Only an
    // end of the pipe (close, closed, setSink(nullptr)) stops the thread, after which the sink
    // is not called again.
    virtual bool setSinkThread() { return false; }
    bool hasSinkThread() const { return m_sinkThread; }
    // Has the reading thread ask the sink for readDueAtMs() again.
    virtual void wakeReader() {}

Q_SIGNALS:
    void connected();
    void dataReceived(const QByteArray &data);
    // Emitted once; an empty text means an orderly end.
    void closed(const QString &error);

protected:
    bool m_sinkThread = false;
    // What the socket still buffers plus, where the system tells, the kernel's unsent queue.
    static qint64 socketQueuedBytes(const QTcpSocket *socket);
};

class TcpTransport : public Transport
{
    Q_OBJECT
public:
    // A peer that stops reading must not make us queue without end.
    static constexpr qint64 MaxQueuedBytes = 64 * 1024 * 1024;
    static constexpr qint64 ReadSize = 64 * 1024;
    // While gathering, the socket reports data once this much is queued; the gathering timer
    // takes smaller remainders.
    static constexpr int GatherLowWater = 32 * 1024;

    // Client side: call connectToHost().
    explicit TcpTransport(QObject *parent = nullptr);
    // Server side: adopts an accepted socket.
    explicit TcpTransport(QTcpSocket *socket, QObject *parent = nullptr);
    ~TcpTransport() override;

    void connectToHost(const QString &host, quint16 port);
    void write(const QByteArray &data) override;
    void close() override;
    bool isOpen() const override;
    QString peerAddress() const override;
    void setReadGathering(int maxDelayMs) override;
    bool setSink(Sink *sink) override;
    bool setSinkThread() override;
    void wakeReader() override;
    qint64 queuedBytes() const override;

private:
    class ReadNotifier;
    class ReadThread;

    void applyGathering();
    void wire();
    void readAvailable();
    void onThreadEnded(const QString &error);
    qint64 readSome(char *into, qint64 room, QString *error);
    void stopOwnReads();
    void finish(const QString &error);

    QTcpSocket *m_socket;
    bool m_finished = false;
    bool m_reading = false;
    int m_gatherMs = 0;
    QTimer *m_gatherTimer = nullptr;
    Sink *m_sink = nullptr;
    QSocketNotifier *m_readNotifier = nullptr;
    // Our own descriptor of the socket while m_readNotifier reads it.
    int m_readFd = -1;
    ReadThread *m_readThread = nullptr;
    LifeGuard m_life;
};

} // namespace rtmp
