#define OPENSSL_SUPPRESS_DEPRECATED
#include "rtmfp/Crypto.h"
#include "rtmfp/Packet.h"

#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/dh.h>
#include <openssl/obj_mac.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <condition_variable>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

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

void releaseThreadCrypto()
{
    OPENSSL_thread_stop();
}

namespace {

// The threads behind onKeyWorker. Enough of them that a start-up's secret does not wait behind
// the key pairs being made again (two a group at most). At the process's end the work queued is
// done and the threads joined, before libcrypto's own clean-up (registered first, so run after).
class KeyWorkers
{
public:
    static KeyWorkers &instance()
    {
        static KeyWorkers workers;
        return workers;
    }
    void post(std::function<void()> job)
    {
        {
            std::lock_guard guard(m_lock);
            if (!m_threads.empty()) {
                m_jobs.push_back(std::move(job));
                m_wake.notify_one();
                return;
            }
        }
        job();
    }

private:
    static constexpr int kThreads = 4;
    KeyWorkers()
    {
        OPENSSL_init_crypto(0, nullptr);
        for (int i = 0; i < kThreads; ++i) {
            try {
                m_threads.emplace_back([this] { run(); });
            } catch (const std::system_error &) {
                break; // those made serve; with none, the work runs where it is posted
            }
        }
    }
    ~KeyWorkers()
    {
        {
            std::lock_guard guard(m_lock);
            m_stopping = true;
        }
        m_wake.notify_all();
        for (std::thread &t : m_threads)
            t.join();
        // Anything posted later runs where it is posted: no thread is left to take it.
        std::lock_guard guard(m_lock);
        m_threads.clear();
    }
    void run()
    {
        std::unique_lock lock(m_lock);
        for (;;) {
            m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            if (m_jobs.empty()) {
                // Stopping, and everything posted is done. libcrypto's state of this thread
                // goes now, not left to its clean-up at exit.
                lock.unlock();
                OPENSSL_thread_stop();
                return;
            }
            std::function<void()> job = std::move(m_jobs.front());
            m_jobs.pop_front();
            lock.unlock();
            job();
            lock.lock();
        }
    }

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    std::vector<std::thread> m_threads;
    bool m_stopping = false;
};

} // namespace

void postToKeyWorker(std::function<void()> job)
{
    KeyWorkers::instance().post(std::move(job));
}

