#pragma once

#include "features/media/EchoSuppressor.h"
#include "features/media/FrameSource.h"
#include "features/media/SoundSource.h"
#include "features/media/codec/FlvMediaEncoder.h"

#include <QObject>
#include <QPointer>

#include <memory>

// The member's camera: a frame source with the capture settings of the class (bandwidth,
// quality, capture size and rate, key-frame interval). It runs while something uses it.
class MediaCamera : public QObject
{
    Q_OBJECT
public:
    explicit MediaCamera(FrameSource *source, QObject *parent = nullptr);

    FrameSource *source() const { return m_source; }
    QString name() const { return m_source->name(); }
    void setQuality(int bandwidth, int quality);
    void setMode(int width, int height, int fps);
    void setKeyFrameInterval(int frames);
    void setLoopback(bool on) { m_loopback = on; }
    void setMotionLevel(int level) { m_motionLevel = level; }

    int bandwidth() const { return m_bandwidth; }
    int quality() const { return m_quality; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    int fps() const { return m_fps; }
    int keyFrameInterval() const { return m_keyFrameInterval; }

    // Reference-counted use: the preview and each publishing stream.
    void attach();
    void detach();

Q_SIGNALS:
    void frameReady(const QImage &picture);
    void settingsChanged();

private:
    void restart();

    FrameSource *m_source;
    int m_users = 0;
    int m_bandwidth = 18000;
    int m_quality = 85;
    int m_width = 158;
    int m_height = 135;
    int m_fps = 6;
    int m_keyFrameInterval = 48;
    int m_motionLevel = 50;
    bool m_loopback = false;
};

// The member's microphone: a sound source with codec, gain (50 leaves the level as it is, 0
// silences), silence level, echo suppression and the activity level the talk count samples.
class MediaMicrophone : public QObject
{
    Q_OBJECT
public:
    explicit MediaMicrophone(SoundSource *source, QObject *parent = nullptr);
    ~MediaMicrophone() override;

    SoundSource *source() const { return m_source; }
    QString name() const { return m_source->name(); }

    void setCodec(FlvAudioEncoder::Codec codec) { m_codec = codec; }
    FlvAudioEncoder::Codec codec() const { return m_codec; }
    int framesPerPacket = 2;
    int encodeQuality = 6;
    // The platform's rate setting in kHz (the Speex codec always runs at 16 kHz).
    int rate = 22;
    void setGain(double gain) { m_gain = qBound(0.0, gain, 100.0); }
    double gain() const { return m_gain; }
    void setSilenceLevel(double level) { m_silenceLevel = qBound(0.0, level, 100.0); }
    double silenceLevel() const { return m_silenceLevel; }
    bool echoSuppression = true;
    bool loopback = false;
    // 0..100, the loudness of the latest block after the gain.
    int activityLevel() const { return m_activity; }
    bool isActive() const { return m_active; }

    void attach(int sampleRate);
    void detach();
    // The sound the speakers play, by stream and at its volume, which the echo suppression
    // takes out again.
    void farEnd(const QByteArray &playedStereo, const void *stream = nullptr, double volume = 1.0);
    void farEndGone(const void *stream);

Q_SIGNALS:
    // Samples after the echo suppression and the gain, at the rate attach() asked for.
    void samplesReady(const QByteArray &pcmMono16);
    // The level rose above the silence level (true) or fell below it (false).
    void activity(bool active);

private:
    void onSamples(const QByteArray &pcm);

    SoundSource *m_source;
    std::unique_ptr<EchoSuppressor> m_echo;
    FlvAudioEncoder::Codec m_codec = FlvAudioEncoder::Codec::Nellymoser;
    int m_users = 0;
    double m_gain = 50;
    double m_silenceLevel = 0;
    int m_activity = -1;
    bool m_active = false;
};
