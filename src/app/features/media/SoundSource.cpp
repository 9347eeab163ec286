/*
 * Produces 16-bit mono samples, either computed as a sine wave on a 20 ms timer or read from a
 * capture device, and hands them on through samplesReady. start sets up the timer or the audio
 * source, the blocks then come from the event loop, and stop ends them. Only the device kind emits
 * accessChanged, once for each start, so a listener waiting for it hears nothing from the tone.
 */
#include "features/media/SoundSource.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QDateTime>
#include <QMediaDevices>
#include <QTimer>
#include <QtMath>

#include <utility>

ToneSource::ToneSource(double frequency, QObject *parent)
    : SoundSource(parent), m_timer(new QTimer(this)), m_frequency(frequency)
{
    m_timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(m_timer, &QTimer::timeout, this, &ToneSource::tick);
}

void ToneSource::start(int sampleRate)
{
    m_rate = qBound(8000, sampleRate, 48000);
    // The sample count and the start time are reset together, because tick works out what is due
    // from both.
    m_sent = 0;
    m_startMs = QDateTime::currentMSecsSinceEpoch();
    m_timer->start(20);
}

void ToneSource::stop()
{
    m_timer->stop();
}

bool ToneSource::isActive() const
{
    return m_timer->isActive();
}

void ToneSource::tick()
{
    // As many samples as the wall clock says are due, so a late timer does not slow the voice.
    const qint64 due = (QDateTime::currentMSecsSinceEpoch() - m_startMs) * m_rate / 1000;
    // At 22050 Hz a tick 25 ms after the start finds 25 * 22050 / 1000 = 551 samples due and sends
    // those not sent yet. The lower bound covers a wall clock that was set back. The upper one
    // limits a block to one second of sound after a stall, and the following ticks send the rest.
    const qint64 count = qBound<qint64>(0, due - m_sent, qint64(m_rate));
    if (count == 0)
        return;
    QByteArray pcm(count * 2, Qt::Uninitialized);
    auto *s = reinterpret_cast<qint16 *>(pcm.data());
    // The phase runs on from m_sent, so the wave has no jump between two blocks.
    for (qint64 i = 0; i < count; ++i)
        s[i] = qint16(12000 * qSin(2 * M_PI * m_frequency * double(m_sent + i) / m_rate));
    m_sent += count;
    Q_EMIT samplesReady(pcm);
}

DeviceSoundSource::DeviceSoundSource(const QByteArray &deviceId, QObject *parent)
    : SoundSource(parent), m_id(deviceId)
{
    const QAudioDevice device = [&] {
        for (const QAudioDevice &d : QMediaDevices::audioInputs())
            if (d.id() == deviceId)
                return d;
        return QMediaDevices::defaultAudioInput();
    }();
    // Read once here: name() keeps this text even when start later falls back to another device.
    m_name = device.description();
}

DeviceSoundSource::~DeviceSoundSource()
{
    stop();
}

QStringList DeviceSoundSource::deviceNames()
{
    QStringList names;
    for (const QAudioDevice &d : QMediaDevices::audioInputs())
        names << d.description();
    return names;
}

QByteArray DeviceSoundSource::deviceIdAt(int index)
{
    const QList<QAudioDevice> inputs = QMediaDevices::audioInputs();
    return index >= 0 && index < inputs.size() ? inputs.at(index).id() : QByteArray();
}

void DeviceSoundSource::start(int sampleRate)
{
    stop();
    QAudioDevice device = QMediaDevices::defaultAudioInput();
    // The devices are listed anew at each start. The default input stays chosen when no id was
    // given or when the wanted device is no longer there.
    for (const QAudioDevice &d : QMediaDevices::audioInputs())
        if (!m_id.isEmpty() && d.id() == m_id)
            device = d;
    if (device.isNull()) {
        Q_EMIT accessChanged(false);
        return;
    }
    QAudioFormat format;
    format.setSampleRate(sampleRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    m_source = new QAudioSource(device, format, this);
    m_io = m_source->start();
    if (!m_io) {
        delete m_source;
        m_source = nullptr;
        Q_EMIT accessChanged(false);
        return;
    }
    QObject::connect(m_io, &QIODevice::readyRead, this, [this] {
        // stop clears m_io before it closes the source, so a readyRead delivered during the close
        // does nothing.
        if (!m_io)
            return;
        QByteArray pcm = m_io->readAll();
        // Clearing the lowest bit rounds down to whole two-byte samples: 641 bytes become 640.
        pcm.truncate(pcm.size() & ~qsizetype(1));
        if (!pcm.isEmpty())
            Q_EMIT samplesReady(pcm);
    });
    Q_EMIT accessChanged(true);
}

void DeviceSoundSource::stop()
{
    // Taken first: the backend may run queued events while it closes, and one of them may stop
    // this source again.
    QAudioSource *source = std::exchange(m_source, nullptr);
    m_io = nullptr;
    if (!source)
        return;
    source->stop();
    delete source;
}
