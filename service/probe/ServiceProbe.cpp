// Holds bad clients of every kind against a fresh lumora-service, over 127.0.0.1 only, and
// reports what the service does with them: how many it held at once, its descriptors and
// resident memory before, during and after, when each kind was dropped, whether a good client
// was served all the while, and how it behaves at its descriptor limit.
//
//     lumora-service-probe            full form: 1000 of each kind, 3 s time-outs
//     lumora-service-probe --short    what ctest runs: 40 of each kind, 1 s time-outs
//
// Exit status 0 when every good client was served and every bad one dropped, else 1.

#include "rtmp/AmfValue.h"
#include "rtmp/Handshake.h"
#include "rtmp/NetConnection.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Lets the event loop run for a while (the probe is a tool, not the app: waiting like this is
// the plainest way to script phases).
void runFor(int ms)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

template <typename Done> bool runUntil(int ms, Done done)
{
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

class Service
{
public:
    bool start(const QStringList &args, int descriptorLimit)
    {
        if (descriptorLimit > 0) {
            m_process.setChildProcessModifier([descriptorLimit] {
                rlimit r{rlim_t(descriptorLimit), rlim_t(descriptorLimit)};
                ::setrlimit(RLIMIT_NOFILE, &r);
            });
        }
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        // The request log would only drown the figures; LUMORA_PROBE_LOG names a file for it.
        const QString log = qEnvironmentVariable("LUMORA_PROBE_LOG");
        m_process.setStandardErrorFile(log.isEmpty() ? QProcess::nullDevice() : log, QIODevice::Append);
        m_process.start(QStringLiteral(LUMORA_SERVICE_EXE),
                        args + QStringList{QStringLiteral("--watch-stdin")});
        if (!m_process.waitForStarted(5000))
            return false;
        QByteArray line;
        if (!runUntil(10000, [&] {
                line += m_process.readAllStandardOutput();
                return line.contains('\n') || m_process.state() != QProcess::Running;
            }))
            return false;
        const QRegularExpression ports(
            QStringLiteral("http=http://127.0.0.1:(\\d+) rtmp=rtmp://127.0.0.1:(\\d+)"));
        const auto m = ports.match(QString::fromUtf8(line));
        if (!m.hasMatch())
            return false;
        httpPort = quint16(m.captured(1).toUInt());
        mediaPort = quint16(m.captured(2).toUInt());
        return true;
    }
    void stop()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    bool running() const { return m_process.state() == QProcess::Running; }
    int descriptors() const
    {
        return int(QDir(QStringLiteral("/proc/%1/fd").arg(m_process.processId()))
                       .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)
                       .size());
    }
    double residentMb() const
    {
        QFile f(QStringLiteral("/proc/%1/status").arg(m_process.processId()));
        if (!f.open(QIODevice::ReadOnly))
            return 0;
        for (const QByteArray &l : f.readAll().split('\n')) {
            if (l.startsWith("VmRSS:"))
                return l.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
        }
        return 0;
    }
    // User and system time in clock ticks.
    qint64 cpuTicks() const
    {
        QFile f(QStringLiteral("/proc/%1/stat").arg(m_process.processId()));
        if (!f.open(QIODevice::ReadOnly))
            return 0;
        const QByteArray s = f.readAll();
        const QList<QByteArray> fields = s.mid(s.lastIndexOf(')') + 2).split(' ');
        return fields.value(11).toLongLong() + fields.value(12).toLongLong();
    }

    quint16 httpPort = 0;
    quint16 mediaPort = 0;

private:
    QProcess m_process;
};

struct Sample
{
    int descriptors = 0;
    double residentMb = 0;
};

Sample sample(const Service &s)
{
    return {s.descriptors(), s.residentMb()};
}

QByteArray plainC0C1()
{
    rtmp::Handshake h(rtmp::Handshake::Role::Client, false);
    return h.start();
}

// fmt 0 chunk headers of four messages of almost 16 MB on chunk streams 4..7, each with its
// first 128 bytes: what used to make the server hold 64 MB for one connection.
QByteArray unfinishedBigMessages()
{
    QByteArray out;
    const quint32 length = 0xFFFFF0;
    for (int csid = 4; csid < 8; ++csid) {
        out += char(csid);
        out += QByteArray(3, '\0');
        out += char(length >> 16);
        out += char(length >> 8);
        out += char(length);
        out += char(0x14);
        out += QByteArray(4, '\0');
        out += QByteArray(128, 'x');
    }
    return out;
}

