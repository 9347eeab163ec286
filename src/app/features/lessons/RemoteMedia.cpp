/*
 * Downloads pictures and sounds through a shared network manager, putting pictures on labels and
 * handing sounds to an output. A picture load withdraws the label's earlier wait, tries the cache,
 * then joins or starts a download whose end serves its waiters. m_inflight holds the waiters by
 * address and m_waitingFor the address each label last asked for; a label is served only while
 * both agree. A sound play is counted from its start until the output reports its end, so
 * overlapping plays give one start and one stop signal.
 */
#include "features/lessons/RemoteMedia.h"

#include "core/net/HttpFetch.h"

#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QTimer>

#include <memory>

RemotePictures::RemotePictures(QNetworkAccessManager *nam, std::function<bool(const QString &)> allowed,
                               QObject *parent)
    : QObject(parent), m_nam(nam), m_allowed(std::move(allowed)), m_cache(CACHE_KB)
{
}

QString RemotePictures::key(const QString &url, QSize size)
{
    // The size is part of the key, so one address shown at 320x200 and at 90x90 takes two cache
    // entries.
    return QStringLiteral("%1x%2 ").arg(size.width()).arg(size.height()) + url;
}

void RemotePictures::watch(QLabel *target)
{
    if (m_watched.contains(target))
        return;
    m_watched.append(target);
    // The pointer is only a key here, as the label is already being destroyed. Dropping it keeps a
    // new label at the same memory address from inheriting the old wait.
    connect(target, &QObject::destroyed, this, [this, target] {
        m_watched.removeOne(target);
        m_waitingFor.remove(target);
    });
}

void RemotePictures::cancel(QLabel *target)
{
    const QString url = m_waitingFor.take(target);
    if (url.isEmpty())
        return;
    auto it = m_inflight.find(url);
    if (it == m_inflight.end())
        return;
    // Labels destroyed meanwhile are swept out too, so they cannot keep the download alive.
    it->waiters.removeIf([target](const Waiter &w) { return w.label == target || !w.label; });
    if (it->waiters.isEmpty()) {
        QPointer<HttpFetch> fetch = it->fetch;
        // Erased before abort(), so that a finished signal from the aborted fetch finds no entry
        // in downloadEnded and is ignored.
        m_inflight.erase(it);
        if (fetch) {
            ++m_aborted;
            fetch->abort();
        }
    }
}

void RemotePictures::load(QLabel *target, const QString &url, QSize size)
{
    if (!target)
        return;
    // Needed even before a cache hit: otherwise the label's older download could later replace the
    // newer picture.
    cancel(target);
    if (const QPixmap *cached = m_cache.object(key(url, size))) {
        target->setPixmap(*cached);
        Q_EMIT shown(target, true);
        return;
    }
    target->clear();
    if (!m_nam || !m_allowed || !m_allowed(url)) {
        Q_EMIT shown(target, false);
        return;
    }
    watch(target);
    m_waitingFor.insert(target, url);
    auto it = m_inflight.find(url);
    if (it != m_inflight.end()) {
        // Labels asking for the same address share one download even at different sizes, since
        // scaling happens per waiter.
        it->waiters.append({target, size});
        return;
    }
    HttpFetch *fetch =
        HttpFetch::get(m_nam, QUrl(url, QUrl::StrictMode), {MAX_BYTES, TIMEOUT_MS, DEADLINE_MS}, this);
    ++m_started;
    m_inflight.insert(url, Inflight{fetch, {{target, size}}});
    connect(fetch, &HttpFetch::finished, this, [this, url, fetch] { downloadEnded(url, fetch); });
}

