/*
 * Takes datagrams from one non-blocking UDP socket, routes them by session id and drives the RTMFP
 * start-up handshake in both roles. Id 0 carries start-up packets under the default cipher; any
 * other id is looked up in m_sessions. The exchange runs IHello, RHello, IIKeying, RIKeying, and
 * the responder stores a session only at the IIKeying. bind() has to succeed before anything can
 * leave. A single-shot tick repeats start-up datagrams, times sessions out and removes them, and a
 * second timer serves delayed acknowledgements. Sends made inside a SendBatch collect in m_queued
 * for sendQueued().
 */
#include "rtmfp/Endpoint.h"
#include "rtmfp/Crypto.h"
#include "rtmfp/Startup.h"

#include <QNetworkInterface>

#include <cerrno>
#include <cstring>

#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#ifdef Q_OS_LINUX
#include <netinet/udp.h>
#endif

namespace rtmfp {

Endpoint::Endpoint(QObject *parent) : Endpoint(Config{}, parent) {}

// m_secret is drawn afresh for each endpoint, so a cookie made by another one never verifies here.
Endpoint::Endpoint(const Config &config, QObject *parent)
    : QObject(parent), m_config(config), m_secret(randomBytes(32))
{
    // The random value makes the certificate unique to this endpoint. acceptsDiscriminator()
    // compares its hash, so a fingerprint discriminator stops matching once the endpoint is
    // replaced.
    putOption(m_certificate, 0x0e, randomBytes(32));
    // Started before wakeTick() below, which reads now(): QElapsedTimer gives no meaningful time
    // until it is started.
    m_clock.start();
    connect(&m_tick, &QTimer::timeout, this, &Endpoint::onTick);
    m_tick.setSingleShot(true);
    m_ackTimer.setSingleShot(true);
    m_ackTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_ackTimer, &QTimer::timeout, this, [this] {
        const SendBatch batch(this);
        sendDueAcks();
    });
    wakeTick();
}

void Endpoint::prepareThread()
{
    // The byte is thrown away; drawing it is what sets up this thread's generator.
    randomBytes(1);
    defaultCipher();
}

void Endpoint::releaseThread()
{
    releaseDefaultCipher();
    releaseThreadCrypto();
}

Endpoint::~Endpoint()
{
    // An abrupt close (RFC 7016: a close acknowledgement unasked for), so a peer still in
    // session with us ends it now rather than at its idle time-out.
    for (Session *s : std::as_const(m_sessions))
        if (s->m_state == Session::State::Open || s->m_state == Session::State::Closing)
            s->sendChunks({Chunk{ChunkType::CloseAck, {}}});
    // The notifier goes before the descriptor is closed, so it never watches a number the system
    // may hand out again. The socket itself closes last because the close chunks above still need
    // it.
    delete m_notifier;
    if (m_fd >= 0)
        ::close(m_fd);
}

namespace {

// Port and address come in host byte order and are stored in network order. The caller has zeroed
// the structure.
void putIPv4(sockaddr_storage &out, quint16 port, quint32 v4, socklen_t &length)
{
    auto *a = reinterpret_cast<sockaddr_in *>(&out);
    a->sin_family = AF_INET;
    a->sin_port = htons(port);
    a->sin_addr.s_addr = htonl(v4);
    length = sizeof *a;
}

// An IPv6 address's bytes and its scope, named or numbered.
void putIPv6Address(sockaddr_in6 &a, const QHostAddress &address)
{
    const Q_IPV6ADDR v6 = address.toIPv6Address();
    memcpy(a.sin6_addr.s6_addr, v6.c, 16);
    if (!address.scopeId().isEmpty()) {
        // A scope of "3" is taken as index 3, while "eth0" fails the number parse and is looked up
        // by name. An unknown name gives 0, which means no scope.
        bool numeric = false;
        const uint index = address.scopeId().toUInt(&numeric);
        a.sin6_scope_id = numeric ? index : ::if_nametoindex(address.scopeId().toLatin1().constData());
    }
}

// The address to bind in the socket's family: IPv4 ones as themselves, the any address as the
// dual-stack IPv6 one (as QUdpSocket binds it), other IPv6 ones only to IPv6.
bool bindAddress(const QHostAddress &address, quint16 port, sockaddr_storage &out, socklen_t &length, bool &dualStack)
{
    out = {};
    dualStack = false;
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    // The protocol is checked as well because toIPv4Address() also converts an IPv4-mapped IPv6
    // address, and that one has to go on to the IPv6 branch.
    if (isV4 && address.protocol() == QAbstractSocket::IPv4Protocol) {
        putIPv4(out, port, v4, length);
        return true;
    }
    auto *a = reinterpret_cast<sockaddr_in6 *>(&out);
    a->sin6_family = AF_INET6;
    a->sin6_port = htons(port);
    length = sizeof *a;
    if (address == QHostAddress(QHostAddress::Any)) {
        a->sin6_addr = in6addr_any;
        dualStack = true;
        return true;
    }
    // A default-constructed QHostAddress has neither protocol and ends here, so bind() fails
    // before it opens a socket.
    if (address.protocol() != QAbstractSocket::IPv6Protocol)
        return false;
    putIPv6Address(*a, address);
    return true;
}

} // namespace