enum class Port
{
    Http,
    Media
};

enum class After
{
    Hold,
    // Answer the server's handshake, then hold.
    Handshake,
    // Handshake, then the big unfinished messages.
    Big,
};

struct Kind
{
    const char *name;
    Port port;
    QByteArray opening;
    After after = After::Hold;
    // Dropped at once (refused), not after a time-out.
    bool refused = false;
};

QList<Kind> badKinds()
{
    const QByteArray get = "GET /kavant/config/kavant_init.txt HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    return {
        {"http: nothing sent", Port::Http, {}},
        {"http: request line never ends", Port::Http, "GET /" + QByteArray(200, 'a')},
        {"http: headers never end", Port::Http, get},
        {"http: body never ends", Port::Http,
         "POST /kavant/config/kavant_init.txt HTTP/1.1\r\nContent-Length: 100000\r\n\r\n" +
             QByteArray(1000, 'b')},
        {"http: idle keep-alive", Port::Http, get + "\r\n"},
        {"http: 400 MB body declared", Port::Http,
         "POST /kavant/config/kavant_init.txt HTTP/1.1\r\nContent-Length: 400000000\r\n\r\n" +
             QByteArray(64 * 1024, 'b'),
         After::Hold, true},
        {"media: nothing sent", Port::Media, {}},
        {"media: request line never ends", Port::Media, "GET /" + QByteArray(200, 'a')},
        {"media: web headers never end", Port::Media, get},
        {"media: tunnel headers never end", Port::Media, "POST /open/1 HTTP/1.1\r\n"},
        {"rtmp: handshake never ends", Port::Media, plainC0C1().left(700)},
        {"rtmp: handshake, no connect", Port::Media, plainC0C1(), After::Handshake},
        {"rtmp: four unfinished 16 MB messages", Port::Media, plainC0C1(), After::Big, true},
    };
}

struct KindFigures
{
    int opened = 0;
    int open = 0;
    int heldAtOnce = 0;
    int refusedEarly = 0;
    QList<qint64> dropMs;
};

// The tunnel flood: many session opens on one connection, then the sessions are polled until
// the server has forgotten every one.
class OpenFlood
{
public:
    // `opens` session opens on each of `connections` connections.
    OpenFlood(quint16 port, int connections, int opens)
        : m_port(port), m_connections(connections), m_opens(opens)
    {
    }

