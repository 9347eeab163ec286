#include "features/media/codec/StreamDecodeWorker.h"

#include "features/media/codec/FlvMediaDecoder.h"
#include "features/media/codec/PaceClock.h"
#include "rtmp/ThreadsAtExit.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QThread>
#include <QWaitCondition>

#include <atomic>
#include <chrono>
#include <deque>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

std::atomic<int> g_running{0};

// A key frame that holds a picture (not an H.264 end of sequence).
bool isKeyPicture(const rtmp::FlvTag &tag)
{
    if (!tag.isVideoKeyFrame() || tag.isSequenceHeader())
        return false;
    return (quint8(tag.data.at(0)) & 0x0f) != 7 || (tag.data.size() > 1 && tag.data.at(1) == 1);
}

qint64 steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Tags due this close together are decoded in one wake-up.
constexpr qint64 PaceSlackMs = 2;

// Stream time from one tag to the next, as far as a budget may count it.
qint64 stepMs(quint32 from, quint32 to)
{
    const qint64 step = qint64(to) - qint64(from);
    return qBound(qint64(0), step, qint64(1000));
}

// A tag waiting for decoding, and when it is due (ms of the steady clock).
struct Queued : rtmp::FlvTag
{
    Queued(const rtmp::FlvTag &tag, qint64 due) : rtmp::FlvTag(tag), dueMs(due) {}
    qint64 dueMs;
};

} // namespace

// What the interface thread and the decode thread share; every field under the mutex.
struct StreamDecodeWorker::Shared
{
    QMutex mutex;
    QWaitCondition wake;
    std::deque<Queued> queue;
    qsizetype queuedBytes = 0;
    bool stopped = false;
    bool skipVideoToKey = false; // the queue overflowed: video waits for a key frame
    StreamDecodeWorker *receiver = nullptr;
    int picturesInFlight = 0; // posted, not yet handed to the tile
    QSize box;
    qreal ratio = 1.0;

    PaceClock pace;

    QString videoCodec, audioCodec;
    int pictures = 0, refused = 0, dropped = 0;
    bool videoFailed = false;

    // Under the mutex: a call on the interface thread, dropped when the receiver is gone.
    template <typename Fn> void post(Fn &&fn)
    {
        if (receiver)
            QMetaObject::invokeMethod(receiver, std::forward<Fn>(fn), Qt::QueuedConnection);
    }
};

StreamDecodeWorker::StreamDecodeWorker(QObject *parent)
    : QObject(parent), m_shared(std::make_shared<Shared>())
{
    m_shared->receiver = this;
    std::shared_ptr<Shared> shared = m_shared;
    QThread *thread = QThread::create([shared] { run(shared); });
    thread->setObjectName(QStringLiteral("stream decode"));
    // Nobody waits for the thread: it deletes itself once its last tag is done.
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    // One still in the codec or its own clean-up as the program ends is stopped and waited for.
    rtmp::stopAtExit(thread, [shared] {
        QMutexLocker lock(&shared->mutex);
        shared->stopped = true;
        shared->queue.clear();
        shared->queuedBytes = 0;
        shared->wake.wakeAll();
        return true;
    });
    QObject::connect(thread, &QObject::destroyed, [thread] { rtmp::forgetAtExit(thread); });
    ++g_running;
    thread->start(QThread::LowPriority);
}

StreamDecodeWorker::~StreamDecodeWorker()
{
    stop();
    QMutexLocker lock(&m_shared->mutex);
    m_shared->receiver = nullptr;
}

int StreamDecodeWorker::runningThreads()
{
    return g_running.load();
}

void StreamDecodeWorker::stop()
{
    QMutexLocker lock(&m_shared->mutex);
    m_shared->stopped = true;
    m_shared->queue.clear();
    m_shared->queuedBytes = 0;
    m_shared->wake.wakeAll();
}

void StreamDecodeWorker::setPictureBox(QSize box, qreal ratio)
{
    QMutexLocker lock(&m_shared->mutex);
    m_shared->box = box;
    m_shared->ratio = ratio;
}

void StreamDecodeWorker::setPacing(int ms)
{
    QMutexLocker lock(&m_shared->mutex);
    m_shared->pace = PaceClock(ms);
    m_shared->wake.wakeAll();
}