void RemotePictures::downloadEnded(const QString &url, HttpFetch *fetch)
{
    auto it = m_inflight.find(url);
    // The address may have been cancelled and requested again; the end of the older fetch must not
    // use up the newer one's waiters.
    if (it == m_inflight.end() || it->fetch != fetch)
        return;
    // Copied and erased first, because a handler of shown() may call load() or cancel() and change
    // m_inflight during the loop.
    const QList<Waiter> waiters = it->waiters;
    m_inflight.erase(it);
    QImage image;
    if (fetch->ok() && fetch->httpStatus() == 200)
        image.loadFromData(fetch->body());
    for (const Waiter &w : waiters) {
        if (!w.label || m_waitingFor.value(w.label) != url)
            continue;
        m_waitingFor.remove(w.label);
        if (image.isNull()) {
            Q_EMIT shown(w.label, false);
            continue;
        }
        const QString k = key(url, w.size);
        const QPixmap *scaled = m_cache.object(k);
        if (!scaled) {
            auto *p = new QPixmap(QPixmap::fromImage(
                image.scaled(w.size, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
            // The cost is in KB at 4 bytes a pixel: 320x200 costs 250, and tiny pictures count as
            // 1. QCache owns p and deletes it at once if it exceeds the limit, so p is looked up
            // again instead of used.
            m_cache.insert(k, p, qMax(1, p->width() * p->height() * 4 / 1024));
            scaled = m_cache.object(k);
            if (!scaled) { // larger than the whole cache: shown once, not kept
                w.label->setPixmap(QPixmap::fromImage(
                    image.scaled(w.size, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
                Q_EMIT shown(w.label, true);
                continue;
            }
        }
        w.label->setPixmap(*scaled);
        Q_EMIT shown(w.label, true);
    }
}

SoundFetcher::SoundFetcher(QNetworkAccessManager *nam, std::function<bool(const QString &)> allowed,
                           QObject *parent)
    : QObject(parent), m_nam(nam), m_allowed(std::move(allowed))
{
    m_output = [this](const QByteArray &sound, const std::function<void()> &ended) {
        playWithSystemPlayer(sound, this, ended);
    };
}

void SoundFetcher::begin()
{
    if (m_active++ == 0)
        Q_EMIT playingChanged(true);
}

void SoundFetcher::end()
{
    if (m_active > 0 && --m_active == 0)
        Q_EMIT playingChanged(false);
}

void SoundFetcher::play(const QString &url)
{
    begin();
    if (!m_nam || !m_allowed || !m_allowed(url)) {
        // Deferred to the event loop, so a refused play reports its result after play() has
        // returned, as a real fetch does.
        QTimer::singleShot(0, this, [this, url] {
            Q_EMIT fetched(url, false);
            end();
        });
        return;
    }
    HttpFetch *fetch =
        HttpFetch::get(m_nam, QUrl(url, QUrl::StrictMode), {MAX_BYTES, TIMEOUT_MS, DEADLINE_MS}, this);
    connect(fetch, &HttpFetch::finished, this, [this, url, fetch] {
        const QByteArray sound = fetch->ok() && fetch->httpStatus() == 200 ? fetch->body() : QByteArray();
        const bool ok = !sound.isEmpty();
        // Each sound ends once, whatever the output does with it.
        auto once = std::make_shared<bool>(false);
        // The output may call ended long after the fetcher is gone, hence the guarded pointer.
        QPointer<SoundFetcher> self = this;
        const std::function<void()> ended = [self, once] {
            if (*once || !self)
                return;
            *once = true;
            self->end();
        };
        if (ok && m_output)
            m_output(sound, ended);
        Q_EMIT fetched(url, ok);
        if (!ok || !m_output)
            ended();
    });
}

void SoundFetcher::playWithSystemPlayer(const QByteArray &sound, QObject *owner,
                                        const std::function<void()> &ended)
{
    // Our own file under our own name: nothing of the address reaches the player's arguments.
    const QString player = QStandardPaths::findExecutable(QStringLiteral("ffplay"));
    if (player.isEmpty()) {
        ended();
        return;
    }
    auto *file = new QTemporaryFile(QDir::tempPath() + QStringLiteral("/lumora-sound-XXXXXX.mp3"), owner);
    if (!file->open() || file->write(sound) != sound.size()) {
        delete file;
        ended();
        return;
    }
    // The player is another process and sees only what has left the write buffer.
    file->flush();
    auto *process = new QProcess(owner);
    process->setProgram(player);
    // Without -autoexit the player would stay open after the sound and finished would not arrive.
    process->setArguments({QStringLiteral("-nodisp"), QStringLiteral("-autoexit"), QStringLiteral("-loglevel"),
                           QStringLiteral("quiet"), file->fileName()});
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::finished, process, [process, file, ended] {
        process->deleteLater();
        file->deleteLater();
        ended();
    });
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, file, ended](QProcess::ProcessError e) {
                         // A process that fails to start never emits finished; after a crash
                         // finished does follow, so cleaning up here as well would run it twice.
                         if (e == QProcess::FailedToStart) {
                             process->deleteLater();
                             file->deleteLater();
                             ended();
                         }
                     });
    process->start();
}
