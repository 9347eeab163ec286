#include "features/playback/PlaybackNetStream.h"

#include "core/KavantConstants.h"
#include "rtmp/Amf0.h"
#include "rtmp/AmfValue.h"

#include <cmath>

using K = KavantConstants;

PlaybackNetStream::PlaybackNetStream(const QString &userName, rtmp::RtmpConnection *connection,
                                     PlaybackSyncState &sync, bool presenter, QObject *parent)
    : rtmp::NetStream(connection, parent), name(userName), isSyncAdjustBase(presenter), m_sync(sync)
{
    setBufferTime(K::PLAYBACK_START_BUFFER_LEN);
    connect(this, &rtmp::NetStream::netStatus, this,
            [this](const rtmp::AmfValue &info) { onStatusCode(info.member(u"code").toString()); });
    connect(this, &rtmp::NetStream::dataReceived, this, &PlaybackNetStream::onData);
    connect(this, &rtmp::NetStream::tagReceived, this, &PlaybackNetStream::onTag);
    m_release.setInterval(ReleaseCheckMs);
    connect(&m_release, &QTimer::timeout, this, &PlaybackNetStream::releaseData);
}

void PlaybackNetStream::whenStreamReady(const std::function<void()> &action)
{
    // The server's stream comes a round trip after the play; what is asked before waits for it,
    // in order, after the play itself.
    if (isReady()) {
        action();
        return;
    }
    connect(this, &rtmp::NetStream::ready, this, action, Qt::SingleShotConnection);
}

void PlaybackNetStream::pause()
{
    isPaused = true;
    whenStreamReady([this] { rtmp::NetStream::pause(); });
}

void PlaybackNetStream::resume()
{
    isPaused = false;
    whenStreamReady([this] { rtmp::NetStream::resume(); });
}

void PlaybackNetStream::seek(double seconds)
{
    seekOffset = seconds;
    // A seek empties the buffer: it fills again to the start length, as after an empty buffer.
    // The expanded length would hold the play head where it landed until most of the rest of
    // the recording had come in, while the pictures already move on.
    setBufferTime(K::PLAYBACK_START_BUFFER_LEN);
    whenStreamReady([this, seconds] { rtmp::NetStream::seek(qMax(0.0, seconds)); });
    if (!m_sync.webcast && m_sync.recordingWithTimeCode && seekTimeCodeEnabled && isSyncAdjustBase) {
        // It plays until its time code tells where it stands.
        getTimeCodeFlag = true;
        resume();
    }
    if (m_sync.webcast && isSyncAdjustBase)
        resume();
    seekTimeCodeEnabled = false;
}

void PlaybackNetStream::seek1(double seconds)
{
    seekTimeCodeEnabled = true;
    seek(seconds);
}

void PlaybackNetStream::onData(const QString &handler, const QList<rtmp::AmfValue> &args)
{
    // The end is known at once (the play head's own check waits for the buffer to play out);
    // the rest comes with the tags, at their time.
    if (handler == QLatin1String("onPlayStatus"))
        dispatch(handler, args);
}

void PlaybackNetStream::onTag(const rtmp::FlvTag &tag)
{
    if (tag.type != rtmp::FlvTag::Script)
        return;
    const rtmp::AmfDecodeResult r = rtmp::decodeAmfValues(tag.data);
    if (!r.ok() || r.values.isEmpty() || !r.values.first().isString())
        return;
    QString handler = r.values.first().toString();
    QList<rtmp::AmfValue> args = r.values.mid(1);
    if (handler == QLatin1String("@setDataFrame") && !args.isEmpty()) {
        handler = args.first().toString();
        args.removeFirst();
    }
    if (handler != QLatin1String("onTimeCodeEvent") && handler != QLatin1String("onCuePointEvent"))
        return;
    // A stream that floods data without media is not kept without bound.
    if (m_pending.size() >= MaxPendingData)
        m_pending.removeFirst();
    m_pending.append({tag.timestamp, handler, args});
    releaseData();
}

void PlaybackNetStream::releaseData()
{
    const double head = time() * 1000;
    // At the end of the recording everything left is due.
    const bool ended = stoppedFlag && bufferLength() <= 0;
    qsizetype due = 0;
    while (due < m_pending.size() && (ended || m_pending.at(due).at <= head))
        ++due;
    const QList<PendingData> now = m_pending.mid(0, due);
    m_pending.remove(0, due);
    if (m_pending.isEmpty())
        m_release.stop();
    else if (!m_release.isActive())
        m_release.start();
    for (const PendingData &d : now)
        dispatch(d.handler, d.args);
}