void StreamDecodeWorker::feed(const rtmp::FlvTag &tag)
{
    if (tag.data.isEmpty())
        return;
    Shared &s = *m_shared;
    QMutexLocker lock(&s.mutex);
    if (s.stopped)
        return;
    const bool video = tag.type == rtmp::FlvTag::Video;
    if (video && s.skipVideoToKey && !tag.isSequenceHeader()) {
        if (!isKeyPicture(tag)) {
            ++s.dropped;
            return;
        }
        s.skipVideoToKey = false;
    }
    const bool wasEmpty = s.queue.empty();
    // The clock is read only for a paced stream: without pacing the due time is never looked at.
    s.queue.emplace_back(tag, s.pace.paceMs() ? s.pace.dueAt(tag.timestamp, steadyMs()) : 0);
    s.queuedBytes += tag.data.size();

    // Behind by more than the queue may hold: of the waiting video only its latest key frame
    // stays (configurations too), and the stream's video goes on from its next key frame; the
    // oldest sound goes.
    const rtmp::FlvTag *firstVideo = nullptr, *firstAudio = nullptr;
    for (const rtmp::FlvTag &t : s.queue) {
        if (t.type == rtmp::FlvTag::Video && !firstVideo)
            firstVideo = &t;
        else if (t.type == rtmp::FlvTag::Audio && !firstAudio)
            firstAudio = &t;
    }
    const bool videoOver =
        video && firstVideo && qint64(tag.timestamp) - qint64(firstVideo->timestamp) > MaxQueuedMs;
    const bool audioOver =
        !video && firstAudio && qint64(tag.timestamp) - qint64(firstAudio->timestamp) > 2 * MaxQueuedMs;
    if (videoOver || s.queuedBytes > MaxQueuedBytes) {
        qsizetype lastKey = -1;
        for (qsizetype i = 0; i < qsizetype(s.queue.size()); ++i)
            if (isKeyPicture(s.queue[size_t(i)]))
                lastKey = i;
        std::deque<Queued> kept;
        for (qsizetype i = 0; i < qsizetype(s.queue.size()); ++i) {
            Queued &t = s.queue[size_t(i)];
            if (i != lastKey && t.type == rtmp::FlvTag::Video && !t.isSequenceHeader()) {
                s.queuedBytes -= t.data.size();
                ++s.dropped;
            } else {
                kept.push_back(std::move(t));
            }
        }
        // The frames after a kept key frame went: the ones still to come cannot follow it.
        s.skipVideoToKey = lastKey != qsizetype(s.queue.size()) - 1;
        s.queue.swap(kept);
    }
    if (audioOver) {
        for (auto it = s.queue.begin(); it != s.queue.end(); ++it) {
            if (it->type == rtmp::FlvTag::Audio && !it->isSequenceHeader()) {
                s.queuedBytes -= it->data.size();
                s.queue.erase(it);
                break;
            }
        }
    }
    // Time stamps a peer makes up (all equal, going back) never look late: the oldest tags go
    // when there are simply too many.
    while (!s.queue.empty() && (s.queue.size() > MaxQueuedTags || s.queuedBytes > MaxQueuedBytes)) {
        const rtmp::FlvTag &oldest = s.queue.front();
        if (oldest.type == rtmp::FlvTag::Video) {
            ++s.dropped;
            s.skipVideoToKey = true;
        }
        s.queuedBytes -= oldest.data.size();
        s.queue.pop_front();
    }
    // The decode thread waits only for an empty queue or for the first tag's due time, which a
    // tag behind it does not change.
    if (wasEmpty)
        s.wake.wakeOne();
}

