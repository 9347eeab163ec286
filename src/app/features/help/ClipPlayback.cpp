/*
 * Turns a mono float clip into stereo sound that a QAudioSink pulls on demand. startPlaying()
 * opens a Generator over the clip and hands it to the sink; whenever a read finds the current
 * block used up, nextStereoBlock() makes another. A 40 ms timer watches the sink, and finish()
 * then tears both objects down and emits playingEnd().
 */
#include "features/help/ClipPlayback.h"

#include <QAudioFormat>
#include <QAudioSink>
#include <QMediaDevices>
#include <QTimer>

#include <cstring>

class ClipPlayback::Generator : public QIODevice
{
public:
    Generator(const QByteArray &clip, QObject *parent) : QIODevice(parent), m_clip(clip) {}
    int requests = 0;
    bool ended = false;

    qint64 bytesAvailable() const override
    {
        return (m_buffer.size() - m_read) + QIODevice::bytesAvailable();
    }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        // A read never spans two blocks, so it may return less than maxSize; the next read fetches
        // the new block.
        if (m_read >= m_buffer.size()) {
            if (ended)
                return 0;
            m_buffer = nextStereoBlock(m_clip, m_pos);
            m_read = 0;
            if (m_buffer.isEmpty()) {
                // Set only when a further read finds no samples, so the last block has been handed
                // over in full by then.
                ended = true;
                return 0;
            }
            ++requests;
        }
        const qint64 n = qMin<qint64>(maxSize, m_buffer.size() - m_read);
        std::memcpy(data, m_buffer.constData() + m_read, size_t(n));
        m_read += n;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_clip;
    qsizetype m_pos = 0;
    QByteArray m_buffer;
    qsizetype m_read = 0;
};

ClipPlayback::ClipPlayback(QObject *parent) : QObject(parent), m_watch(new QTimer(this))
{
    m_watch->setInterval(40);
    QObject::connect(m_watch, &QTimer::timeout, this, [this] {
        if (!m_sink || !m_generator)
            return;
        const QAudio::State state = m_sink->state();
        // Idle alone may just mean the sink is short of data for a moment; together with ended it
        // means the clip is used up.
        if ((state == QAudio::IdleState && m_generator->ended) || state == QAudio::StoppedState)
            finish();
    });
}

ClipPlayback::~ClipPlayback()
{
    if (m_sink)
        m_sink->stop();
}

QByteArray ClipPlayback::nextStereoBlock(const QByteArray &clip, qsizetype &pos)
{
    // Integer division drops an incomplete sample at the end: 10 bytes count as 2 samples.
    const qsizetype samples = clip.size() / qsizetype(sizeof(float));
    if (pos >= samples)
        return {};
    // 8192 frames * 2 channels * 4 bytes = 65536 bytes. They may start uninitialized because the
    // loop writes every float, zeros included.
    QByteArray out(qsizetype(FramesPerRequest) * 2 * qsizetype(sizeof(float)), Qt::Uninitialized);
    auto *dst = reinterpret_cast<float *>(out.data());
    for (int i = 0; i < FramesPerRequest; ++i) {
        float v = 0;
        if (pos < samples) {
            std::memcpy(&v, clip.constData() + pos * qsizetype(sizeof(float)), sizeof(float));
            ++pos;
        }
        dst[2 * i] = v;
        dst[2 * i + 1] = v;
    }
    return out;
}

int ClipPlayback::requests() const
{
    return m_generator ? m_generator->requests : m_lastRequests;
}

void ClipPlayback::startPlaying(const QByteArray &clip)
{
    // An earlier playback is finished first, so its playingEnd() comes before the new clip starts.
    stopPlaying();
    QAudioFormat format;
    format.setSampleRate(SampleRate);
    format.setChannelCount(2);
    format.setSampleFormat(QAudioFormat::Float);
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    m_generator = new Generator(clip, this);
    m_generator->open(QIODevice::ReadOnly);
    if (device.isNull()) {
        // No output device: the sound ends at once.
        finish();
        return;
    }
    m_sink = new QAudioSink(device, format, this);
    // The device's state is read on a timer: the multimedia library is loaded on first use, and
    // its signals are not connected to here.
    m_watch->start();
    m_sink->start(m_generator);
}

void ClipPlayback::finish()
{
    m_watch->stop();
    if (m_sink) {
        QAudioSink *sink = std::exchange(m_sink, nullptr);
        sink->stop();
        sink->deleteLater();
    }
    if (m_generator) {
        m_lastRequests = m_generator->requests;
        m_generator->deleteLater();
        m_generator = nullptr;
    }
    // Emitted last, when both pointers are null and the request count is saved, so a slot sees
    // isPlaying() false and requests() still correct.
    Q_EMIT playingEnd();
}

void ClipPlayback::stopPlaying()
{
    if (!m_sink && !m_generator)
        return;
    finish();
}
