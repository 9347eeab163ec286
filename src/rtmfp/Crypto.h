#pragma once
// Key agreement and keyed hashes, all from libcrypto.
#include <QByteArray>
#include <QByteArrayView>
#include <memory>
#include <optional>

struct dh_st;

namespace rtmfp {

QByteArray randomBytes(int n);
QByteArray sha256(QByteArrayView data);
QByteArray hmacSha256(QByteArrayView key, QByteArrayView message);

// An ephemeral Diffie-Hellman key in one of the MODP groups 2 (1024-bit) or 14 (2048-bit).
class DhKey
{
public:
    explicit DhKey(int group);
    ~DhKey();
    DhKey(const DhKey &) = delete;
    DhKey &operator=(const DhKey &) = delete;
    static bool supported(quint64 group) { return group == 2 || group == 14; }
    bool isValid() const { return m_dh != nullptr; }
    int group() const { return m_group; }
    QByteArray publicKey() const;
    // Nothing for a public number outside the group's safe range.
    std::optional<QByteArray> sharedSecret(QByteArrayView peerPublic) const;

private:
    ::dh_st *m_dh = nullptr;
    int m_group = 0;
};

struct SessionKeys
{
    QByteArray encrypt;
    QByteArray decrypt;
};

// The nonces are the two session key components as they went over the wire.
SessionKeys deriveSessionKeys(QByteArrayView shared, QByteArrayView initiatorNonce,
                              QByteArrayView responderNonce, bool initiator);

} // namespace rtmfp
