#include "rtmp/RtmfpClientLink.h"

#include "rtmfp/Endpoint.h"
#include "rtmp/EpollDispatcher.h"
#include "rtmp/RtmfpLink.h"
#include "rtmp/ThreadsAtExit.h"

#include <QCoreApplication>
#include <QThread>

namespace rtmp {

// The media I/O thread of one client link: an event loop of its own, on the lean epoll
// dispatcher where there is one. It outlives its link while the close is being acknowledged,
// then ends and is deleted on the link's thread.
class RtmfpMediaThread : public QThread
{
public:
    // A spare has no link yet: nothing keeps it at the application's end.
    explicit RtmfpMediaThread(bool spare = false) : m_orphaned(spare)
    {
        setObjectName(QStringLiteral("rtmfp-io"));
        auto *dispatcher = new EpollDispatcher;
        if (dispatcher->isValid())
            setEventDispatcher(dispatcher);
        else
            delete dispatcher;
        // At the application's end nobody waits for a close to be acknowledged: a thread whose
        // link is gone ends then, and what it still holds is deleted on it.
        stopAtExit(this, [this] {
            if (!m_orphaned.load())
                return false;
            quit();
            return true;
        });
    }
    ~RtmfpMediaThread() override;

    // The link is gone: only the close of its session keeps this thread.
    void orphan() { m_orphaned.store(true); }
    void adopt() { m_orphaned.store(false); }
    // On this thread: deleted here if the loop ends before it goes by itself.
    void setLeftover(QObject *object) { m_leftover = object; }

protected:
    void run() override
    {
        rtmfp::Endpoint::prepareThread();
        exec();
        delete m_leftover.data();
        // Here, not at the thread's exit: wait() returns before that exit, so at the
        // application's end libcrypto's clean-up could come first.
        rtmfp::Endpoint::releaseThread();
    }

private:
    std::atomic<bool> m_orphaned{false};
    QPointer<QObject> m_leftover;
};

namespace {

// One thread kept started ahead for the next link, as the key pairs are: a new thread waits
// for its first turn on a CPU behind everything runnable (milliseconds on a busy machine),
// where a waiting one is woken at once. Made and taken on the application's thread only, where
// the threads are also stopped at its end.
std::atomic<RtmfpMediaThread *> g_spareThread{nullptr};

bool onApplicationThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

RtmfpMediaThread *startMediaThread(bool spare)
{
    auto *thread = new RtmfpMediaThread(spare);
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
    return thread;
}

RtmfpMediaThread *takeMediaThread()
{
    if (!onApplicationThread())
        return startMediaThread(false);
    RtmfpMediaThread *thread = g_spareThread.exchange(nullptr);
    if (thread)
        thread->adopt();
    else
        thread = startMediaThread(false);
    // The next one is started once this turn of the event loop is over, off this link's way.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [] {
            if (!g_spareThread.load() && onApplicationThread())
                g_spareThread.store(startMediaThread(true));
        },
        Qt::QueuedConnection);
    return thread;
}

} // namespace

RtmfpMediaThread::~RtmfpMediaThread()
{
    forgetAtExit(this);
    RtmfpMediaThread *self = this;
    g_spareThread.compare_exchange_strong(self, nullptr);
}

struct RtmfpClientLink::Shared
{
    QMutex mutex;
    RtmfpClientLink *owner = nullptr; // cleared when the link goes
    QList<Inbound> inbound;
    bool posted = false;
    // Messages to send, taken by one call on the I/O thread for all that came meanwhile.
    QMutex outMutex;
    QList<RtmpMessage> outbound;
    bool sendPosted = false;
    // Bytes handed to the I/O thread that have not reached the session yet.
    std::atomic<qint64> pendingOut{0};
    // What the session had not had acknowledged, as last seen on the I/O thread: looked at
    // there after sends and when asked, not on a timer (a wake-up of its own each time).
    std::atomic<qint64> unacked{0};
    std::atomic<bool> unackedAsked{false};