// An endpoint binds once: a second call returns false and leaves the first socket alone. A failed
// call leaves m_fd at -1, so another address or port can be tried.
bool Endpoint::bind(const QHostAddress &address, quint16 port)
{
    if (m_fd >= 0)
        return false;
    sockaddr_storage local;
    socklen_t length = 0;
    bool dualStack = false;
    if (!bindAddress(address, port, local, length, dualStack))
        return false;
#ifdef SOCK_NONBLOCK
    const int fd = ::socket(local.ss_family, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
#else
    const int fd = ::socket(local.ss_family, SOCK_DGRAM, 0);
    if (fd >= 0) {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
#endif
    if (fd < 0)
        return false;
    // Has to be set before ::bind(), since the option cannot be changed on a bound socket. It is
    // written both ways because the system's default varies.
    int v6only = dualStack ? 0 : 1;
    if (local.ss_family == AF_INET6)
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &v6only, sizeof v6only);
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&local), length) != 0) {
        ::close(fd);
        return false;
    }
    // Room for a window's worth of datagrams arriving at once.
    int room = 1 << 20;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &room, sizeof room);
    // With port 0 the kernel picks the port, so the real one is read back for localPort().
    sockaddr_storage bound{};
    socklen_t boundLength = sizeof bound;
    if (::getsockname(fd, reinterpret_cast<sockaddr *>(&bound), &boundLength) == 0)
        m_localPort = ntohs(bound.ss_family == AF_INET ? reinterpret_cast<const sockaddr_in *>(&bound)->sin_port
                                                       : reinterpret_cast<const sockaddr_in6 *>(&bound)->sin6_port);
    m_fd = fd;
    m_family = local.ss_family;
#ifdef Q_OS_LINUX
    // Segmentation offload where the kernel has it (Linux 4.18 on).
    int off = 0;
    // Size 0 leaves the socket unsegmented and just tests whether the option exists. The actual
    // size goes with each message in sendQueued().
    m_segmentation = ::setsockopt(fd, IPPROTO_UDP, UDP_SEGMENT, &off, sizeof off) == 0;
#endif
    // A peer's segmented burst comes up as one buffer where the kernel coalesces (Linux 5.0 on).
    if (m_config.coalesceReads)
        m_reader.coalesce(fd);
    m_notifier = new QSocketNotifier(qintptr(fd), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &Endpoint::onReadable);
    // The first start-up's key is made while nothing waits for it.
    if (DhKey::supported(quint64(m_config.dhGroup))) {
        // The stock is borrowed, not owned: the destructor leaves it alone.
        m_keys = &DhKeyStock::forGroup(m_config.dhGroup);
        m_keys->prepare();
    }
    return true;
}

// Gives an ephemeral key for the group. As initiator we ask for our configured group, as responder
// for the one the peer named, so the slower path is met when a peer picks another supported group
// or when bind() set no stock.
std::unique_ptr<DhKey> Endpoint::takeKey(int group)
{
    if (m_keys && m_keys->group() == group)
        return m_keys->take();
    ++m_keysMadeOnTheSpot;
    return std::make_unique<DhKey>(group);
}

quint16 Endpoint::localPort() const { return m_localPort; }

// Until this is called, hellos and initiator keyings are dropped without an answer. A later call
// replaces the predicate.
void Endpoint::listen(std::function<bool(const QString &)> acceptUri)
{
    m_listening = true;
    m_acceptUri = std::move(acceptUri);
}

// Counted from the sessions at each call, so no separate counter has to follow every state change.
// The cost grows with the number of sessions.
int Endpoint::halfOpenCount() const
{
    int n = 0;
    for (Session *s : m_sessions)
        if (!s->m_initiator && s->m_state == Session::State::HalfOpen)
            ++n;
    return n;
}

quint32 Endpoint::newSessionId() const
{
    // Draws again on 0, which marks start-up packets in handleDatagram(), and on an id in use. The
    // casts to quint8 keep a byte of 0x80 or more from being sign-extended: bytes 00 00 01 02 give
    // 258.
    for (;;) {
        const QByteArray r = randomBytes(4);
        const quint32 id = (quint32(quint8(r[0])) << 24) | (quint32(quint8(r[1])) << 16)
                         | (quint32(quint8(r[2])) << 8) | quint8(r[3]);
        if (id && !m_sessions.contains(id))
            return id;
    }
}