    void start()
    {
        QByteArray out;
        for (int i = 0; i < m_opens; ++i)
            out += "POST /open/1 HTTP/1.1\r\nContent-Length: 1\r\n\r\n" + QByteArray(1, '\0');
        for (int c = 0; c < m_connections; ++c) {
            auto s = std::make_unique<QTcpSocket>();
            QTcpSocket *raw = s.get();
            auto in = std::make_shared<QByteArray>();
            QObject::connect(raw, &QTcpSocket::readyRead, raw, [this, raw, in] { readOpens(raw, in.get()); });
            raw->connectToHost(QHostAddress::LocalHost, m_port);
            raw->write(out);
            m_sockets.push_back(std::move(s));
            if (c % 50 == 49)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        m_started.start();
    }
    // Asks for every session on one connection; each answer says whether it is still held. A
    // refusal ends that connection, so the sweep goes on from the next session on a new one.
    void poll()
    {
        if (m_ids.isEmpty() || m_polling)
            return;
        m_polling = true;
        m_poll = std::make_unique<QTcpSocket>();
        m_pollIn.clear();
        m_answered = 0;
        QObject::connect(m_poll.get(), &QTcpSocket::readyRead, [this] { readPoll(); });
        m_poll->connectToHost(QHostAddress::LocalHost, m_port);
        QByteArray out;
        m_asked.clear();
        for (qsizetype i = m_cursor; i < m_ids.size(); ++i) {
            if (m_dropMs.contains(m_ids.at(i)))
                continue;
            m_asked.append(m_ids.at(i));
            out += "POST /idle/" + m_ids.at(i) + "/1 HTTP/1.1\r\nContent-Length: 0\r\n\r\n";
        }
        if (m_asked.isEmpty()) {
            m_cursor = 0;
            m_polling = false;
            return;
        }
        m_poll->write(out);
    }
    int opened() const { return int(m_ids.size()); }
    int held() const { return int(m_ids.size() - m_dropMs.size()); }
    int heldAtOnce() const { return m_heldAtOnce; }
    bool allDropped() const { return !m_ids.isEmpty() && m_dropMs.size() == m_ids.size(); }
    // Every open has had its answer (or its connection was closed): the service took the flood.
    bool settled() const
    {
        for (const auto &s : m_sockets) {
            if (s->state() == QAbstractSocket::ConnectedState && s->bytesAvailable() == 0 &&
                m_answers.value(s.get()) < qMin(m_opens, RtmptOpensPerConnection))
                return false;
        }
        return true;
    }
    static constexpr int RtmptOpensPerConnection = 4;
    QList<qint64> dropTimes() const { return m_dropMs.values(); }

private:
    void readOpens(QTcpSocket *socket, QByteArray *in)
    {
        *in += socket->readAll();
        for (;;) {
            const qsizetype head = in->indexOf("\r\n\r\n");
            if (head < 0)
                return;
            const qsizetype nl = in->indexOf('\n', head + 4);
            if (!in->startsWith("HTTP/1.1 200")) {
                in->remove(0, head + 4);
                continue;
            }
            if (nl < 0)
                return;
            m_ids.append(in->mid(head + 4, nl - head - 4));
            ++m_answers[socket];
            in->remove(0, nl + 1);
            m_heldAtOnce = qMax(m_heldAtOnce, held());
        }
    }
    void readPoll()
    {
        m_pollIn += m_poll->readAll();
        for (;;) {
            const qsizetype head = m_pollIn.indexOf("\r\n\r\n");
            if (head < 0)
                return;
            const QByteArray status = m_pollIn.mid(9, 3);
            const auto len = QRegularExpression(QStringLiteral("Content-Length: (\\d+)"))
                                 .match(QString::fromLatin1(m_pollIn.left(head)));
            const qsizetype bodyLength = len.hasMatch() ? len.captured(1).toLongLong() : 0;
            if (m_pollIn.size() < head + 4 + bodyLength)
                return;
            m_pollIn.remove(0, head + 4 + bodyLength);
            const QByteArray id = m_asked.value(m_answered++);
            if (status != "200") {
                m_dropMs.insert(id, m_started.elapsed());
                m_cursor = m_ids.indexOf(id) + 1;
                m_poll.release()->deleteLater();
                m_polling = false;
                poll();
                return;
            }
            if (m_answered == m_asked.size()) {
                m_heldAtOnce = qMax(m_heldAtOnce, held());
                m_cursor = 0;
                m_poll.release()->deleteLater();
                m_polling = false;
                return;
            }
        }
    }

    quint16 m_port;
    int m_connections;
    int m_opens;
    std::vector<std::unique_ptr<QTcpSocket>> m_sockets;
    QHash<const QTcpSocket *, int> m_answers;
    std::unique_ptr<QTcpSocket> m_poll;
    QByteArray m_pollIn;
    QList<QByteArray> m_ids;
    QList<QByteArray> m_asked;
    int m_answered = 0;
    qsizetype m_cursor = 0;
    bool m_polling = false;
    QHash<QByteArray, qint64> m_dropMs;
    int m_heldAtOnce = 0;
    QElapsedTimer m_started;
};

// One try of each good client: HTTP on both ports, RTMP and RTMPT connects that are accepted.
class GoodClients
{
public:
    GoodClients(quint16 httpPort, quint16 mediaPort) : m_httpPort(httpPort), m_mediaPort(mediaPort) {}

