/*
 * Attaching a stream makes a PlayHeadFeed for it, whose decoder's pictures are stored and passed
 * on; the feed before it is deleted first, so one exists at a time.
 */
#include "features/playback/PlaybackVideo.h"

#include "features/media/codec/StreamDecodeWorker.h"
#include "features/playback/PlayHeadFeed.h"
#include "features/playback/PlaybackNetStream.h"

PlaybackVideo::PlaybackVideo(QObject *parent) : QObject(parent) {}

PlaybackVideo::~PlaybackVideo()
{
    stopDecoding();
}

void PlaybackVideo::stopDecoding()
{
    // The QPointer turns null by itself, so a second call deletes nothing.
    delete m_feed;
}

void PlaybackVideo::attach(PlaybackNetStream *stream)
{
    stopDecoding();
    m_picture = PictureFrame();
    if (!stream)
        return;
    m_feed = new PlayHeadFeed(stream, this);
    // The feed goes with its stream.
    connect(stream, &QObject::destroyed, m_feed, &QObject::deleteLater);
    connect(m_feed->decoder(), &StreamDecodeWorker::picture, this, [this](const PictureFrame &picture, quint32 timestamp) {
        m_picture = picture;
        m_pictureTime = timestamp;
        ++m_shown;
        Q_EMIT pictureChanged(picture);
    });
}