void Endpoint::sendDatagram(const QByteArray &datagram, const QHostAddress &to, quint16 port)
{
    // An empty array is dropped here, so it cannot become the zero segment size of a message in
    // sendQueued().
    if (datagram.isEmpty())
        return;
    if (m_batchDepth > 0)
        m_queued.append(Outgoing{datagram, to, port});
    else
        sendNow(datagram, to, port);
}

namespace {

// The peer's address in the socket's own family; false when the socket cannot reach it.
bool toSockaddr(int family, const QHostAddress &to, quint16 port, sockaddr_storage &out, socklen_t &length)
{
    // Zeroed in full, padding included, because sendQueued() compares two results byte by byte to
    // see whether they name the same peer.
    out = {};
    bool isV4 = false;
    const quint32 v4 = to.toIPv4Address(&isV4);
    // A mapped IPv6 address passes too, as its plain IPv4 form, so an IPv4 socket can still reach
    // that peer.
    if (family == AF_INET && isV4) {
        putIPv4(out, port, v4, length);
        return true;
    }
    if (family != AF_INET6)
        return false;
    auto *a = reinterpret_cast<sockaddr_in6 *>(&out);
    a->sin6_family = AF_INET6;
    a->sin6_port = htons(port);
    if (to.protocol() == QAbstractSocket::IPv4Protocol) {
        // The dual-stack socket reaches an IPv4 peer at its mapped address.
        a->sin6_addr.s6_addr[10] = 0xff;
        a->sin6_addr.s6_addr[11] = 0xff;
        const quint32 be = htonl(v4);
        memcpy(a->sin6_addr.s6_addr + 12, &be, 4);
    } else if (to.protocol() == QAbstractSocket::IPv6Protocol) {
        putIPv6Address(*a, to);
    } else {
        return false;
    }
    length = sizeof *a;
    return true;
}

// The sender as Qt's own datagram reading names it.
QHostAddress fromSockaddr(const sockaddr_storage &from, quint16 &port)
{
    if (from.ss_family == AF_INET) {
        const auto *a = reinterpret_cast<const sockaddr_in *>(&from);
        port = ntohs(a->sin_port);
        return QHostAddress(ntohl(a->sin_addr.s_addr));
    }
    if (from.ss_family == AF_INET6) {
        const auto *a = reinterpret_cast<const sockaddr_in6 *>(&from);
        port = ntohs(a->sin6_port);
        Q_IPV6ADDR v6;
        memcpy(v6.c, a->sin6_addr.s6_addr, 16);
        // On a dual-stack socket an IPv4 sender arrives as a mapped IPv6 address and stays so
        // here. That is why session addresses are compared with ConvertV4MappedToIPv4.
        QHostAddress address(v6);
        if (a->sin6_scope_id) {
            QString scope = QNetworkInterface::interfaceNameFromIndex(int(a->sin6_scope_id));
            address.setScopeId(scope.isEmpty() ? QString::number(a->sin6_scope_id) : scope);
        }
        return address;
    }
    port = 0;
    return {};
}

} // namespace

// The result of the send is not looked at: a failed datagram counts as one lost on the way, which
// UDP allows at any time.
void Endpoint::sendNow(const QByteArray &datagram, const QHostAddress &to, quint16 port)
{
    sockaddr_storage address;
    socklen_t length = 0;
    if (m_fd < 0 || !toSockaddr(m_family, to, port, address, length))
        return;
    ::sendto(m_fd, datagram.constData(), size_t(datagram.size()), 0, reinterpret_cast<const sockaddr *>(&address),
             length);
}

