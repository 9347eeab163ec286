#pragma once

#include <QCache>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QSize>
#include <QString>

#include <functional>

class HttpFetch;
class QLabel;
class QNetworkAccessManager;

// Pictures of the lesson pages by address: only from an allowed host, capped in size, timed out,
// decoded once and kept scaled in a bounded cache. A label waits for one picture at a time: a
// newer load, or cancel(), drops its older one, and a download nobody waits for is aborted.
class RemotePictures : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 MAX_BYTES = 2 * 1024 * 1024;
    static constexpr int TIMEOUT_MS = 15000;
    static constexpr int DEADLINE_MS = 30000;
    static constexpr int CACHE_KB = 48 * 1024;

    RemotePictures(QNetworkAccessManager *nam, std::function<bool(const QString &)> allowed,
                   QObject *parent = nullptr);

    // Shows the picture on the label at that size (device pixels); a cached one at once.
    void load(QLabel *target, const QString &url, QSize size);
    void cancel(QLabel *target);

    int pendingDownloads() const { return int(m_inflight.size()); }
    int cachedPictures() const { return m_cache.count(); }
    int startedDownloads() const { return m_started; }
    int abortedDownloads() const { return m_aborted; }
    void clearCache() { m_cache.clear(); }

Q_SIGNALS:
    // A label got its picture (ok) or will get none (a refused address, a failed download).
    void shown(QLabel *target, bool ok);

private:
    struct Waiter
    {
        QPointer<QLabel> label;
        QSize size;
    };
    struct Inflight
    {
        QPointer<HttpFetch> fetch;
        QList<Waiter> waiters;
    };
    static QString key(const QString &url, QSize size);
    void downloadEnded(const QString &url, HttpFetch *fetch);
    void watch(QLabel *target);

    QNetworkAccessManager *m_nam;
    std::function<bool(const QString &)> m_allowed;
    QHash<QString, Inflight> m_inflight;
    QHash<QLabel *, QString> m_waitingFor;
    QCache<QString, QPixmap> m_cache;
    QList<QLabel *> m_watched;
    int m_started = 0;
    int m_aborted = 0;
};

// Pronunciation sounds by address: fetched only from an allowed host, capped and timed out, then
// handed to the sound output. Each play starts a sound of its own; earlier ones keep playing.
class SoundFetcher : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 MAX_BYTES = 4 * 1024 * 1024;
    static constexpr int TIMEOUT_MS = 15000;
    static constexpr int DEADLINE_MS = 30000;
    // The output plays a sound and calls ended once it has stopped (at once when it plays nothing).
    using Output = std::function<void(const QByteArray &sound, const std::function<void()> &ended)>;

    SoundFetcher(QNetworkAccessManager *nam, std::function<bool(const QString &)> allowed,
                 QObject *parent = nullptr);

    void play(const QString &url);
    // Where fetched sounds go; the default plays them with the system's player when there is one.
    void setOutput(Output out) { m_output = std::move(out); }
    // Whether a sound is being fetched or played.
    bool isPlaying() const { return m_active > 0; }

Q_SIGNALS:
    // A play ended its fetch: the sound went to the output (ok) or nothing plays.
    void fetched(const QString &url, bool ok);
    // The first sound began (true) or the last one ended (false).
    void playingChanged(bool playing);

private:
    static void playWithSystemPlayer(const QByteArray &sound, QObject *owner,
                                     const std::function<void()> &ended);
    void begin();
    void end();
    int m_active = 0;
    QNetworkAccessManager *m_nam;
    std::function<bool(const QString &)> m_allowed;
    Output m_output;
};
