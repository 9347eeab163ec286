#include "features/playback/PlaybackVideo.h"

#include "features/media/codec/StreamDecodeWorker.h"
#include "features/playback/PlaybackNetStream.h"

PlaybackVideo::PlaybackVideo(QObject *parent) : QObject(parent) {}

PlaybackVideo::~PlaybackVideo()
{
    stopDecoding();
}

void PlaybackVideo::stopDecoding()
{
    if (m_stream)
        disconnect(m_stream, nullptr, this, nullptr);
    if (m_decoder) {
        m_decoder->stop();
        m_decoder->deleteLater();
        m_decoder = nullptr;
    }
}

void PlaybackVideo::attach(PlaybackNetStream *stream)
{
    stopDecoding();
    m_stream = stream;
    m_picture = QImage();
    if (!stream)
        return;
    m_decoder = new StreamDecodeWorker(this);
    connect(m_decoder, &StreamDecodeWorker::picture, this, [this](const QImage &picture, quint32) {
        m_picture = picture;
        ++m_shown;
        Q_EMIT pictureChanged(picture);
    });
    StreamDecodeWorker *decoder = m_decoder;
    connect(stream, &rtmp::NetStream::tagReceived, this, [decoder](const rtmp::FlvTag &tag) {
        if (tag.type != rtmp::FlvTag::Script)
            decoder->feed(tag);
    });
}