void Endpoint::sendQueued()
{
    // The list is moved out whole and kept to the end of the function, because the iovecs below
    // point straight into its byte arrays.
    const QList<Outgoing> queued = std::exchange(m_queued, {});
#ifdef Q_OS_LINUX
    // Datagrams in a row of one size to one peer go as one message the kernel cuts up (UDP
    // segmentation): one trip down the stack for the lot. The peer gets them one by one.
    constexpr int kMaxParts = 64;
    constexpr int kMaxSegments = 32;
    constexpr qsizetype kMaxSegmented = 60000;
    const int fd = m_fd;
    if (fd < 0)
        return;
    // parts is indexed by datagram, addresses and controls by message. Only the last message ever
    // grows, so the parts of one message lie next to each other, as msg_iov needs.
    mmsghdr messages[kMaxParts];
    iovec parts[kMaxParts];
    sockaddr_storage addresses[kMaxParts];
    alignas(cmsghdr) char controls[kMaxParts][CMSG_SPACE(sizeof(quint16))];
    int count = 0, used = 0;
    bool groupClosed = true; // the last message takes no more
    qsizetype groupBytes = 0;
    // Sends all collected messages and empties the arrays. sendmmsg() returns how many went; if a
    // later one fails, the next call starts at it and returns -1 with its errno.
    auto sendCollected = [&] {
        for (int first = 0; first < count;) {
            const int sent = ::sendmmsg(fd, messages + first, unsigned(count - first), 0);
            if (sent > 0) {
                first += sent;
                continue;
            }
            // Each datagram on its own terms, as one by one: a failed one is dropped. A
            // segmented message the path refuses (no offload, a small MTU) goes again as
            // datagrams, and segmentation is given up.
            const int error = errno;
            // A control part is attached only to messages of two or more datagrams, so its length
            // tells a segmented message from a plain one.
            const msghdr &h = messages[first].msg_hdr;
            if (h.msg_controllen != 0 && (error == EIO || error == EINVAL || error == EMSGSIZE
                                          || error == ENOPROTOOPT || error == EOPNOTSUPP)) {
                // Messages started after this hold one datagram each. Segmented ones already
                // collected are still tried, and come through here themselves if they are refused.
                m_segmentation = false;
                for (size_t i = 0; i < h.msg_iovlen; ++i)
                    ::sendto(fd, h.msg_iov[i].iov_base, h.msg_iov[i].iov_len, 0,
                             static_cast<const sockaddr *>(h.msg_name), h.msg_namelen);
            }
            ++first;
        }
        count = used = 0;
        // The arrays are free for reuse, so the next datagram must start a new message and not
        // join one already sent.
        groupClosed = true;
    };
    for (const Outgoing &o : queued) {
        // Each message has at least one part, so count never passes used and this one check bounds
        // all four arrays. For example, 100 datagrams of 1200 bytes to one peer make messages of
        // 32 and 32, a flush, then 32 and 4.
        if (used == kMaxParts)
            sendCollected();
        sockaddr_storage to;
        socklen_t length = 0;
        if (!toSockaddr(m_family, o.to, o.port, to, length))
            continue; // an address of the other family: nothing this socket can reach

        // Taken only once the address is known to be good, so a skipped datagram leaves no gap
        // between the parts of a message.
        iovec &part = parts[used++];
        part.iov_base = const_cast<char *>(o.datagram.constData());
        part.iov_len = size_t(o.datagram.size());
        if (count > 0 && !groupClosed) {
            msghdr &h = messages[count - 1].msg_hdr;
            // The first datagram sets the size at which the kernel cuts the message, so those that
            // join may not be longer.
            const size_t segment = h.msg_iov[0].iov_len;
            if (h.msg_namelen == length && memcmp(h.msg_name, &to, length) == 0 && part.iov_len <= segment
                && h.msg_iovlen < size_t(kMaxSegments) && groupBytes + o.datagram.size() <= kMaxSegmented) {
                ++h.msg_iovlen;
                groupBytes += o.datagram.size();
                // Sizes 1200, 1200, 700 go as one message cut at 1200. The 700 closes it, since a
                // datagram after it would be cut at the wrong place; the next 1200 opens a new
                // message.
                groupClosed = part.iov_len < segment; // only the last may be shorter
                // Added when the second datagram joins, so a lone datagram goes as a plain message
                // without a segment size.
                if (h.msg_controllen == 0) {
                    h.msg_control = controls[count - 1];
                    h.msg_controllen = sizeof controls[count - 1];
                    cmsghdr *c = CMSG_FIRSTHDR(&h);
                    c->cmsg_level = IPPROTO_UDP;
                    c->cmsg_type = UDP_SEGMENT;
                    c->cmsg_len = CMSG_LEN(sizeof(quint16));
                    const quint16 size = quint16(segment);
                    memcpy(CMSG_DATA(c), &size, sizeof size);
                }
                continue;
            }
        }
        mmsghdr &m = messages[count++];
        // Clears what an earlier round left in the slot, above all the control length that marks a
        // segmented message.
        m = {};
        addresses[count - 1] = to;
        m.msg_hdr.msg_name = &addresses[count - 1];
        m.msg_hdr.msg_namelen = length;
        m.msg_hdr.msg_iov = &part;
        m.msg_hdr.msg_iovlen = 1;
        // Without segmentation each message is closed at once, yet they still share a sendmmsg()
        // call.
        groupClosed = !m_segmentation;
        groupBytes = o.datagram.size();
    }
    sendCollected();
#else
    for (const Outgoing &o : queued)
        sendNow(o.datagram, o.to, o.port);
#endif
}

void Endpoint::drainSocket(const std::function<void(QByteArrayView, const QHostAddress &, quint16)> &handle)
{
    // A flood is read in turns with the rest of the event loop: the notification comes again.
    constexpr int kMaxPerWake = 256;
    if (m_fd < 0)
        return;
    sockaddr_storage &lastFrom = m_lastFrom;
    QHostAddress &lastAddress = m_lastAddress;
    quint16 &lastPort = m_lastPort;
    m_reader.read(m_fd, kMaxPerWake, [&](QByteArrayView d, sockaddr_storage &from, socklen_t length) {
        // The bytes past the reported length may be left from a longer address. They are zeroed so
        // that the comparison of the whole structure finds the same sender equal.
        if (length < socklen_t(sizeof from))
            memset(reinterpret_cast<char *>(&from) + length, 0, sizeof from - length);
        if (memcmp(&from, &lastFrom, sizeof lastFrom) != 0) {
            lastFrom = from;
            lastAddress = fromSockaddr(lastFrom, lastPort);
        }
        handle(d, lastAddress, lastPort);
    });
}