    // On the I/O thread: one call on the link's thread takes all that came meanwhile.
    void push(Inbound &&item)
    {
        QMutexLocker lock(&mutex);
        if (!owner)
            return;
        inbound.append(std::move(item));
        if (!std::exchange(posted, true)) {
            RtmfpClientLink *link = owner;
            QMetaObject::invokeMethod(link, [link] { link->takeInbound(); }, Qt::QueuedConnection);
        }
    }
    // On the I/O thread.
    void sendOutbound(RtmfpLink *io)
    {
        QList<RtmpMessage> batch;
        {
            QMutexLocker lock(&outMutex);
            batch.swap(outbound);
            sendPosted = false;
        }
        qint64 bytes = 0;
        for (const RtmpMessage &m : std::as_const(batch)) {
            io->sendMessage(m);
            bytes += m.payload.size() + 5;
        }
        // Counted as unacknowledged before it stops counting as pending.
        unacked.store(io->queuedOutputBytes());
        pendingOut.fetch_sub(bytes);
    }
};

template<typename F>
void RtmfpClientLink::onIoThread(F &&f) const
{
    RtmfpLink *io = m_io;
    QMetaObject::invokeMethod(io, [io, f = std::forward<F>(f)]() mutable { f(io); }, Qt::QueuedConnection);
}

RtmfpClientLink::RtmfpClientLink(const QString &host, quint16 port, const QString &uri, int connectTimeoutMs,
                                 QObject *parent)
    : MessageLink(parent), m_host(host), m_shared(std::make_shared<Shared>()), m_thread(takeMediaThread())
{
    m_shared->owner = this;
    // Made here and moved with its children before anything of it is posted there.
    m_io = new RtmfpLink(host, port, uri, connectTimeoutMs);
    const std::shared_ptr<Shared> shared = m_shared;
    RtmfpLink *io = m_io;
    io->setMessageHandler([shared](const RtmpMessage &m) {
        Inbound in;
        in.kind = Inbound::Kind::Message;
        in.message = m;
        shared->push(std::move(in));
    });
    QObject::connect(io, &MessageLink::established, io, [shared, io] {
        Inbound in;
        in.kind = Inbound::Kind::Established;
        in.text = io->peerAddress();
        shared->push(std::move(in));
    });
    QObject::connect(io, &MessageLink::userControlReceived, io, [shared](quint16 event, const QByteArray &data) {
        Inbound in;
        in.kind = Inbound::Kind::UserControl;
        in.event = event;
        in.data = data;
        shared->push(std::move(in));
    });
    QObject::connect(io, &MessageLink::closed, io, [shared](const QString &error) {
        Inbound in;
        in.kind = Inbound::Kind::Closed;
        in.text = error;
        shared->push(std::move(in));
    });
    io->moveToThread(m_thread);
}

RtmfpClientLink::~RtmfpClientLink()
{
    {
        QMutexLocker lock(&m_shared->mutex);
        m_shared->owner = nullptr;
        m_shared->inbound.clear();
    }
    RtmfpMediaThread *thread = m_thread;
    thread->orphan();
    // The session's close and the endpoint's end happen there; the thread ends after them.
    onIoThread([thread](RtmfpLink *io) {
        QPointer<rtmfp::Endpoint> endpoint = io->endpoint();
        delete io;
        if (!endpoint) {
            thread->quit();
            return;
        }
        thread->setLeftover(endpoint);
        QObject::connect(endpoint, &QObject::destroyed, thread, [thread] { thread->quit(); }, Qt::DirectConnection);
    });
}

QThread *RtmfpClientLink::mediaThread() const
{
    return m_thread;
}

void RtmfpClientLink::start()
{
    if (m_started || m_closed)
        return;
    m_started = true;
    onIoThread([](RtmfpLink *io) { io->start(); });
}

