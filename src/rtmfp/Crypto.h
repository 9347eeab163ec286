#pragma once
// Key agreement and keyed hashes, all from libcrypto.
#include <QByteArray>
#include <QByteArrayView>
#include <future>
#include <memory>
#include <optional>

struct dh_st;
struct evp_cipher_ctx_st;

namespace rtmfp {

QByteArray randomBytes(int n);
QByteArray sha256(QByteArrayView data);
QByteArray hmacSha256(QByteArrayView key, QByteArrayView message);

// An ephemeral Diffie-Hellman key in one of the MODP groups 2 (1024-bit) or 14 (2048-bit),
// libcrypto's named groups (their private exponents are as long as libcrypto makes them for
// the group's strength).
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

// The next ephemeral key of a group, made ahead on a worker thread so a start-up only derives
// its shared secret. Each key is handed out once; taking one starts making the next.
class DhKeyStock
{
public:
    explicit DhKeyStock(int group);
    ~DhKeyStock();
    DhKeyStock(const DhKeyStock &) = delete;
    DhKeyStock &operator=(const DhKeyStock &) = delete;
    int group() const { return m_group; }
    // Starts making the first key (when none is under way).
    void prepare();
    // The prepared key (waiting for it if it is still being made), or a new one now.
    std::unique_ptr<DhKey> take();
    // Keys made so far, ahead or on demand.
    int madeCount() const { return m_made; }

private:
    int m_group;
    int m_made = 0;
    std::future<std::unique_ptr<DhKey>> m_next;
};

// AES-128-CBC under one key, its libcrypto contexts made once and re-initialised per datagram
// with the (zero) IV only.
class PacketCipher
{
public:
    explicit PacketCipher(QByteArrayView key = {});
    ~PacketCipher();
    PacketCipher(const PacketCipher &) = delete;
    PacketCipher &operator=(const PacketCipher &) = delete;
    void setKey(QByteArrayView key);
    bool isValid() const { return m_valid; }
    // Whole blocks only; false when the key is unset or the size is not a block multiple.
    bool encrypt(const char *in, qsizetype size, char *out);
    bool decrypt(const char *in, qsizetype size, char *out);

private:
    ::evp_cipher_ctx_st *m_enc = nullptr;
    ::evp_cipher_ctx_st *m_dec = nullptr;
    bool m_valid = false;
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