// Sends a start-up chunk without keeping it for repetition. If the answer to a hello is lost, the
// initiator's repeated hello brings a new one.
void Endpoint::sendStartup(const QHostAddress &to, quint16 port, quint32 sessionId, quint8 type, const QByteArray &payload)
{
    Packet p;
    p.mode = Mode::Startup;
    p.chunks.append(Chunk{type, payload});
    sendDatagram(sealDatagram(defaultCipher(), sessionId, writePacket(p)), to, port);
}

// The returned session stays in m_sessions until onTick() removes it after its end and calls
// deleteLater(), so the caller must not delete it.
Session *Endpoint::connectTo(const QHostAddress &address, quint16 port, const QByteArray &discriminator)
{
    auto *s = new Session(this, true, m_config.session);
    s->m_peerAddress = address;
    s->m_peerPort = port;
    s->m_localId = newSessionId();
    s->m_epd = discriminator;
    // The hello goes to session id 0 and carries no id of ours, so the echoed tag is what leads
    // the RHello back to this session.
    s->m_tag = randomBytes(16);
    s->m_startedAt = now();
    m_sessions.insert(s->m_localId, s);
    Packet p;
    p.mode = Mode::Startup;
    p.chunks.append(Chunk{ChunkType::IHello, writeIHello({discriminator, s->m_tag})});
    // Kept sealed, so that onTick() repeats the same bytes until an RHello replaces them with the
    // keying.
    s->m_startupDatagram = sealDatagram(defaultCipher(), 0, writePacket(p));
    // The hello goes at once, not on the next turn of the event loop; the tick repeats it.
    sendDatagram(s->m_startupDatagram, address, port);
    s->m_nextStartupSend = now() + s->m_startupBackoffMs;
    s->m_startupBackoffMs = qMin(s->m_startupBackoffMs * 2, 3000);
    wakeTick();
    return s;
}

// Everything waiting is read in one wake-up; the acknowledgements go once after the burst (or
// every few datagrams of a long one, so the sender's window keeps moving). What the burst
// makes us send goes out together after it.
void Endpoint::onReadable()
{
    constexpr int kAckEvery = 16;
    int sinceAcks = 0;
    // Made before the reading, so answers from handleDatagram() are queued. It ends after the last
    // sendDueAcks(), whose acknowledgements thus leave in the same flush.
    SendBatch batch(this);
    drainSocket([&](QByteArrayView d, const QHostAddress &from, quint16 port) {
        handleDatagram(d, from, port, now());
        // A burst of 40 datagrams is acknowledged after the 16th, the 32nd and at the end.
        // sendQueued() is called outright because the open batch would otherwise hold the
        // acknowledgements back.
        if (++sinceAcks >= kAckEvery) {
            sinceAcks = 0;
            sendDueAcks();
            sendQueued();
        }
    });
    sendDueAcks();
}

// Sends the acknowledgements that may go now and sets the timer for the earliest of the rest. With
// t = 100 and sessions waiting until 120 and 150, it fires in 20 ms, and that run sets it for the
// next.
void Endpoint::sendDueAcks()
{
    const qint64 t = now();
    qint64 waitUntil = -1;
    // A copy, so the loop stays valid if m_sessions changes during it. The contains() check then
    // skips sessions taken out meanwhile.
    const QList<Session *> sessions = m_sessions.values();
    for (Session *s : sessions) {
        if (!s->ackDue() || !m_sessions.contains(s->m_localId))
            continue;
        if (!s->ackWaits(t))
            s->sendAcks();
        else if (waitUntil < 0 || s->m_ackBy < waitUntil)
            waitUntil = s->m_ackBy;
    }
    if (waitUntil < 0) {
        m_ackTimer.stop();
    } else if (!m_ackTimer.isActive() || m_ackTimerAt != waitUntil) {
        m_ackTimerAt = waitUntil;
        m_ackTimer.start(int(qMax<qint64>(0, waitUntil - t)));
    }
}

// Only ever brings the tick forward: a later time is ignored while an earlier one is set, and
// onTick() works out the next one anyway. The upper bound keeps the delay within an int.
void Endpoint::tickBy(qint64 at)
{
    if (m_tick.isActive() && m_tickAt <= at)
        return;
    m_tickAt = at;
    m_tick.start(int(qBound(qint64(0), at - now(), qint64(1) << 30)));
}

