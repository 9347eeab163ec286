#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include "features/playback/PlaybackNetStream.h"

class AudioPlayer;
class StreamDecodeWorker;

// One replayed stream's media, decoded on a thread of its own and handed to the decoder when the
// stream's play head reaches it (the server sends seconds ahead); its sound goes to the output
// device at the stream's volume. A pause or a seek silences what is queued, so the sound after
// a seek is that of the new position.
class PlayHeadFeed : public QObject
{
    Q_OBJECT
public:
    static constexpr int FeedCheckMs = 20;
    // Frames waiting for their time, at most (the server's lead is a few seconds of them).
    static constexpr qsizetype MaxWaitingTags = 5000;
    // A gap in the stream's times this large is a seek, not the stream's own jitter.
    static constexpr quint32 JumpMs = 1000;

    explicit PlayHeadFeed(PlaybackNetStream *stream, QObject *parent = nullptr);
    ~PlayHeadFeed() override;

    PlaybackNetStream *stream() const { return m_stream; }
    StreamDecodeWorker *decoder() const { return m_decoder; }
    // Bytes of sound handed to the output device so far.
    qint64 soundPlayed() const;

private:
    // Hands the decoder the frames the play head has reached.
    void feedDue();
    void silence();

    QPointer<PlaybackNetStream> m_stream;
    StreamDecodeWorker *m_decoder;
    AudioPlayer *m_audio;
    QList<rtmp::FlvTag> m_waiting;
    QTimer m_feed;
};