bool RtmfpClientLink::sendMessage(const RtmpMessage &message)
{
    if (m_closed || m_closing)
        return false;
    // The chunk protocol's own messages mean nothing over flows.
    if (message.isControl() && message.type != MessageType::UserControl)
        return true;
    const qint64 size = message.payload.size() + 5;
    m_shared->pendingOut.fetch_add(size);
    m_bytesOut += quint64(size);
    bool post;
    {
        QMutexLocker lock(&m_shared->outMutex);
        m_shared->outbound.append(message);
        post = !std::exchange(m_shared->sendPosted, true);
    }
    if (post) {
        const std::shared_ptr<Shared> shared = m_shared;
        onIoThread([shared](RtmfpLink *io) { shared->sendOutbound(io); });
    }
    return true;
}

void RtmfpClientLink::close()
{
    if (m_closed || m_closing)
        return;
    m_closing = true;
    onIoThread([](RtmfpLink *io) { io->close(); });
}

void RtmfpClientLink::fail(const QString &error)
{
    if (m_closed)
        return;
    m_closed = true;
    onIoThread([error](RtmfpLink *io) { io->fail(error); });
    Q_EMIT closed(error.isEmpty() ? QStringLiteral("failed") : error);
}

quint64 RtmfpClientLink::bytesIn() const
{
    return m_io->bytesIn();
}

// The figure as last seen; a fresh one is asked for and ready for the next call.
qint64 RtmfpClientLink::queuedOutputBytes() const
{
    // A send on its way refreshes it anyway: no wake-up of its own for the question.
    bool sendPending;
    {
        QMutexLocker lock(&m_shared->outMutex);
        sendPending = m_shared->sendPosted;
    }
    if (!sendPending && !m_shared->unackedAsked.exchange(true)) {
        const std::shared_ptr<Shared> shared = m_shared;
        onIoThread([shared](RtmfpLink *io) {
            shared->unackedAsked.store(false);
            shared->unacked.store(io->queuedOutputBytes());
        });
    }
    return m_shared->pendingOut.load() + m_shared->unacked.load();
}

QString RtmfpClientLink::peerAddress() const
{
    return m_peer.isEmpty() ? m_host : m_peer;
}

void RtmfpClientLink::setChunkLimits(const ChunkLimits &limits)
{
    onIoThread([limits](RtmfpLink *io) { io->setChunkLimits(limits); });
}

void RtmfpClientLink::addMediaTap(quint32 streamId, MediaTap *tap)
{
    m_io->addMediaTap(streamId, tap);
}

void RtmfpClientLink::removeMediaTap(MediaTap *tap)
{
    m_io->removeMediaTap(tap);
}

void RtmfpClientLink::removeAllMediaTaps()
{
    m_io->removeAllMediaTaps();
}

void RtmfpClientLink::wakeMediaReader()
{
    onIoThread([](RtmfpLink *io) { io->wakeMediaReader(); });
}

void RtmfpClientLink::takeInbound()
{
    QList<Inbound> items;
    {
        QMutexLocker lock(&m_shared->mutex);
        items.swap(m_shared->inbound);
        m_shared->posted = false;
    }
    QPointer<RtmfpClientLink> self(this);
    for (const Inbound &item : std::as_const(items)) {
        if (!self || m_closed)
            return;
        switch (item.kind) {
        case Inbound::Kind::Established:
            m_established = true;
            m_peer = item.text;
            Q_EMIT established();
            break;
        case Inbound::Kind::Message:
            if (m_handler)
                m_handler(item.message);
            else
                Q_EMIT messageReceived(item.message);
            break;
        case Inbound::Kind::UserControl:
            Q_EMIT userControlReceived(item.event, item.data);
            break;
        case Inbound::Kind::Closed:
            m_closed = true;
            Q_EMIT closed(item.text);
            return;
        }
    }
}

} // namespace rtmp