// A quarter of the shorter of the two times: a keep-alive of 10000 ms with an idle time-out of
// 60000 ms gives 2500. The result stays between tickMs and 5000, so tickMs must not exceed 5000.
int Endpoint::idleTickMs() const
{
    const SessionConfig &c = m_config.session;
    return qBound(m_config.tickMs, qMin(c.keepaliveMs, c.idleTimeoutMs) / 4, 5000);
}

// Anything that fails a check is dropped without an answer. The state picks the key: the default
// cipher for id 0 and for a session still connecting, otherwise the session's own.
void Endpoint::handleDatagram(QByteArrayView datagram, const QHostAddress &from, quint16 port, qint64 t)
{
    const auto sid = datagramSessionId(datagram);
    if (!sid)
        return;
    if (*sid == 0) {
        const auto plain = openDatagram(defaultCipher(), datagram);
        if (!plain)
            return;
        if (const auto p = parsePacket(*plain); p && p->mode == Mode::Startup)
            handleStartup(*p, from, port, t);
        return;
    }
    // The sender must match the address and port the session was made with, so a session does not
    // follow a peer that moves. The exact comparison comes first and the conversion runs only when
    // it differs.
    Session *s = m_sessions.value(*sid);
    if (!s || s->m_peerPort != port
        || (s->m_peerAddress != from && !s->m_peerAddress.isEqual(from, QHostAddress::ConvertV4MappedToIPv4)))
        return;
    if (s->m_state == Session::State::Connecting) {
        // The keying answer still comes under the default key.
        const auto plain = openDatagram(defaultCipher(), datagram);
        const auto p = plain ? parsePacket(*plain) : std::nullopt;
        if (!p || p->mode != Mode::Startup || p->chunks.isEmpty() || p->chunks[0].type != ChunkType::RIKeying
            || s->m_cookie.isEmpty())
            return;
        const auto rk = parseRIKeying(p->chunks[0].payload);
        const auto comp = rk ? parseKeyComponent(rk->component) : std::nullopt;
        // The peer's component must be of the group our own key was made for, or no common secret
        // can be computed from the two.
        if (!comp || rk->sessionId == 0 || !s->m_dh || comp->group != quint64(s->m_dh->group()))
            return;
        const auto shared = s->m_dh->sharedSecret(comp->publicKey);
        if (!shared)
            return;
        // The initiator's component comes first on both sides; the responder passes its peer's
        // first and its own second. Swapping them on one side would give the two ends different
        // keys.
        const SessionKeys keys = deriveSessionKeys(*shared, s->m_localComponent, rk->component, true);
        s->setKeys(keys);
        s->m_remoteId = rk->sessionId;
        s->becomeOpen(t);
        // The first packet under the new keys confirms the session to the responder.
        if (s->m_state == Session::State::Open)
            s->sendChunks({Chunk{ChunkType::Ping, randomBytes(4)}});
        return;
    }
    // For an accepted session this collects the keys derived on the worker, so it has to come
    // before m_receiveCipher is used.
    if (!s->settleKeys()) {
        // Its number gave no secret: nothing can ever be read from it.
        s->finish(Session::End::TimedOut);
        s->m_lingerUntil = t;
        return;
    }
    const auto plain = openDatagram(*s->m_receiveCipher, datagram);
    if (!plain)
        return;
    const auto p = parsePacket(*plain);
    // Each side accepts only the mode of the opposite role, so a packet of our own sent back to us
    // is dropped.
    const Mode expected = s->m_initiator ? Mode::Responder : Mode::Initiator;
    if (!p || p->mode != expected)
        return;
    // A packet that opened under the session keys shows that the initiator derived the same
    // secret, which is what confirms a half-open session.
    const bool wasHalfOpen = s->m_state == Session::State::HalfOpen;
    if (wasHalfOpen) {
        // Accepted before the packet's data is delivered: the first messages may ride in it.
        s->becomeOpen(t);
        if (s->m_state != Session::State::Open)
            return;
        // Slots of a direct connection run inside this call and may close the session, so its
        // state is looked at again before the packet is delivered.
        Q_EMIT sessionAccepted(s);
        if (!m_sessions.contains(s->m_localId) || s->m_state == Session::State::Closed)
            return;
    }
    s->receive(*p, t);
}

