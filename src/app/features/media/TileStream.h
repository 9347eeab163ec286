#pragma once

#include "features/media/MediaDevices.h"
#include "features/media/codec/FlvMediaDecoder.h"
#include "features/media/codec/FlvMediaEncoder.h"
#include "features/media/codec/StreamDecodeWorker.h"
#include "rtmp/NetStream.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

#include <atomic>
#include <memory>

class AudioPlayer;
class VideoDisplay;

// The stream of one tile, a child of the tile: the own tile publishes the camera and the
// microphone, every other tile plays its participant's stream into its surface and the output
// device. It ends with the tile's close or the tile itself, and its sound with it.
class TileStream : public QObject
{
    Q_OBJECT
public:
    TileStream(VideoDisplay *tile, rtmp::RtmpConnection *connection, MediaCamera *camera,
               MediaMicrophone *microphone, double bufferTime);
    ~TileStream() override;

    // The stream of a tile, null when it has none.
    static TileStream *streamOf(const VideoDisplay *tile);

    VideoDisplay *tile() const { return m_tile; }
    rtmp::NetStream *netStream() const { return m_stream; }
    bool isPublisher() const { return m_publisher; }
    // A played stream's decoding, on its own thread.
    const StreamDecodeWorker *decoder() const { return m_decoder; }
    AudioPlayer *audio() const { return m_audio; }
    qint64 tagsSent() const { return m_tagsSent; }
    // Stops at once: no more frames out, no more sound.
    void shutDown();
    void setVolume(double volume);

Q_SIGNALS:
    void statusCode(const QString &code);

private:
    void onStatus(const rtmp::AmfValue &info);
    void startPublishing();
    void setVideoOn(bool on);
    void onFrame(const QImage &picture);
    void onSamples(const QByteArray &pcm);
    void configureVideo();
    void showTrouble(const QString &what);
    quint32 now() const;
    // The tile's stream figures (bytes by kind and their rates over the last second).
    void countTag(const rtmp::FlvTag &tag);
    void countBytes(quint8 type, double size);
    // Played: the media's bytes counted on the connection's media thread, into the figures here.
    void takeReceivedCounts();
    // Publishing: how long what the connection still queues takes to leave at the stream's rate.
    void updateLiveDelay();

    VideoDisplay *m_tile;
    QPointer<rtmp::NetStream> m_stream;
    QPointer<MediaCamera> m_camera;
    QPointer<MediaMicrophone> m_microphone;
    bool m_publisher;
    bool m_publishing = false;
    bool m_videoOn = false;
    bool m_micAttached = false;
    bool m_down = false;
    QElapsedTimer m_clock;
    std::unique_ptr<FlvVideoEncoder> m_videoEncoder;
    std::unique_ptr<FlvAudioEncoder> m_audioEncoder;
    StreamDecodeWorker *m_decoder = nullptr;
    AudioPlayer *m_audio = nullptr;
    qint64 m_tagsSent = 0;
    QElapsedTimer m_rateWindow;
    double m_windowVideo = 0, m_windowAudio = 0, m_windowData = 0;
    std::atomic<qint64> m_receivedVideo{0}, m_receivedAudio{0};
};
