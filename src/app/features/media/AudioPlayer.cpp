/*
 * Queues decoded PCM and hands it to the default output as the sink gets room. The first play
 * opens the sink and starts a 20 ms timer, which keeps calling flush between plays. stop clears
 * the queue and m_io, so the next play opens the sink again.
 */
#include "features/media/AudioPlayer.h"

#include "features/media/codec/FlvMediaDecoder.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QMediaDevices>
#include <QTimer>

namespace {
constexpr qsizetype BytesPerSecond = FlvMediaDecoder::OutputRate * FlvMediaDecoder::OutputChannels * 2;
}

AudioPlayer::AudioPlayer(QObject *parent) : QObject(parent), m_timer(new QTimer(this))
{
    m_timer->setInterval(20);
    QObject::connect(m_timer, &QTimer::timeout, this, &AudioPlayer::flush);
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull())
        return;
    QAudioFormat format;
    format.setSampleRate(FlvMediaDecoder::OutputRate);
    format.setChannelCount(FlvMediaDecoder::OutputChannels);
    format.setSampleFormat(QAudioFormat::Int16);
    m_sink = new QAudioSink(device, format, this);
    m_sink->setBufferSize(int(BytesPerSecond / 5));
}

AudioPlayer::~AudioPlayer()
{
    stop();
}

void AudioPlayer::play(const QByteArray &pcm)
{
    if (!m_sink)
        return;
    if (!m_io) {
        m_io = m_sink->start();
        m_sink->setVolume(m_volume);
        m_timer->start();
    }
    m_pending.append(pcm);
    const qsizetype limit = BytesPerSecond / 2;
    // Cuts from the oldest end in multiples of four bytes, so no 16-bit sample is split: 10 bytes
    // over the limit remove 8.
    if (m_pending.size() > limit)
        m_pending.remove(0, (m_pending.size() - limit) & ~qsizetype(3));
    flush();
}

void AudioPlayer::setVolume(double volume)
{
    m_volume = qBound(0.0, volume, 1.0);
    if (m_sink)
        m_sink->setVolume(m_volume);
}

void AudioPlayer::stop()
{
    m_timer->stop();
    m_pending.clear();
    if (m_sink && m_io)
        m_sink->stop();
    m_io = nullptr;
}

void AudioPlayer::flush()
{
    if (!m_io || m_pending.isEmpty())
        return;
    const qsizetype room = qMin<qsizetype>(m_sink->bytesFree(), m_pending.size()) & ~qsizetype(3);
    if (room <= 0)
        return;
    const qint64 n = m_io->write(m_pending.constData(), room);
    // The device may accept less than offered; only the accepted bytes are announced and removed,
    // and the rest waits for the next flush.
    if (n > 0) {
        Q_EMIT played(m_pending.left(n));
        m_pending.remove(0, n);
        m_written += n;
    }
}