    void round()
    {
        httpGet(0, m_httpPort);
        httpGet(1, m_mediaPort);
        connectMedia(2, QStringLiteral("rtmp"));
        connectMedia(3, QStringLiteral("rtmpt"));
    }
    bool idle() const { return m_running == 0; }
    int attempts(int i) const { return m_attempts[i]; }
    int served(int i) const { return m_served[i]; }
    qint64 slowestMs(int i) const { return m_slowest[i]; }
    bool allServed() const
    {
        for (int i = 0; i < 4; ++i) {
            if (m_served[i] != m_attempts[i] || m_attempts[i] == 0)
                return false;
        }
        return true;
    }
    static const char *name(int i)
    {
        static const char *const names[] = {"HTTP on the web port", "HTTP on the media port", "RTMP connect",
                                            "RTMPT connect"};
        return names[i];
    }

    static constexpr int TimeoutMs = 5000;

private:
    void finish(int i, bool ok, const QElapsedTimer &t)
    {
        --m_running;
        if (ok) {
            ++m_served[i];
            m_slowest[i] = qMax(m_slowest[i], t.elapsed());
        }
    }
    void httpGet(int i, quint16 port)
    {
        ++m_attempts[i];
        ++m_running;
        auto *s = new QTcpSocket;
        auto in = std::make_shared<QByteArray>();
        auto done = std::make_shared<bool>(false);
        QElapsedTimer t;
        t.start();
        auto end = [this, i, s, in, done, t](bool ok) {
            if (*done)
                return;
            *done = true;
            finish(i, ok, t);
            s->deleteLater();
        };
        QObject::connect(s, &QTcpSocket::connected, s, [s] {
            s->write("GET /kavant/config/kavant_init.txt HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: "
                     "close\r\n\r\n");
        });
        QObject::connect(s, &QTcpSocket::readyRead, s, [s, in, end] {
            *in += s->readAll();
            if (in->startsWith("HTTP/1.1 200") && in->contains("\r\n\r\n") &&
                in->contains("FMS_CLUSTER_HOST"))
                end(true);
        });
        QObject::connect(s, &QTcpSocket::disconnected, s, [end] { end(false); });
        QObject::connect(s, &QTcpSocket::errorOccurred, s, [end] { end(false); });
        QTimer::singleShot(TimeoutMs, s, [end] { end(false); });
        s->connectToHost(QHostAddress::LocalHost, port);
    }
    void connectMedia(int i, const QString &scheme)
    {
        ++m_attempts[i];
        ++m_running;
        auto *nc = new rtmp::NetConnection;
        nc->setConnectTimeout(TimeoutMs);
        auto done = std::make_shared<bool>(false);
        QElapsedTimer t;
        t.start();
        auto end = [this, i, nc, done, t](bool ok) {
            if (*done)
                return;
            *done = true;
            finish(i, ok, t);
            nc->close();
            nc->deleteLater();
        };
        QObject::connect(nc, &rtmp::NetConnection::netStatus, nc, [end](const rtmp::AmfValue &info) {
            end(info.member(u"code").toString() == QLatin1String("NetConnection.Connect.Success"));
        });
        QTimer::singleShot(TimeoutMs + 1000, nc, [end] { end(false); });
        nc->connect(
            QStringLiteral("%1://127.0.0.1:%2/kavantplayback/5001_Amy~30001_1").arg(scheme).arg(m_mediaPort),
            {rtmp::AmfValue("Amy~30001"), rtmp::AmfValue(""), rtmp::AmfValue("student"),
             rtmp::AmfValue("false")});
    }