void StreamDecodeWorker::run(const std::shared_ptr<Shared> &shared)
{
    Shared &s = *shared;
    {
        FlvMediaDecoder decoder;
        // The tile has not shown the last one yet: this one is late already, and is not even
        // converted.
        decoder.wantsPicture = [&s] {
            QMutexLocker lock(&s.mutex);
            if (s.stopped || s.picturesInFlight >= 2) {
                ++s.dropped;
                return false;
            }
            return true;
        };
        // A held frame keeps one of the decoder's buffers: with at most two in flight and the
        // one shown, its pool grows by three at most.
        decoder.onFrame = [&s](const PictureFrame &picture, quint32 ts) {
            QMutexLocker lock(&s.mutex);
            if (s.stopped) {
                ++s.dropped;
                return;
            }
            ++s.picturesInFlight;
            Shared *sp = &s;
            StreamDecodeWorker *w = s.receiver;
            s.post([w, sp, picture, ts] {
                {
                    QMutexLocker inner(&sp->mutex);
                    --sp->picturesInFlight;
                }
                Q_EMIT w->picture(picture, ts);
            });
        };
        decoder.onAudio = [&s](const QByteArray &pcm, quint32 ts) {
            QMutexLocker lock(&s.mutex);
            if (s.stopped)
                return;
            StreamDecodeWorker *w = s.receiver;
            s.post([w, pcm, ts] { Q_EMIT w->audio(pcm, ts); });
        };
        decoder.onTrouble = [&s](const QString &what) {
            QMutexLocker lock(&s.mutex);
            StreamDecodeWorker *w = s.receiver;
            s.post([w, what] { Q_EMIT w->trouble(what); });
        };

        // The budget: decoding time spent beyond the stream time its pictures cover.
        qint64 debtNs = 0;
        bool dropping = false;
        bool haveVideoTime = false;
        quint32 lastVideoTime = 0;
        QElapsedTimer clock;
        for (;;) {
            rtmp::FlvTag tag;
            {
                QMutexLocker lock(&s.mutex);
                for (;;) {
                    while (!s.stopped && s.queue.empty())
                        s.wake.wait(&s.mutex);
                    if (s.stopped || s.pace.paceMs() == 0)
                        break;
                    const qint64 wait = s.queue.front().dueMs - steadyMs();
                    if (wait <= PaceSlackMs)
                        break;
                    s.wake.wait(&s.mutex, QDeadlineTimer(wait, Qt::PreciseTimer));
                }
                if (s.stopped)
                    break;
                tag = std::move(s.queue.front());
                s.queue.pop_front();
                s.queuedBytes -= tag.data.size();
                decoder.setPictureBox(s.box, s.ratio);
            }
            const bool video = tag.type == rtmp::FlvTag::Video;
            if (video && !tag.isSequenceHeader()) {
                const qint64 step = haveVideoTime ? stepMs(lastVideoTime, tag.timestamp) : 0;
                haveVideoTime = true;
                lastVideoTime = tag.timestamp;
                debtNs = qMax<qint64>(debtNs - step * 1000000, -qint64(BudgetSlackMs) * 1000000);
                if (dropping && isKeyPicture(tag) && debtNs <= 0)
                    dropping = false;
                if (dropping) {
                    QMutexLocker lock(&s.mutex);
                    ++s.dropped;
                    continue;
                }
            }
            const bool wasFailed = decoder.videoFailed();
            clock.start();
            decoder.feed(tag);
            if (video) {
                debtNs += clock.nsecsElapsed();
                if (debtNs > qint64(BudgetSlackMs) * 1000000)
                    dropping = true;
            }
            QMutexLocker lock(&s.mutex);
            s.pictures = decoder.picturesDecoded();
            s.refused = decoder.picturesRefused();
            s.videoFailed = decoder.videoFailed();
            s.videoCodec = decoder.videoCodecName();
            s.audioCodec = decoder.audioCodecName();
            if (!wasFailed && s.videoFailed) {
                StreamDecodeWorker *w = s.receiver;
                s.post([w] { Q_EMIT w->videoLost(); });
            }
        }
    } // the decoder and its buffers go here, on this thread
#ifdef __GLIBC__
    // Give the pictures' memory back to the system, not to this process's free lists.
    malloc_trim(0);
#endif
    --g_running;
}

QString StreamDecodeWorker::videoCodecName() const
{
    QMutexLocker lock(&m_shared->mutex);
    return m_shared->videoCodec;
}

QString StreamDecodeWorker::audioCodecName() const
{
    QMutexLocker lock(&m_shared->mutex);
    return m_shared->audioCodec;
}

int StreamDecodeWorker::picturesDecoded() const
{
    QMutexLocker lock(&m_shared->mutex);
    return m_shared->pictures;
}

int StreamDecodeWorker::picturesRefused() const
{
    QMutexLocker lock(&m_shared->mutex);
    return m_shared->refused;
}

int StreamDecodeWorker::framesDropped() const
{
    QMutexLocker lock(&m_shared->mutex);
    return m_shared->dropped;
}

bool StreamDecodeWorker::videoFailed() const
{
    QMutexLocker lock(&m_shared->mutex);
    return m_shared->videoFailed;
}
