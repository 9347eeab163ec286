#pragma once

#include <QByteArray>
#include <QString>

namespace rtmp {

// The opening exchange of an RTMP connection, as a byte-level state machine: feed it what
// the peer sent, send what it produces. Supports the plain form (version field zero, echo)
// and the digest form (HMAC-SHA256 signatures) that newer servers require of clients.
class Handshake
{
public:
    enum class Role
    {
        Client,
        Server
    };
    enum class Status
    {
        InProgress,
        Done,
        Failed
    };

    static constexpr int PacketSize = 1536;

    // A client in digest form announces a player version and signs C1; in plain form it
    // sends a zero version. A server follows whatever form the client used.
    explicit Handshake(Role role, bool digest = true);

    // Client: C0 and C1. Server: nothing (it waits for C0 and C1).
    QByteArray start();

    // Consumes handshake bytes from the front of input and appends bytes to send to output.
    // Once Done, whatever follows in input is chunk data and is left there.
    Status feed(QByteArray &input, QByteArray &output);

    Status status() const { return m_status; }
    QString errorString() const { return m_error; }
    // True when the peer signed its packet and that signature checked out.
    bool peerUsedDigest() const { return m_peerDigest; }
    // Client side: the server's S2 carried the signature derived from our C1.
    bool responseVerified() const { return m_responseVerified; }
    quint32 peerVersion() const { return m_peerVersion; }

    // Exposed for tests: finds the signature of a packet signed with the given key length
    // of the player (30) or server (36) key; -1 when none of the two layouts matches.
    static int findDigest(const QByteArray &packet, bool serverKey);

private:
    Status fail(const QString &why);
    QByteArray makeSignedPacket(quint32 version, bool serverKey, int scheme, int *digestPos) const;

    Role m_role;
    bool m_digest;
    Status m_status = Status::InProgress;
    QString m_error;
    QByteArray m_own;       // our C1 or S1
    QByteArray m_ownDigest; // signature inside it, when signed
    bool m_started = false;
    bool m_waitingC2 = false;
    bool m_peerDigest = false;
    bool m_responseVerified = false;
    quint32 m_peerVersion = 0;
};

} // namespace rtmp
