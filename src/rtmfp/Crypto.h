#pragma once
// Key agreement and keyed hashes, all from libcrypto.
#include <QByteArray>
#include <QByteArrayView>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>

struct dh_st;
struct evp_cipher_ctx_st;

namespace rtmfp {

QByteArray randomBytes(int n);
QByteArray sha256(QByteArrayView data);
QByteArray hmacSha256(QByteArrayView key, QByteArrayView message);
// Frees libcrypto's state of this thread (its random generators, its error queue) now; any
// later use on the thread makes it again.
void releaseThreadCrypto();

// Runs work on one of a few threads the process keeps for its key work: handing it over costs
// no thread start on a start-up's path. The result comes through the future; where no thread
// can be had, the work runs here and now.
template<typename F>
auto onKeyWorker(F &&work) -> std::future<decltype(work())>;
void postToKeyWorker(std::function<void()> job);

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
    // 1 < y < p - 1: in a safe-prime group that leaves out the only small subgroup.
    bool acceptsPublic(QByteArrayView peerPublic) const;
    // Nothing for a public number outside the group's safe range.
    std::optional<QByteArray> sharedSecret(QByteArrayView peerPublic) const;

private:
    ::dh_st *m_dh = nullptr;
    int m_group = 0;
};

// The next ephemeral keys of a group, made ahead on worker threads so a start-up only derives
// its shared secret. Each key is handed out once; taking one starts making another. One stock
// a group serves the process's endpoints (a client makes an endpoint for each connection, and
// a client and a server may share a process), from any thread.
class DhKeyStock
{
public:
    // The process's stock of group 2 or 14.
    static DhKeyStock &forGroup(int group);
    explicit DhKeyStock(int group);
    ~DhKeyStock();
    DhKeyStock(const DhKeyStock &) = delete;
    DhKeyStock &operator=(const DhKeyStock &) = delete;
    int group() const { return m_group; }
    // Keys kept made or under way.
    static constexpr int kDepth = 2;
    // Starts making keys up to the depth.
    void prepare();
    // The prepared key (waiting for it if it is still being made), or a new one now.
    std::unique_ptr<DhKey> take();
    // Keys made so far, ahead or on demand.
    int madeCount() const;
    // Blocks until the keys under way are made (a benchmark counts their CPU).
    void waitUntilMade();

private:
    void prepareLocked();
    int m_group;
    int m_made = 0;
    mutable std::mutex m_lock;
    std::deque<std::future<std::unique_ptr<DhKey>>> m_next;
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
    // A context's chaining state: the last cipher block it handled, which stands for the IV
    // of its next call. Every datagram starts from the zero IV, so its first block is evened
    // out with this instead of resetting the context (a costly call per datagram).
    struct Chain
    {
        ::evp_cipher_ctx_st *ctx = nullptr;
        unsigned char last[16] = {};
        bool known = false; // false after a failure: the next call resets the IV
    };
    static bool run(Chain &chain, bool valid, bool encrypting, const char *in, qsizetype size, char *out);

    Chain m_enc;
    Chain m_dec;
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

template<typename F>
auto onKeyWorker(F &&work) -> std::future<decltype(work())>
{
    auto task = std::make_shared<std::packaged_task<decltype(work())()>>(std::forward<F>(work));
    auto result = task->get_future();
    postToKeyWorker([task] { (*task)(); });
    return result;
}

} // namespace rtmfp
