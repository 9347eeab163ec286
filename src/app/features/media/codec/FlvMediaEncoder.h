#pragma once

#include "rtmp/FlvTag.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

#include <memory>

// The member's own picture as FLV video tags. Sorenson H.263 (FFmpeg's "flv" encoder): every
// player of this media-server family decodes it, it needs no sequence header that a late joiner
// could miss, it has no B-frames (no added delay) and it is cheap enough to encode on a phone.
class FlvVideoEncoder
{
public:
    FlvVideoEncoder();
    ~FlvVideoEncoder();

    // Quality 0..100 (100 best), key frame every keyFrameInterval pictures; a change of size
    // reopens the encoder. A bandwidth above 0 (bytes per second) caps what is sent: pictures
    // that would exceed it are dropped, the quality stays. False when the encoder cannot be
    // opened.
    bool configure(int width, int height, int fps, int quality, int keyFrameInterval, int bandwidth = 0);
    // The picture is scaled to the configured size.
    QList<rtmp::FlvTag> encode(const QImage &picture, quint32 timestamp);
    int width() const { return m_width; }
    int height() const { return m_height; }
    static constexpr int FlvCodecId = 2;

private:
    struct Private;
    std::unique_ptr<Private> d;
    int m_width = 0, m_height = 0, m_fps = 0, m_quality = 0, m_keyInterval = 0, m_bandwidth = 0;
};

// The microphone's 16-bit mono samples as FLV audio tags: Nellymoser at 22.05 kHz, or Speex at
// 16 kHz (wide band) with a number of frames per tag and an encode quality.
class FlvAudioEncoder
{
public:
    enum class Codec
    {
        Nellymoser,
        Speex
    };

    FlvAudioEncoder();
    ~FlvAudioEncoder();

    bool configure(Codec codec, int speexFramesPerPacket = 2, int speexQuality = 6);
    Codec codec() const { return m_codec; }
    // The sample rate the samples handed to encode() must have.
    int sampleRate() const;
    // Samples accumulate until a whole codec frame is there.
    QList<rtmp::FlvTag> encode(const QByteArray &pcmMono16, quint32 timestamp);

private:
    struct Private;
    std::unique_ptr<Private> d;
    Codec m_codec = Codec::Nellymoser;
};