void Endpoint::handleStartup(const Packet &p, const QHostAddress &from, quint16 port, qint64 t)
{
    for (const Chunk &c : p.chunks) {
        switch (c.type) {
        case ChunkType::IHello:
            if (m_listening)
                handleIHello(c.payload, from, port);
            break;
        case ChunkType::IIKeying:
            if (m_listening)
                handleIIKeying(c.payload, from, port, t);
            break;
        case ChunkType::RHello: {
            // The cookie is echoed back in our keying, so its size is limited before it is stored.
            const auto rh = parseRHello(c.payload);
            if (!rh || rh->cookie.size() > 256)
                break;
            // Matches by tag, port and address. An empty m_cookie means no RHello was taken yet,
            // so a repeated one neither makes a second key nor restarts the keying.
            for (Session *s : std::as_const(m_sessions)) {
                if (!s->m_initiator || s->m_state != Session::State::Connecting || s->m_tag != rh->tag
                    || !s->m_cookie.isEmpty() || s->m_peerPort != port
                    || !s->m_peerAddress.isEqual(from, QHostAddress::ConvertV4MappedToIPv4))
                    continue;
                s->m_cookie = rh->cookie;
                s->m_dh = takeKey(m_config.dhGroup);
                // These exact bytes are kept because deriveSessionKeys() takes them in again when
                // the answer comes.
                s->m_localComponent = writeKeyComponent(quint64(s->m_dh->group()), s->m_dh->publicKey());
                IIKeying k;
                k.sessionId = s->m_localId;
                k.cookie = rh->cookie;
                k.certificate = m_certificate;
                k.component = s->m_localComponent;
                Packet out;
                out.mode = Mode::Startup;
                out.chunks.append(Chunk{ChunkType::IIKeying, writeIIKeying(k)});
                s->m_startupDatagram = sealDatagram(defaultCipher(), 0, writePacket(out));
                // The back-off starts over for the keying. onTick() repeats it at about 300, 600,
                // 1200, 2400 and 4800 ms after this send, then every 3000 ms until
                // connectTimeoutMs, counted from connectTo(), runs out.
                s->m_startupBackoffMs = 300;
                s->m_nextStartupSend = t;
                sendDatagram(s->m_startupDatagram, s->m_peerAddress, s->m_peerPort);
                s->m_nextStartupSend = t + s->m_startupBackoffMs;
                break;
            }
            break;
        }
        default:
            break;
        }
    }
}

// A fingerprint decides alone: if it does not match, a URI beside it is not looked at. A
// discriminator with neither is refused, as is one that cannot be read.
bool Endpoint::acceptsDiscriminator(const QByteArray &epd) const
{
    Reader r(epd);
    QList<Option> options;
    if (!readOptions(r, options, false))
        return false;
    if (const Option *fp = findOption(options, EpdOption::Fingerprint))
        return fp->value == sha256(m_certificate);
    if (const Option *uri = findOption(options, EpdOption::Uri))
        return !m_acceptUri || m_acceptUri(QString::fromUtf8(uri->value));
    return false;
}

// The cookie is the expiry in 8 clear bytes, high half first, and a 32-byte HMAC over expiry,
// address and port. With the expiry readable, handleIIKeying() can rebuild and compare it with
// nothing stored. The time is on this endpoint's own clock.
QByteArray Endpoint::makeCookie(const QHostAddress &from, quint16 port, quint64 expiry) const
{
    QByteArray stamp;
    putU32(stamp, quint32(expiry >> 32));
    putU32(stamp, quint32(expiry));
    QByteArray message = stamp;
    message.append(from.toString().toUtf8());
    putU16(message, port);
    return stamp + hmacSha256(m_secret, message);
}

// Leaves no state behind: whatever is needed later travels in the cookie, so repeated hellos just
// get fresh cookies.
void Endpoint::handleIHello(const QByteArray &payload, const QHostAddress &from, quint16 port)
{
    const auto hello = parseIHello(payload);
    if (!hello || !acceptsDiscriminator(hello->epd))
        return;
    RHello r;
    r.tag = hello->tag;
    r.cookie = makeCookie(from, port, quint64(now() + m_config.cookieLifetimeMs));
    r.certificate = m_certificate;
    sendStartup(from, port, 0, ChunkType::RHello, writeRHello(r));
}