    quint16 m_httpPort;
    quint16 m_mediaPort;
    int m_attempts[4] = {};
    int m_served[4] = {};
    qint64 m_slowest[4] = {};
    int m_running = 0;
};

qint64 percentile(QList<qint64> v, double p)
{
    if (v.isEmpty())
        return -1;
    std::sort(v.begin(), v.end());
    return v.at(qMin(v.size() - 1, qsizetype(p * double(v.size()))));
}

void printSample(const char *when, const Sample &s)
{
    std::printf("  service %-7s descriptors %5d, resident memory %7.1f MB\n", when, s.descriptors,
                s.residentMb);
}

struct Settings
{
    int count = 1000;
    int timeoutMs = 3000;
    int descriptorLimit = 256;
    // Also each kind by itself.
    bool eachAlone = true;
};

enum class Phase
{
    // Many session opens on one connection.
    TunnelOneConnection,
    // Four opens (as many as one connection may have waiting) on each of many connections.
    TunnelManyConnections,
    EveryOtherKind,
    // One kind alone (the full form only).
    OneKind,
};

// Bad clients of one phase, with good clients all the while. True when all went as it should.
bool floodPhase(const Settings &settings, Phase phase, QStringList *failures, int onlyKind = -1)
{
    const bool tunnel = phase == Phase::TunnelOneConnection || phase == Phase::TunnelManyConnections;
    const QString t = QString::number(settings.timeoutMs);
    Service service;
    if (!service.start({QStringLiteral("--request-timeout"), t, QStringLiteral("--idle-timeout"), t,
                        QStringLiteral("--handshake-timeout"), t, QStringLiteral("--connect-timeout"),
                        QString::number(2 * settings.timeoutMs)},
                       0)) {
        failures->append(QStringLiteral("the service did not start"));
        return false;
    }
    GoodClients good(service.httpPort, service.mediaPort);
    // Warm up (first connects load code and fixtures), then the figures before.
    GoodClients warmUp(service.httpPort, service.mediaPort);
    warmUp.round();
    runUntil(10000, [&] { return warmUp.idle(); });
    runFor(300);
    const Sample before = sample(service);

    const QList<Kind> kinds = tunnel          ? QList<Kind>()
                              : onlyKind >= 0 ? badKinds().mid(onlyKind, 1)
                                              : badKinds();
    QList<KindFigures> figures(kinds.size());
    std::vector<std::unique_ptr<QTcpSocket>> sockets;
    QElapsedTimer clock;
    clock.start();
    const QByteArray big = unfinishedBigMessages();
    OpenFlood flood(service.mediaPort, phase == Phase::TunnelOneConnection ? 1 : settings.count,
                    phase == Phase::TunnelOneConnection ? settings.count : 4);
    // One good round while the flood is still being opened: it competes with a flood that opens
    // faster than the budget turns over, so it is reported, not required.
    GoodClients burst(service.httpPort, service.mediaPort);
    burst.round();
    if (tunnel)
        flood.start();
    for (int n = 0; n < settings.count; ++n) {
        for (qsizetype k = 0; k < kinds.size(); ++k) {
            const Kind &kind = kinds.at(k);
            auto s = std::make_unique<QTcpSocket>();
            QTcpSocket *raw = s.get();
            const qint64 opened = clock.elapsed();
            KindFigures *f = &figures[k];
            ++f->opened;
            ++f->open;
            f->heldAtOnce = qMax(f->heldAtOnce, f->open);
            auto closed = std::make_shared<bool>(false);
            auto onClosed = [f, opened, &clock, closed, &settings] {
                if (*closed)
                    return;
                *closed = true;
                --f->open;
                const qint64 ms = clock.elapsed() - opened;
                f->dropMs.append(ms);
                if (ms < settings.timeoutMs / 2)
                    ++f->refusedEarly;
            };
            QObject::connect(raw, &QTcpSocket::disconnected, raw, onClosed);
            QObject::connect(raw, &QTcpSocket::errorOccurred, raw, onClosed);
            if (kind.after != After::Hold) {
                auto in = std::make_shared<QByteArray>();
                const After after = kind.after;
                QObject::connect(raw, &QTcpSocket::readyRead, raw, [raw, in, after, big] {
                    if (in->size() >= 3073)
                        return (void)raw->readAll();
                    *in += raw->readAll();
                    if (in->size() < 3073)
                        return;
                    raw->write(in->mid(1, 1536));
                    if (after == After::Big)
                        raw->write(big);
                });
            } else {
                QObject::connect(raw, &QTcpSocket::readyRead, raw, [raw] { raw->readAll(); });
            }
            raw->connectToHost(QHostAddress::LocalHost,
                               kind.port == Port::Http ? service.httpPort : service.mediaPort);
            if (!kind.opening.isEmpty())
                raw->write(kind.opening);
            sockets.push_back(std::move(s));
        }
        // Let the connections go out in batches, as a flood from one host would.
        if (n % 50 == 49)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    const qint64 openedAfter = clock.elapsed();

    Sample during;
    auto allDropped = [&] {
        for (const KindFigures &f : std::as_const(figures)) {
            if (f.open > 0)
                return false;
        }
        return !tunnel || flood.allDropped();
    };
    QElapsedTimer lastRound;
    lastRound.start();
    QElapsedTimer lastPoll;
    lastPoll.start();
    // The flood is held once the service has taken it: every tunnel open answered, or for the
    // other kinds a short while after the last was sent.
    QElapsedTimer sinceSent;
    sinceSent.start();
    bool held = false;
    const int holdMs = int(openedAfter) + 4 * settings.timeoutMs + 5000;
    runUntil(holdMs, [&] {
        const Sample now = sample(service);
        during.descriptors = qMax(during.descriptors, now.descriptors);
        during.residentMb = qMax(during.residentMb, now.residentMb);
        held = held || (tunnel ? flood.settled() || sinceSent.elapsed() > settings.timeoutMs / 2
                               : sinceSent.elapsed() > qMin(1000, settings.timeoutMs / 3));
        if (held && lastRound.elapsed() > 400 && good.idle()) {
            good.round();
            lastRound.restart();
        }
        if (tunnel && lastPoll.elapsed() > 250) {
            flood.poll();
            lastPoll.restart();
        }
        return allDropped() && good.idle() && good.attempts(0) > 0;
    });
    const qint64 heldFor = clock.elapsed();
    runUntil(GoodClients::TimeoutMs + 2000, [&] { return good.idle() && burst.idle(); });
    sockets.clear();
    runFor(1500);
    const Sample after = sample(service);

    const bool compact = phase == Phase::OneKind;
    if (compact) {
        const KindFigures &f = figures.first();
        int served = 0, attempts = 0;
        for (int i = 0; i < 4; ++i) {
            served += good.served(i);
            attempts += good.attempts(i);
        }
        std::printf("  %-38s %5d %6lld %6lld   %4d %4d %4d   %5.1f %5.1f %5.1f   %3d of %3d\n",
                    kinds.first().name, f.heldAtOnce, static_cast<long long>(percentile(f.dropMs, 0.5)),
                    static_cast<long long>(percentile(f.dropMs, 1.0)), before.descriptors, during.descriptors,
                    after.descriptors, before.residentMb, during.residentMb, after.residentMb, served,
                    attempts);
    } else {
        if (phase == Phase::TunnelOneConnection)
            std::printf("The tunnel: %d session opens on one connection", settings.count);
        else if (phase == Phase::TunnelManyConnections)
            std::printf("The tunnel: 4 session opens on each of %d connections", settings.count);
        else
            std::printf("%s, %d of each", onlyKind >= 0 ? "One kind alone" : "Every other kind at once",
                        settings.count);
        std::printf(
            "; time-outs %d ms (connect %d ms);\nall sent within %lld ms, all dropped after %lld ms.\n",
            settings.timeoutMs, 2 * settings.timeoutMs, static_cast<long long>(openedAfter),
            static_cast<long long>(heldFor));
        printSample("before", before);
        printSample("during", during);
        printSample("after", after);
        std::printf("  %-40s %6s %6s %6s %9s %9s\n", "bad client", "opened", "held", "early", "drop p50",
                    "drop max");
    }
    bool ok = true;
    for (qsizetype k = 0; k < kinds.size(); ++k) {
        const KindFigures &f = figures.at(k);
        if (!compact)
            std::printf("  %-40s %6d %6d %6d %6lld ms %6lld ms%s\n", kinds.at(k).name, f.opened, f.heldAtOnce,
                        f.refusedEarly, static_cast<long long>(percentile(f.dropMs, 0.5)),
                        static_cast<long long>(percentile(f.dropMs, 1.0)),
                        f.open > 0 ? "  NOT ALL DROPPED" : "");
        if (f.open > 0) {
            ok = false;
            failures->append(
                QStringLiteral("%1: %2 never dropped").arg(QLatin1String(kinds.at(k).name)).arg(f.open));
        }
        if (kinds.at(k).refused && f.refusedEarly != f.opened) {
            ok = false;
            failures->append(
                QStringLiteral("%1: not all refused at once").arg(QLatin1String(kinds.at(k).name)));
        }
    }
    if (tunnel) {
        std::printf("  %-40s %6d %6d %6s %6lld ms %6lld ms%s\n", "rtmpt: sessions opened", flood.opened(),
                    flood.heldAtOnce(), "-", static_cast<long long>(percentile(flood.dropTimes(), 0.5)),
                    static_cast<long long>(percentile(flood.dropTimes(), 1.0)),
                    flood.allDropped() ? "" : "  NOT ALL DROPPED");
    }
    if (tunnel && !flood.allDropped()) {
        ok = false;
        failures->append(QStringLiteral("tunnel sessions: %1 never dropped").arg(flood.held()));
    }
    if (!compact) {
        std::printf("  (held: open at once as the probe saw them; early: dropped before half the time-out,\n"
                    "   refused or evicted to make room; drop: from opening to the service closing it)\n");
        for (int i = 0; i < 4; ++i) {
            std::printf("  good client while held, %-24s served %3d of %3d, slowest %lld ms\n",
                        GoodClients::name(i), good.served(i), good.attempts(i),
                        static_cast<long long>(good.slowestMs(i)));
        }
        int burstServed = 0;
        for (int i = 0; i < 4; ++i)
            burstServed += burst.served(i);
        std::printf("  good clients started with the opening burst: %d of 4 served\n", burstServed);
    }
    if (!good.allServed()) {
        ok = false;
        failures->append(QStringLiteral("a good client was not served while the flood was held"));
    }
    if (after.descriptors > before.descriptors + 8) {
        ok = false;
        failures->append(QStringLiteral("descriptors not given back: %1 before, %2 after")
                             .arg(before.descriptors)
                             .arg(after.descriptors));
    }
    service.stop();
    return ok;
}

// The service under a low descriptor limit, filled with accepted connections (which hold no
// slot of the budget): it must stop accepting without spinning and take clients again once a
// descriptor frees.
bool descriptorPhase(const Settings &settings, QStringList *failures)
{
    Service service;
    if (!service.start({}, settings.descriptorLimit)) {
        failures->append(QStringLiteral("the service did not start under the descriptor limit"));
        return false;
    }
    const QString address =
        QStringLiteral("rtmp://127.0.0.1:%1/kavantplayback/5001_Amy~30001_1").arg(service.mediaPort);
    const QList<rtmp::AmfValue> args{rtmp::AmfValue("Amy~30001"), rtmp::AmfValue(""),
                                     rtmp::AmfValue("student"), rtmp::AmfValue("false")};
    std::vector<std::unique_ptr<rtmp::NetConnection>> held;
    auto tryOne = [&](int timeoutMs) -> std::unique_ptr<rtmp::NetConnection> {
        auto nc = std::make_unique<rtmp::NetConnection>();
        nc->setConnectTimeout(timeoutMs);
        QString code;
        QObject::connect(nc.get(), &rtmp::NetConnection::netStatus, nc.get(),
                         [&code](const rtmp::AmfValue &info) { code = info.member(u"code").toString(); });
        nc->connect(address, args);
        runUntil(timeoutMs + 500, [&] { return !code.isEmpty(); });
        if (code != QLatin1String("NetConnection.Connect.Success")) {
            nc->close();
            return nullptr;
        }
        return nc;
    };
    for (int i = 0; i < settings.descriptorLimit; ++i) {
        auto nc = tryOne(1000);
        if (!nc)
            break;
        held.push_back(std::move(nc));
    }
    const int full = service.descriptors();
    const qint64 ticks0 = service.cpuTicks();
    QElapsedTimer t;
    t.start();
    runFor(2000);
    const double cpu = 100.0 * double(service.cpuTicks() - ticks0) / double(::sysconf(_SC_CLK_TCK)) /
                       (double(t.elapsed()) / 1000.0);
    // Free a few descriptors: the service must take a new client again.
    for (int i = 0; i < 4 && !held.empty(); ++i)
        held.pop_back();
    runFor(300);
    QElapsedTimer again;
    again.start();
    const bool servedAgain = tryOne(3000) != nullptr;
    std::printf(
        "Descriptor limit %d (the probe's own: %ld): %zu accepted connections filled the service\n"
        "  (%d descriptors); while full it used %.1f%% of a core; after four were closed a new client\n"
        "  was %s.\n",
        settings.descriptorLimit, ::sysconf(_SC_OPEN_MAX), held.size() + 4, full, cpu,
        servedAgain ? qPrintable(QStringLiteral("served in %1 ms").arg(again.elapsed())) : "NOT served");
    bool ok = true;
    if (!servedAgain) {
        ok = false;
        failures->append(QStringLiteral("no client served after descriptors freed"));
    }
    if (cpu > 20.0) {
        ok = false;
        failures->append(QStringLiteral("the service spun at its descriptor limit (%1%)").arg(cpu));
    }
    held.clear();
    service.stop();
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The connections the probe's clients lose are the point; their warnings are not.
    QLoggingCategory::setFilterRules(QStringLiteral("lumora.*=false"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Holds bad clients against lumora-service and reports."));
    parser.addHelpOption();
    const QCommandLineOption shortOption(QStringLiteral("short"),
                                         QStringLiteral("The quick form ctest runs."));
    const QCommandLineOption countOption(QStringLiteral("count"), QStringLiteral("Bad clients of each kind."),
                                         QStringLiteral("N"));
    const QCommandLineOption timeoutOption(QStringLiteral("timeout"),
                                           QStringLiteral("The service's time-outs."), QStringLiteral("MS"));
    const QCommandLineOption limitOption(QStringLiteral("descriptor-limit"),
                                         QStringLiteral("The service's descriptor limit in the last phase."),
                                         QStringLiteral("N"));
    parser.addOptions({shortOption, countOption, timeoutOption, limitOption});
    parser.process(app);

    Settings settings;
    if (parser.isSet(shortOption))
        settings = {40, 1000, 128, false};
    if (parser.isSet(countOption))
        settings.count = qMax(1, parser.value(countOption).toInt());
    if (parser.isSet(timeoutOption))
        settings.timeoutMs = qMax(200, parser.value(timeoutOption).toInt());
    if (parser.isSet(limitOption))
        settings.descriptorLimit = qMax(96, parser.value(limitOption).toInt());
    // The probe's own sockets: one per bad client, and a margin.
    const long needed = long(settings.count) * long(badKinds().size()) + 256;
    rlimit own{};
    ::getrlimit(RLIMIT_NOFILE, &own);
    if (own.rlim_cur < rlim_t(needed) && own.rlim_max >= rlim_t(needed)) {
        own.rlim_cur = rlim_t(needed);
        ::setrlimit(RLIMIT_NOFILE, &own);
    }
    if (long(own.rlim_cur) < needed) {
        settings.count = int((long(own.rlim_cur) - 256) / long(badKinds().size()));
        std::printf("(descriptor limit of the probe %ld: %d of each kind)\n", long(own.rlim_cur),
                    settings.count);
    }

    QStringList failures;
    bool floodOk = true;
    for (Phase phase : {Phase::TunnelOneConnection, Phase::TunnelManyConnections, Phase::EveryOtherKind}) {
        floodOk = floodPhase(settings, phase, &failures) && floodOk;
        std::printf("\n");
    }
    if (settings.eachAlone) {
        std::printf("Each kind alone, %d of it; time-outs %d ms (connect %d ms):\n", settings.count,
                    settings.timeoutMs, 2 * settings.timeoutMs);
        std::printf("  %-38s %5s %6s %6s   %-14s   %-17s   %s\n", "bad client", "held", "p50 ms", "max ms",
                    "descriptors", "memory (MB)", "good clients");
        std::printf("  %-38s %5s %6s %6s   %-14s   %-17s   %s\n", "", "", "drop", "drop", "bef. dur. aft.",
                    "bef.  dur.  aft.", "served");
    }
    for (qsizetype k = 0; settings.eachAlone && k < badKinds().size(); ++k)
        floodOk = floodPhase(settings, Phase::OneKind, &failures, int(k)) && floodOk;
    std::printf("\n");
    const bool limitOk = descriptorPhase(settings, &failures);
    std::printf("\n");
    for (const QString &f : std::as_const(failures))
        std::printf("FAILED: %s\n", qPrintable(f));
    std::printf("probe: %s\n", floodOk && limitOk ? "passed" : "failed");
    return floodOk && limitOk ? 0 : 1;
}
