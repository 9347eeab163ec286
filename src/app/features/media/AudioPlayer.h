#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>

class QAudioSink;
class QIODevice;
class QTimer;

// One played stream's sound on the output device: decoded PCM (FlvMediaDecoder's format) is
// pushed into a Qt Multimedia sink. At most half a second waits; older sound is dropped so a
// stalled device never delays the class. Destroying it silences that stream at once.
class AudioPlayer : public QObject
{
    Q_OBJECT
public:
    explicit AudioPlayer(QObject *parent = nullptr);
    ~AudioPlayer() override;

    void play(const QByteArray &pcm);
    void setVolume(double volume);
    double volume() const { return m_volume; }
    void stop();
    // Drops the sound not yet handed to the device, which plays out what it holds (a fifth of a
    // second at most) and stays open for what comes next.
    void drop() { m_pending.clear(); }
    // False when the machine has no output device (the sound is then dropped).
    bool hasDevice() const { return m_sink != nullptr; }
    qint64 bytesWritten() const { return m_written; }

Q_SIGNALS:
    // What was handed to the device, for the echo suppression.
    void played(const QByteArray &pcm);

private:
    void flush();

    QAudioSink *m_sink = nullptr;
    QPointer<QIODevice> m_io;
    QTimer *m_timer;
    QByteArray m_pending;
    qint64 m_written = 0;
    double m_volume = 1.0;
};