// The checks run from cheap to costly: cookie, repeat, half-open limit, then key work. No session
// is made until all have passed.
void Endpoint::handleIIKeying(const QByteArray &payload, const QHostAddress &from, quint16 port, qint64 t)
{
    const auto k = parseIIKeying(payload);
    if (!k || k->sessionId == 0 || k->cookie.size() != 8 + 32)
        return;
    // The size check above guarantees that both reads find their bytes, so their results are not
    // tested.
    Reader r(k->cookie);
    quint32 hi, lo;
    r.u32(hi);
    r.u32(lo);
    const quint64 expiry = (quint64(hi) << 32) | lo;
    // The recomputed cookie differs if the address, the port or the expiry was changed, so a
    // sender cannot lengthen its cookie's life.
    if (makeCookie(from, port, expiry) != k->cookie || qint64(expiry) < t)
        return;
    if (Session *existing = m_byCookie.value(k->cookie)) {
        // The answer went missing: the same answer again, no second session.
        if (existing->m_state == Session::State::HalfOpen && existing->m_peerPort == port
            && existing->m_peerAddress.isEqual(from, QHostAddress::ConvertV4MappedToIPv4))
            sendDatagram(existing->m_startupDatagram, from, port);
        return;
    }
    // A cookie opens one session only, for as long as it is valid.
    if (m_spentCookies.contains(k->cookie))
        return;
    if (halfOpenCount() >= m_config.maxHalfOpen)
        return;
    const auto comp = parseKeyComponent(k->component);
    if (!comp || !DhKey::supported(comp->group))
        return;
    // Shared, because the worker's job below uses the key after this function has returned.
    std::shared_ptr<DhKey> dh = takeKey(int(comp->group));
    if (!dh->isValid() || !dh->acceptsPublic(comp->publicKey))
        return;
    auto *s = new Session(this, false, m_config.session);
    s->m_peerAddress = from;
    s->m_peerPort = port;
    s->m_localId = newSessionId();
    s->m_remoteId = k->sessionId;
    s->m_cookie = k->cookie;
    s->m_state = Session::State::HalfOpen;
    s->m_startedAt = t;
    RIKeying answer;
    answer.sessionId = s->m_localId;
    answer.component = writeKeyComponent(comp->group, dh->publicKey());
    // The answer needs only our public number: the secret is derived on a worker while it
    // travels, and waited for when the initiator's first packet comes.
    auto derive = [dh, peer = comp->publicKey, ours = answer.component, theirs = k->component]() {
        const auto shared = dh->sharedSecret(peer);
        return shared ? std::optional<SessionKeys>(deriveSessionKeys(*shared, theirs, ours, false)) : std::nullopt;
    };
    s->m_pendingKeys = onKeyWorker(std::move(derive));
    Packet out;
    out.mode = Mode::Startup;
    out.chunks.append(Chunk{ChunkType::RIKeying, writeRIKeying(answer)});
    // Addressed to the initiator's id but sealed with the default cipher, since the initiator
    // cannot derive the session keys before it reads this answer. Kept so that a repeated keying
    // gets the same bytes.
    s->m_startupDatagram = sealDatagram(defaultCipher(), k->sessionId, writePacket(out));
    m_sessions.insert(s->m_localId, s);
    m_byCookie.insert(s->m_cookie, s);
    sendDatagram(s->m_startupDatagram, from, port);
    wakeTick(); // its half-open time-out
}

void Endpoint::onTick()
{
    const SendBatch batch(this);
    const qint64 t = now();
    // An expired cookie can be forgotten because handleIIKeying() refuses it by its own expiry.
    for (auto it = m_spentCookies.begin(); it != m_spentCookies.end();)
        it = it.value() < t ? m_spentCookies.erase(it) : std::next(it);
    // A copy, because the loop removes entries and what it calls may start or end sessions.
    const QList<Session *> sessions = m_sessions.values();
    for (Session *s : sessions) {
        if (!m_sessions.contains(s->m_localId))
            continue;
        switch (s->m_state) {
        case Session::State::Connecting:
            if (t - s->m_startedAt > m_config.connectTimeoutMs) {
                s->finish(Session::End::Failed);
            } else if (t >= s->m_nextStartupSend) {
                sendDatagram(s->m_startupDatagram, s->m_peerAddress, s->m_peerPort);
                s->m_nextStartupSend = t + s->m_startupBackoffMs;
                s->m_startupBackoffMs = qMin(s->m_startupBackoffMs * 2, 3000);
            }
            break;
        case Session::State::HalfOpen:
            if (t - s->m_startedAt > m_config.halfOpenTimeoutMs) {
                s->finish(Session::End::TimedOut);
                s->m_lingerUntil = t; // it never opened: nothing to answer later
            }
            break;
        default:
            s->tick(t);
            break;
        }
        // A closed session stays until m_lingerUntil, so its id and cookie remain known for late
        // packets.
        if (s->m_state == Session::State::Closed && t >= s->m_lingerUntil) {
            m_sessions.remove(s->m_localId);
            // The time kept is never before the cookie's own expiry: one issued at 1000 with a
            // life of 30000 ends at 31000, and a session keyed with it at 1200 is remembered until
            // 31200. So there is no gap in which it could open a second session.
            if (!s->m_initiator && m_byCookie.remove(s->m_cookie))
                m_spentCookies.insert(s->m_cookie, s->m_startedAt + m_config.cookieLifetimeMs);
            // Deferred to the event loop, since the copied list and callers further up the stack
            // may still hold the pointer.
            s->deleteLater();
        }
    }
    // The next tick when something falls due, not on a fixed beat: an idle endpoint wakes
    // only for its keep-alives.
    qint64 next = t + idleTickMs();
    for (Session *s : std::as_const(m_sessions))
        next = qMin(next, s->nextTickAt(t, m_config.tickMs));
    // The single-shot timer has already fired, so it is active here only if something in the loop
    // asked for a tick. That time is kept if it is the earlier one.
    if (m_tick.isActive())
        next = qMin(next, m_tickAt);
    m_tickAt = next;
    m_tick.start(int(qMax<qint64>(0, next - t)));
}

} // namespace rtmfp