DhKey::DhKey(int group) : m_group(group)
{
    if (group == 14) {
        // libcrypto's own group 14, whose private exponents it sizes to the group's strength.
        m_dh = DH_new_by_nid(NID_modp_2048);
    } else if (group == 2) {
        BIGNUM *p = BN_get_rfc2409_prime_1024(nullptr);
        BIGNUM *g = BN_new();
        m_dh = DH_new();
        if (!p || !g || !m_dh || BN_set_word(g, 2) != 1 || DH_set0_pqg(m_dh, p, nullptr, g) != 1) {
            BN_free(p);
            BN_free(g);
            DH_free(m_dh);
            m_dh = nullptr;
        }
    }
    if (m_dh && DH_generate_key(m_dh) != 1) {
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

bool DhKey::acceptsPublic(QByteArrayView peerPublic) const
{
    if (!m_dh || peerPublic.isEmpty() || peerPublic.size() > DH_size(m_dh))
        return false;
    // (The full check, y^q = 1, would cost another exponentiation and tells a safe prime
    // nothing more than one bit.)
    BIGNUM *peer = BN_bin2bn(reinterpret_cast<const unsigned char *>(peerPublic.data()), int(peerPublic.size()), nullptr);
    BIGNUM *top = BN_dup(DH_get0_p(m_dh));
    const bool ok = peer && top && BN_sub_word(top, 1) == 1 && BN_cmp(peer, BN_value_one()) > 0 && BN_cmp(peer, top) < 0;
    BN_free(top);
    BN_free(peer);
    return ok;
}

std::optional<QByteArray> DhKey::sharedSecret(QByteArrayView peerPublic) const
{
    if (!acceptsPublic(peerPublic))
        return std::nullopt;
    BIGNUM *peer = BN_bin2bn(reinterpret_cast<const unsigned char *>(peerPublic.data()), int(peerPublic.size()), nullptr);
    std::optional<QByteArray> result;
    QByteArray out(DH_size(m_dh), '\0');
    if (peer && DH_compute_key_padded(reinterpret_cast<unsigned char *>(out.data()), peer, m_dh) == int(out.size()))
        result = out;
    BN_free(peer);
    return result;
}

DhKeyStock &DhKeyStock::forGroup(int group)
{
    static DhKeyStock group2(2), group14(14);
    return group == 2 ? group2 : group14;
}

DhKeyStock::DhKeyStock(int group) : m_group(group)
{
    // libcrypto's own clean-up at exit is registered first, so it runs after the stocks are gone.
    OPENSSL_init_crypto(0, nullptr);
}

DhKeyStock::~DhKeyStock()
{
    std::lock_guard guard(m_lock);
    for (auto &f : m_next)
        f.wait();
}

int DhKeyStock::madeCount() const
{
    std::lock_guard guard(m_lock);
    return m_made;
}

void DhKeyStock::waitUntilMade()
{
    std::lock_guard guard(m_lock);
    for (auto &f : m_next)
        f.wait();
}

void DhKeyStock::prepare()
{
    std::lock_guard guard(m_lock);
    prepareLocked();
}

void DhKeyStock::prepareLocked()
{
    const int group = m_group;
    while (m_next.size() < size_t(kDepth)) {
        m_next.push_back(onKeyWorker([group] { return std::make_unique<DhKey>(group); }));
        ++m_made;
    }
}

std::unique_ptr<DhKey> DhKeyStock::take()
{
    std::lock_guard guard(m_lock);
    std::unique_ptr<DhKey> key;
    if (!m_next.empty()) {
        key = m_next.front().get();
        m_next.pop_front();
    }
    if (!key || !key->isValid()) {
        key = std::make_unique<DhKey>(m_group);
        ++m_made;
    }
    prepareLocked();
    return key;
}

PacketCipher::PacketCipher(QByteArrayView key)
{
    m_enc.ctx = EVP_CIPHER_CTX_new();
    m_dec.ctx = EVP_CIPHER_CTX_new();
    if (!key.isEmpty())
        setKey(key);
}

PacketCipher::~PacketCipher()
{
    EVP_CIPHER_CTX_free(m_enc.ctx);
    EVP_CIPHER_CTX_free(m_dec.ctx);
}

void PacketCipher::setKey(QByteArrayView key)
{
    static const unsigned char iv[16] = {};
    const auto *k = reinterpret_cast<const unsigned char *>(key.data());
    m_valid = m_enc.ctx && m_dec.ctx && key.size() == kKeySize
              && EVP_CipherInit_ex(m_enc.ctx, EVP_aes_128_cbc(), nullptr, k, iv, 1) == 1
              && EVP_CipherInit_ex(m_dec.ctx, EVP_aes_128_cbc(), nullptr, k, iv, 0) == 1;
    if (m_valid) {
        EVP_CIPHER_CTX_set_padding(m_enc.ctx, 0);
        EVP_CIPHER_CTX_set_padding(m_dec.ctx, 0);
    }
    for (Chain *c : {&m_enc, &m_dec}) {
        memset(c->last, 0, sizeof c->last);
        c->known = m_valid;
    }
}

namespace {
void xorBlock(unsigned char *block, const unsigned char *with)
{
    for (int i = 0; i < 16; ++i)
        block[i] ^= with[i];
}

bool update(EVP_CIPHER_CTX *ctx, const unsigned char *in, qsizetype size, unsigned char *out)
{
    int n = 0;
    return EVP_CipherUpdate(ctx, out, &n, in, int(size)) == 1 && n == size;
}
} // namespace

// CBC from the zero IV, with the context's chain carried on: encrypting, the first plain block
// is XORed with the last cipher block the context made (which CBC XORs in again); decrypting,
// the first output block is XORed with the last cipher block it read.
bool PacketCipher::run(Chain &chain, bool valid, bool encrypting, const char *in, qsizetype size, char *out)
{
    static const unsigned char zero[16] = {};
    if (!valid || size % 16 != 0 || size <= 0)
        return false;
    if (!chain.known) {
        if (EVP_CipherInit_ex(chain.ctx, nullptr, nullptr, nullptr, zero, -1) != 1)
            return false;
        memset(chain.last, 0, sizeof chain.last);
        chain.known = true;
    }
    const auto *src = reinterpret_cast<const unsigned char *>(in);
    auto *dst = reinterpret_cast<unsigned char *>(out);
    chain.known = false; // until this call has gone through
    if (encrypting) {
        if (src == dst) {
            xorBlock(dst, chain.last);
            if (!update(chain.ctx, dst, size, dst))
                return false;
        } else {
            // The caller's input stays as it is: its first block goes through a copy.
            unsigned char first[16];
            memcpy(first, src, 16);
            xorBlock(first, chain.last);
            if (!update(chain.ctx, first, 16, dst) || (size > 16 && !update(chain.ctx, src + 16, size - 16, dst + 16)))
                return false;
        }
        memcpy(chain.last, dst + size - 16, 16);
    } else {
        unsigned char previous[16], next[16];
        memcpy(previous, chain.last, 16);
        memcpy(next, src + size - 16, 16); // before an in-place call overwrites it
        if (!update(chain.ctx, src, size, dst))
            return false;
        xorBlock(dst, previous);
        memcpy(chain.last, next, 16);
    }
    chain.known = true;
    return true;
}

bool PacketCipher::encrypt(const char *in, qsizetype size, char *out) { return run(m_enc, m_valid, true, in, size, out); }
bool PacketCipher::decrypt(const char *in, qsizetype size, char *out) { return run(m_dec, m_valid, false, in, size, out); }

SessionKeys deriveSessionKeys(QByteArrayView shared, QByteArrayView initiatorNonce,
                              QByteArrayView responderNonce, bool initiator)
{
    const QByteArray initiatorKey = hmacSha256(shared, hmacSha256(responderNonce, initiatorNonce)).left(kKeySize);
    const QByteArray responderKey = hmacSha256(shared, hmacSha256(initiatorNonce, responderNonce)).left(kKeySize);
    return initiator ? SessionKeys{initiatorKey, responderKey} : SessionKeys{responderKey, initiatorKey};
}

} // namespace rtmfp
