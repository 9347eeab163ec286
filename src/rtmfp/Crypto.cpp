#define OPENSSL_SUPPRESS_DEPRECATED
#include "rtmfp/Crypto.h"
#include "rtmfp/Packet.h"

#include <openssl/bn.h>
#include <openssl/dh.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

namespace rtmfp {

QByteArray randomBytes(int n)
{
    QByteArray out(n, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char *>(out.data()), n) != 1)
        qFatal("no randomness");
    return out;
}

QByteArray sha256(QByteArrayView data)
{
    QByteArray out(SHA256_DIGEST_LENGTH, Qt::Uninitialized);
    SHA256(reinterpret_cast<const unsigned char *>(data.data()), size_t(data.size()),
           reinterpret_cast<unsigned char *>(out.data()));
    return out;
}

QByteArray hmacSha256(QByteArrayView key, QByteArrayView message)
{
    QByteArray out(32, Qt::Uninitialized);
    unsigned int len = 32;
    HMAC(EVP_sha256(), key.data(), int(key.size()), reinterpret_cast<const unsigned char *>(message.data()),
         size_t(message.size()), reinterpret_cast<unsigned char *>(out.data()), &len);
    return out;
}

DhKey::DhKey(int group) : m_group(group)
{
    BIGNUM *p = group == 2 ? BN_get_rfc2409_prime_1024(nullptr)
              : group == 14 ? BN_get_rfc3526_prime_2048(nullptr) : nullptr;
    if (!p)
        return;
    BIGNUM *g = BN_new();
    BN_set_word(g, 2);
    m_dh = DH_new();
    if (!m_dh || DH_set0_pqg(m_dh, p, nullptr, g) != 1 || DH_generate_key(m_dh) != 1) {
        DH_free(m_dh);
        m_dh = nullptr;
    }
}

DhKey::~DhKey() { DH_free(m_dh); }

QByteArray DhKey::publicKey() const
{
    if (!m_dh)
        return {};
    const BIGNUM *pub = DH_get0_pub_key(m_dh);
    QByteArray out(DH_size(m_dh), '\0');
    BN_bn2binpad(pub, reinterpret_cast<unsigned char *>(out.data()), int(out.size()));
    return out;
}

std::optional<QByteArray> DhKey::sharedSecret(QByteArrayView peerPublic) const
{
    if (!m_dh || peerPublic.isEmpty() || peerPublic.size() > DH_size(m_dh))
        return std::nullopt;
    BIGNUM *peer = BN_bin2bn(reinterpret_cast<const unsigned char *>(peerPublic.data()), int(peerPublic.size()), nullptr);
    int codes = 0;
    std::optional<QByteArray> result;
    if (peer && DH_check_pub_key(m_dh, peer, &codes) == 1 && codes == 0) {
        QByteArray out(DH_size(m_dh), '\0');
        if (DH_compute_key_padded(reinterpret_cast<unsigned char *>(out.data()), peer, m_dh) == int(out.size()))
            result = out;
    }
    BN_free(peer);
    return result;
}

SessionKeys deriveSessionKeys(QByteArrayView shared, QByteArrayView initiatorNonce,
                              QByteArrayView responderNonce, bool initiator)
{
    const QByteArray initiatorKey = hmacSha256(shared, hmacSha256(responderNonce, initiatorNonce)).left(kKeySize);
    const QByteArray responderKey = hmacSha256(shared, hmacSha256(initiatorNonce, responderNonce)).left(kKeySize);
    return initiator ? SessionKeys{initiatorKey, responderKey} : SessionKeys{responderKey, initiatorKey};
}

} // namespace rtmfp
