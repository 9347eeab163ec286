#include "features/playback/PlayHeadFeed.h"

#include "features/media/AudioPlayer.h"
#include "features/media/codec/StreamDecodeWorker.h"
#include "rtmp/AmfValue.h"

PlayHeadFeed::PlayHeadFeed(PlaybackNetStream *stream, QObject *parent)
    : QObject(parent), m_stream(stream), m_decoder(new StreamDecodeWorker(this)), m_audio(new AudioPlayer(this))
{
    m_feed.setInterval(FeedCheckMs);
    connect(&m_feed, &QTimer::timeout, this, &PlayHeadFeed::feedDue);
    m_audio->setVolume(stream->volume());
    connect(m_decoder, &StreamDecodeWorker::audio, m_audio, [this](const QByteArray &pcm, quint32) {
        // Sound decoded before a pause or a seek is not played any more.
        if (m_stream && !m_stream->isPaused)
            m_audio->play(pcm);
    });
    connect(stream, &rtmp::NetStream::tagReceived, this, [this](const rtmp::FlvTag &tag) {
        if (tag.type == rtmp::FlvTag::Script)
            return;
        // Times that jump back are a seek's new data: what waits from before is not played.
        if (!m_waiting.isEmpty() && tag.timestamp + JumpMs < m_waiting.last().timestamp)
            m_waiting.clear();
        if (m_waiting.size() >= MaxWaitingTags)
            m_waiting.removeFirst();
        m_waiting.append(tag);
        feedDue();
    });
    connect(stream, &rtmp::NetStream::netStatus, this, [this](const rtmp::AmfValue &info) {
        const QString code = info.member(u"code").toString();
        // Frames sent before a seek are not played any more.
        if (code == QLatin1String("NetStream.Seek.Notify")) {
            m_waiting.clear();
            silence();
        } else if (code == QLatin1String("NetStream.Pause.Notify")) {
            silence();
        }
    });
}

PlayHeadFeed::~PlayHeadFeed()
{
    m_feed.stop();
    m_decoder->stop();
    // Silent at once, not when the queued sound has played out.
    m_audio->stop();
}

qint64 PlayHeadFeed::soundPlayed() const
{
    return m_audio->bytesWritten();
}

void PlayHeadFeed::silence()
{
    // The device stays open: opening it again at each seek would lose the next second or so.
    m_audio->drop();
}

void PlayHeadFeed::feedDue()
{
    if (!m_stream) {
        m_waiting.clear();
        m_feed.stop();
        return;
    }
    const double head = m_stream->time() * 1000;
    qsizetype due = 0;
    while (due < m_waiting.size() && m_waiting.at(due).timestamp <= head) {
        // Left behind by a seek forward: not heard late.
        if (m_waiting.at(due).timestamp + JumpMs >= head)
            m_decoder->feed(m_waiting.at(due));
        ++due;
    }
    m_waiting.remove(0, due);
    if (m_waiting.isEmpty())
        m_feed.stop();
    else if (!m_feed.isActive())
        m_feed.start();
}
