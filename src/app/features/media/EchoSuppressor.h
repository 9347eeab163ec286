#pragma once

#include <QByteArray>

// Takes the sound the member's speakers play out of what the microphone hears (libspeexdsp's
// echo canceller with its residual-echo suppression): the far end is fed as it is played
// (FlvMediaDecoder's output format), the microphone's 16-bit mono samples are cleaned in 20 ms
// frames; a partial frame waits for the next call. Every played stream is fed under its own
// key with its volume: the speakers play them at once, so the echo is their mix, not their
// sequence.
class EchoSuppressor
{
public:
    explicit EchoSuppressor(int sampleRate);
    ~EchoSuppressor();
    EchoSuppressor(const EchoSuppressor &) = delete;
    EchoSuppressor &operator=(const EchoSuppressor &) = delete;

    int sampleRate() const { return m_rate; }
    void farEnd(const QByteArray &playedStereo, const void *stream = nullptr, double volume = 1.0);
    // A stream that stopped playing.
    void farEndGone(const void *stream);
    QByteArray process(const QByteArray &micMono16);

private:
    struct Private;
    Private *d;
    int m_rate;
};