void PlaybackNetStream::dispatch(const QString &handler, const QList<rtmp::AmfValue> &args)
{
    if (handler == QLatin1String("onTimeCodeEvent")) {
        if (!args.isEmpty() && args.at(0).isNumber() && std::isfinite(args.at(0).toDouble()))
            onTimeCodeEvent(args.at(0).toDouble());
    } else if (handler == QLatin1String("onCuePointEvent")) {
        if (!args.isEmpty() && args.at(0).isString())
            onCuePointEvent(args.at(0).toString());
    } else if (handler == QLatin1String("onPlayStatus")) {
        if (!args.isEmpty() && args.at(0).member(u"code").toString() == QLatin1String("NetStream.Play.Complete")) {
            stoppedFlag = true;
            Q_EMIT playComplete();
        }
    }
    // onTimeCoordInfo, onMetaData, onCuePoint and anything else: taken, nothing to do.
}

void PlaybackNetStream::onCuePointEvent(const QString &text)
{
    if (!isSyncAdjustBase)
        return;
    if (m_sync.fromBeginning && m_sync.readLocalWBEventsFlag)
        return;
    // From the beginning, logins and logouts ride on the play head from the event file. A user's
    // stream holds only his online time, so the cue of his coming back sits where he left: from
    // the stream it would list him, and start him, while he is away.
    if (m_sync.fromBeginning) {
        const QString code = text.section(QLatin1Char('-'), 0, 0);
        if (code == K::PLAYBACK_RECORD_EVENT || code == K::PLAYBACK_LOGOUT_EVENT)
            return;
    }
    Q_EMIT cuePointEvent(text);
}

void PlaybackNetStream::onStatusCode(const QString &code)
{
    // The seek's own notice too: a full buffer of data sent before the seek may have expanded
    // the length again meanwhile.
    if (code == QLatin1String("NetStream.Buffer.Empty") || code == QLatin1String("NetStream.Play.Start") ||
        code == QLatin1String("NetStream.Seek.Notify")) {
        setBufferTime(K::PLAYBACK_START_BUFFER_LEN);
    } else if (code == QLatin1String("NetStream.Buffer.Full")) {
        setBufferTime(K::PLAYBACK_EXPANDED_BUFFER_LEN);
        Q_EMIT bufferChanged(K::PLAYBACK_EXPANDED_BUFFER_LEN);
    } else if (code == QLatin1String("NetStream.Play.InsufficientBW")) {
        setBufferTime(K::PLAYBACK_LOWBW_BUFFER_LEN);
        Q_EMIT bufferChanged(K::PLAYBACK_LOWBW_BUFFER_LEN);
    } else if (code == QLatin1String("NetStream.Unpause.Notify")) {
        resumeFlag = true;
    }
    // What was sent before the seek is not played any more.
    if (code == QLatin1String("NetStream.Seek.Notify") || code == QLatin1String("NetStream.Play.Reset")) {
        m_pending.clear();
        m_release.stop();
    }
}

void PlaybackNetStream::onTimeCodeEvent(double t)
{
    if (isSyncAdjustBase)
        m_sync.syncAdjustBaseCurTimeCode = m_sync.fromBeginning && isPaused ? -1 : t;
    if (!isSyncAdjustBase && autoAdjustTimeCode) {
        autoAdjustTimeCode = false;
        if (m_sync.syncAdjustBaseCurTimeCode < 0)
            return;
        const double drift = m_sync.syncAdjustBaseCurTimeCode - t;
        if (std::abs(drift) >= 3) {
            const double at = time();
            pause();
            seek(at + drift + 0.5);
            resume();
        }
    }
    if (!(getTimeCodeFlag && resumeFlag))
        return;
    getTimeCodeFlag = false;
    resumeFlag = false;
    timeCodeForSeek = t;
    if (isSyncAdjustBase) {
        m_sync.syncAdjustBaseTimeCodeForSeek = t + 1;
        pause();
        m_sync.timeCodeAdjustedMap.remove(name);
        if (!m_sync.timeCodeAdjustedMap.isEmpty())
            Q_EMIT startStudentSyncWanted();
        else
            Q_EMIT resumeAllWanted();
        return;
    }
    pause();
    const double gap = m_sync.syncAdjustBaseTimeCodeForSeek - t;
    if (std::abs(gap) >= K::PLAYBACK_GAP)
        seek(seekOffset + gap + delayAdjustTime);
    else if (delayAdjustTime != 0)
        seek(seekOffset + delayAdjustTime);
    m_sync.timeCodeAdjustedMap.insert(name, true);
    bool all = true;
    for (auto it = m_sync.timeCodeAdjustedMap.cbegin(); it != m_sync.timeCodeAdjustedMap.cend(); ++it)
        all = all && it.value();
    if (all)
        Q_EMIT resumeAllWanted();
}
