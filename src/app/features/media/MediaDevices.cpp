#include "features/media/MediaDevices.h"

#include <QtMath>

MediaCamera::MediaCamera(FrameSource *source, QObject *parent) : QObject(parent), m_source(source)
{
    m_source->setParent(this);
    QObject::connect(m_source, &FrameSource::frameReady, this, &MediaCamera::frameReady);
}

void MediaCamera::setQuality(int bandwidth, int quality)
{
    m_bandwidth = qMax(0, bandwidth);
    m_quality = qBound(0, quality, 100);
    Q_EMIT settingsChanged();
}

void MediaCamera::setMode(int width, int height, int fps)
{
    m_width = qBound(16, width, 1920);
    m_height = qBound(16, height, 1080);
    m_fps = qBound(1, fps, 60);
    restart();
    Q_EMIT settingsChanged();
}

void MediaCamera::setKeyFrameInterval(int frames)
{
    m_keyFrameInterval = qBound(1, frames, 600);
    Q_EMIT settingsChanged();
}

void MediaCamera::attach()
{
    if (m_users++ == 0)
        m_source->start(m_width, m_height, m_fps);
}

void MediaCamera::detach()
{
    if (m_users > 0 && --m_users == 0)
        m_source->stop();
}

void MediaCamera::restart()
{
    if (m_users > 0)
        m_source->start(m_width, m_height, m_fps);
}

MediaMicrophone::MediaMicrophone(SoundSource *source, QObject *parent) : QObject(parent), m_source(source)
{
    m_source->setParent(this);
    QObject::connect(m_source, &SoundSource::samplesReady, this, &MediaMicrophone::onSamples);
}

// A device can run queued events as it closes: it closes while this microphone is still whole.
MediaMicrophone::~MediaMicrophone()
{
    m_source->stop();
}

void MediaMicrophone::attach(int sampleRate)
{
    if (m_users++ == 0) {
        m_echo = std::make_unique<EchoSuppressor>(sampleRate);
        m_source->start(sampleRate);
    }
}

void MediaMicrophone::farEnd(const QByteArray &playedStereo, const void *stream, double volume)
{
    if (m_echo && echoSuppression)
        m_echo->farEnd(playedStereo, stream, volume);
}

void MediaMicrophone::farEndGone(const void *stream)
{
    if (m_echo)
        m_echo->farEndGone(stream);
}

void MediaMicrophone::detach()
{
    if (m_users > 0 && --m_users == 0) {
        m_source->stop();
        m_echo.reset();
        m_activity = -1;
        m_active = false;
    }
}

void MediaMicrophone::onSamples(const QByteArray &pcm)
{
    QByteArray out = m_echo && echoSuppression ? m_echo->process(pcm) : pcm;
    if (out.isEmpty())
        return;
    auto *s = reinterpret_cast<qint16 *>(out.data());
    const qsizetype n = out.size() / 2;
    const double factor = m_gain / 50.0;
    double power = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const double v = qBound(-32768.0, s[i] * factor, 32767.0);
        s[i] = qint16(v);
        power += v * v;
    }
    // Loudness from -60 dBFS (0) to full scale (100).
    const double rms = n ? qSqrt(power / double(n)) : 0;
    const double db = rms > 0 ? 20 * std::log10(rms / 32768.0) : -100;
    m_activity = qBound(0, int(qRound((db + 60) * 100 / 60)), 100);
    const bool active = m_activity > m_silenceLevel || (m_silenceLevel == 0 && m_activity >= 0);
    if (active != m_active) {
        m_active = active;
        Q_EMIT activity(active);
    }
    Q_EMIT samplesReady(out);
}
