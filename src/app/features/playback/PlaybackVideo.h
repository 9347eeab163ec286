#pragma once

#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include "features/playback/PlaybackNetStream.h"
class AudioPlayer;
class StreamDecodeWorker;

// The presenter's recorded video and sound, decoded on a thread of its own: the latest picture,
// for the player panel's surface, and the sound, at the output device. The server sends ahead of the play head; each frame is decoded when
// the head reaches it, so the picture keeps in step with the position, the chat and the board.
class PlaybackVideo : public QObject
{
    Q_OBJECT
public:
    static constexpr int FeedCheckMs = 20;
    // Frames waiting for their time, at most (the server's lead is a few seconds of them).
    static constexpr qsizetype MaxWaitingTags = 5000;

    explicit PlaybackVideo(QObject *parent = nullptr);
    ~PlaybackVideo() override;

    // Decodes this stream from now on (none: stops).
    void attach(PlaybackNetStream *stream);
    QImage picture() const { return m_picture; }
    int picturesShown() const { return m_shown; }
    // The stream time of the picture shown, in ms.
    quint32 pictureTime() const { return m_pictureTime; }

Q_SIGNALS:
    void pictureChanged(const QImage &picture);

private:
    void stopDecoding();
    // Hands the decoder the frames the play head has reached.
    void feedDue();

    QPointer<PlaybackNetStream> m_stream;
    StreamDecodeWorker *m_decoder = nullptr;
    AudioPlayer *m_audio = nullptr;
    QImage m_picture;
    int m_shown = 0;
    quint32 m_pictureTime = 0;
    QList<rtmp::FlvTag> m_waiting;
    QTimer m_feed;
};
