#include "features/playback/PlaybackVideo.h"

#include "features/media/AudioPlayer.h"
#include "features/media/codec/StreamDecodeWorker.h"
#include "features/playback/PlaybackNetStream.h"
#include "rtmp/AmfValue.h"

PlaybackVideo::PlaybackVideo(QObject *parent) : QObject(parent)
{
    m_feed.setInterval(FeedCheckMs);
    connect(&m_feed, &QTimer::timeout, this, &PlaybackVideo::feedDue);
}

PlaybackVideo::~PlaybackVideo()
{
    stopDecoding();
}

void PlaybackVideo::stopDecoding()
{
    if (m_stream)
        disconnect(m_stream, nullptr, this, nullptr);
    m_feed.stop();
    m_waiting.clear();
    if (m_decoder) {
        m_decoder->stop();
        m_decoder->deleteLater();
        m_decoder = nullptr;
    }
    // Silent at once, not when the queued sound has played out.
    delete m_audio;
    m_audio = nullptr;
}

void PlaybackVideo::attach(PlaybackNetStream *stream)
{
    stopDecoding();
    m_stream = stream;
    m_picture = QImage();
    if (!stream)
        return;
    m_decoder = new StreamDecodeWorker(this);
    connect(m_decoder, &StreamDecodeWorker::picture, this, [this](const QImage &picture, quint32 timestamp) {
        m_picture = picture;
        m_pictureTime = timestamp;
        ++m_shown;
        Q_EMIT pictureChanged(picture);
    });
    m_audio = new AudioPlayer(this);
    connect(m_decoder, &StreamDecodeWorker::audio, m_audio,
            [audio = m_audio](const QByteArray &pcm, quint32) { audio->play(pcm); });
    connect(stream, &rtmp::NetStream::tagReceived, this, [this](const rtmp::FlvTag &tag) {
        if (tag.type == rtmp::FlvTag::Script)
            return;
        if (m_waiting.size() >= MaxWaitingTags)
            m_waiting.removeFirst();
        m_waiting.append(tag);
        feedDue();
    });
    // Frames sent before a seek are not played any more.
    connect(stream, &rtmp::NetStream::netStatus, this, [this](const rtmp::AmfValue &info) {
        if (info.member(u"code").toString() == QLatin1String("NetStream.Seek.Notify"))
            m_waiting.clear();
    });
}

void PlaybackVideo::feedDue()
{
    if (!m_stream || !m_decoder) {
        m_waiting.clear();
        m_feed.stop();
        return;
    }
    const double head = m_stream->time() * 1000;
    qsizetype due = 0;
    while (due < m_waiting.size() && m_waiting.at(due).timestamp <= head)
        m_decoder->feed(m_waiting.at(due++));
    m_waiting.remove(0, due);
    if (m_waiting.isEmpty())
        m_feed.stop();
    else if (!m_feed.isActive())
        m_feed.start();
}
