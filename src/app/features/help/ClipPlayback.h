#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QObject>
#include <QPointer>

class QAudioSink;
class QTimer;

// Plays a mono recording of 32-bit float samples at 44.1 kHz through the output device. The
// device asks for sound; each time the buffer runs dry the next 8192 stereo frames are made, every
// sample written twice, left and right (silence once the clip ends). When the clip has nothing
// left no more is made, which ends the sound.
class ClipPlayback : public QObject
{
    Q_OBJECT
public:
    static constexpr int FramesPerRequest = 8192;
    static constexpr int SampleRate = 44100;

    explicit ClipPlayback(QObject *parent = nullptr);
    ~ClipPlayback() override;

    // Starts from the clip's beginning.
    void startPlaying(const QByteArray &clip);
    void stopPlaying();
    bool isPlaying() const { return m_sink != nullptr; }
    // Requests answered so far in this playback.
    int requests() const;

    // The next request's sound (empty when the clip had no bytes left); pos moves on.
    static QByteArray nextStereoBlock(const QByteArray &clip, qsizetype &pos);

Q_SIGNALS:
    // The playback ended or was stopped.
    void playingEnd();

private:
    class Generator;
    void finish();

    QAudioSink *m_sink = nullptr;
    Generator *m_generator = nullptr;
    int m_lastRequests = 0;
    QTimer *m_watch = nullptr;
};
