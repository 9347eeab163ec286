/*
 * Runs the RTMP opening exchange for either side on byte buffers, with no socket of its own.
 * feed() removes packets from the input only once they are whole, so it can be called again with
 * the same growing buffer until it reports Done or Failed. In the signed form a packet carries an
 * HMAC-SHA256 digest at a position computed from its own bytes; findDigest() recomputes it to
 * recognise a signing peer, and signedResponse() builds the answer from it. Without a digest the
 * peer's packet is echoed.
 */
#include "rtmp/Handshake.h"

#include "rtmp/RtmpMessage.h"

#include <QDateTime>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

namespace rtmp {

namespace {

// Published constants of the signed handshake: the public part of each key is its text,
// the full key adds 32 fixed bytes. Peers of this protocol family require exactly these.
const char kKeyTail[32] = {'\xF0', '\xEE', '\xC2', '\x4A', '\x80', '\x68', '\xBE', '\xE8',
                           '\x2E', '\x00', '\xD0', '\xD1', '\x02', '\x9E', '\x7E', '\x57',
                           '\x6E', '\xEC', '\x5D', '\x2D', '\x29', '\x80', '\x6F', '\xAB',
                           '\x93', '\xB8', '\xE6', '\x36', '\xCF', '\xEB', '\x31', '\xAE'};

// The text alone keys the digest inside the first packet; the text with the tail keys the
// response.
QByteArray playerKey(bool full)
{
    QByteArray k("Genuine Adobe Flash Player 001");
    if (full)
        k.append(kKeyTail, 32);
    return k;
}

QByteArray serverKey(bool full)
{
    QByteArray k("Genuine Adobe Flash Media Server 001");
    if (full)
        k.append(kKeyTail, 32);
    return k;
}

constexpr int kDigestSize = 32;
constexpr quint32 kPlayerVersion = 0x80000702; // a player version new enough to sign
constexpr quint32 kServerVersion = 0x03050101;

QByteArray hmac(const QByteArray &key, const QByteArray &data)
{
    // Qt takes the message first and the key second, the reverse of this helper.
    return QMessageAuthenticationCode::hash(data, key, QCryptographicHash::Sha256);
}

// Four bytes at the base select the position: 200 each sum to 800, and 800 % 728 + 8 + 4 gives 84.
// Layout 0 yields 12 to 739 and layout 1 yields 776 to 1503, so the 32 digest bytes stay inside
// the packet and never cover the bytes that select them.
int digestPos(const QByteArray &packet, int scheme)
{
    const int base = scheme == 0 ? 8 : 772;
    const auto *u = reinterpret_cast<const uchar *>(packet.constData());
    const int sum = u[base] + u[base + 1] + u[base + 2] + u[base + 3];
    return sum % 728 + base + 4;
}

QByteArray digestAt(const QByteArray &packet, int pos, const QByteArray &key)
{
    // The digest's own 32 bytes are left out, so the result is the same before and after it is
    // inserted.
    QByteArray rest = packet.left(pos);
    rest.append(packet.constData() + pos + kDigestSize, packet.size() - pos - kDigestSize);
    return hmac(key, rest);
}

QByteArray randomBytes(int n)
{
    QByteArray b(n, Qt::Uninitialized);
    auto *gen = QRandomGenerator::global();
    for (int i = 0; i + 4 <= n; i += 4) {
        const quint32 v = gen->generate();
        memcpy(b.data() + i, &v, 4);
    }
    for (int i = n - n % 4; i < n; ++i)
        b[i] = char(gen->generate());
    return b;
}

QByteArray signedResponse(const QByteArray &peerDigest, const QByteArray &fullKey)
{
    QByteArray r = randomBytes(Handshake::PacketSize - kDigestSize);
    // Two steps: the full key turns the peer's digest into a one-off key, which then signs the
    // 1504 random bytes before it.
    r.append(hmac(hmac(fullKey, peerDigest), r));
    return r;
}

} // namespace

Handshake::Handshake(Role role, bool digest) : m_role(role), m_digest(digest) {}

Handshake::Status Handshake::fail(const QString &why)
{
    m_status = Status::Failed;
    m_error = why;
    return m_status;
}

int Handshake::findDigest(const QByteArray &packet, bool server)
{
    // digestPos() and digestAt() index the packet without checks of their own, so the size has to
    // be exact.
    if (packet.size() != PacketSize)
        return -1;
    const QByteArray key = server ? serverKey(false) : playerKey(false);
    // A packet does not say which layout it uses, so both are tried.
    for (int scheme = 0; scheme < 2; ++scheme) {
        const int pos = digestPos(packet, scheme);
        if (digestAt(packet, pos, key) == QByteArrayView(packet.constData() + pos, kDigestSize))
            return pos;
    }
    return -1;
}

QByteArray Handshake::makeSignedPacket(quint32 version, bool server, int scheme, int *pos) const
{
    QByteArray p;
    p.reserve(PacketSize);
    appendUInt32BE(p, quint32(QDateTime::currentMSecsSinceEpoch() / 1000));
    appendUInt32BE(p, version);
    p.append(randomBytes(PacketSize - 8));
    // A plain packet returns before pos is touched: start() sees its -1 unchanged, and the server
    // can pass a null pointer.
    if (version == 0)
        return p;
    *pos = digestPos(p, scheme);
    // Comes after the random fill, because both the position and the digest depend on those bytes.
    const QByteArray d = digestAt(p, *pos, server ? serverKey(false) : playerKey(false));
    p.replace(*pos, kDigestSize, d);
    return p;
}

QByteArray Handshake::start()
{
    if (m_started || m_role == Role::Server)
        return {};
    m_started = true;
    int pos = -1;
    m_own = makeSignedPacket(m_digest ? kPlayerVersion : 0, false, 0, &pos);
    // Kept because the server's S2 is checked against it in feed().
    if (pos >= 0)
        m_ownDigest = m_own.mid(pos, kDigestSize);
    QByteArray out(1, '\x03');
    out.append(m_own);
    return out;
}

Handshake::Status Handshake::feed(QByteArray &input, QByteArray &output)
{
    if (m_status != Status::InProgress)
        return m_status;

    if (m_role == Role::Client) {
        if (!m_started)
            output.append(start());
        // Checked on the first byte, so a wrong version fails without waiting for whole packets.
        if (!input.isEmpty() && input.at(0) != '\x03')
            return fail(QStringLiteral("server answered with unsupported protocol version %1")
                            .arg(int(uchar(input.at(0)))));
        // Waits for S0, S1 and S2 together, 3073 bytes, and consumes them in one piece.
        if (input.size() < 1 + 2 * PacketSize)
            return m_status;
        const QByteArray s1 = input.mid(1, PacketSize);
        const QByteArray s2 = input.mid(1 + PacketSize, PacketSize);
        input.remove(0, 1 + 2 * PacketSize);
        m_peerVersion = readUInt32BE(s1.constData() + 4);

        const int pos = (m_digest && m_peerVersion != 0) ? findDigest(s1, true) : -1;
        if (pos >= 0) {
            m_peerDigest = true;
            output.append(signedResponse(s1.mid(pos, kDigestSize), playerKey(true)));
            const QByteArray expected =
                hmac(hmac(serverKey(true), m_ownDigest), s2.left(PacketSize - kDigestSize));
            // A mismatch does not fail the handshake; it shows only in responseVerified().
            m_responseVerified = expected == s2.right(kDigestSize);
        } else {
            // Plain form: echo the server's packet.
            output.append(s1);
            m_responseVerified = s2 == m_own;
        }
        m_status = Status::Done;
        return m_status;
    }

    // Server.
    if (!m_waitingC2) {
        if (!input.isEmpty() && input.at(0) != '\x03')
            return fail(QStringLiteral("client asked for unsupported protocol version %1")
                            .arg(int(uchar(input.at(0)))));
        if (input.size() < 1 + PacketSize)
            return m_status;
        const QByteArray c1 = input.mid(1, PacketSize);
        input.remove(0, 1 + PacketSize);
        m_peerVersion = readUInt32BE(c1.constData() + 4);

        int clientPos = m_peerVersion != 0 ? findDigest(c1, false) : -1;
        output.append('\x03');
        if (clientPos >= 0) {
            m_peerDigest = true;
            // Layout 0 positions end at 739 and layout 1 starts at 776, so 772 separates them. The
            // server signs in the layout the client used.
            const int scheme = clientPos >= 772 ? 1 : 0;
            int pos = -1;
            m_own = makeSignedPacket(kServerVersion, true, scheme, &pos);
            output.append(m_own);
            output.append(signedResponse(c1.mid(clientPos, kDigestSize), serverKey(true)));
        } else {
            m_own = makeSignedPacket(0, true, 0, nullptr);
            output.append(m_own);
            output.append(c1);
        }
        m_waitingC2 = true;
    }
    // Reached in the same call too, since C2 may already be in the buffer.
    if (input.size() < PacketSize)
        return m_status;
    // C2 is not checked: players differ in what they put there and nothing depends on it.
    input.remove(0, PacketSize);
    m_status = Status::Done;
    return m_status;
}

} // namespace rtmp
