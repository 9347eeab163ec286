#pragma once

#include "rtmp/AmfValue.h"
#include "rtmp/CommandHandler.h"
#include "rtmp/FlvTag.h"
#include "rtmp/RtmpConnection.h"

#include <QMutex>
#include <QObject>
#include <QPointer>

#include <atomic>

#include <functional>

namespace rtmp {

class RearmTimer;

// A stream on a connection: publish (live, record, append) or play, with the player's view of
// buffer, time and status events. Media stays opaque: FLV-style tags in and out.
class NetStream : public QObject, public CommandHandler, private StreamMessageReceiver, private MediaTap
{
    Q_OBJECT
public:
    // Asks the server for a stream at once; calls made before the stream exists wait for it.
    explicit NetStream(RtmpConnection *connection, QObject *parent = nullptr);
    ~NetStream() override;

    quint32 streamId() const { return m_streamId; }
    bool isReady() const { return m_streamId != 0; }

    // type: "live" (default), "record" or "append".
    void publish(const QString &name, const QString &type = QStringLiteral("live"));
    // start in seconds: -2 live or recorded, -1 live only, >= 0 recorded from there; length in
    // seconds, -1 to the end.
    void play(const QString &name, double start = -2, double length = -1, bool reset = true);
    void pause();
    void resume();
    void togglePause();
    void seek(double seconds);
    // Stops publishing or playing and gives the stream back to the server.
    void close();

    void receiveAudio(bool on);
    void receiveVideo(bool on);
    // Video frames per second the server should send; negative asks for every frame.
    void receiveVideoFPS(double fps);
    double receivedVideoFPS() const { return m_receiveFps; }

    // The played stream's audio and video go to handler from now on instead of tagReceived, as
    // views of the reader's blocks, called where the connection reads: on its media I/O thread
    // once it reads on one (this thread then sleeps through the media), before that on this
    // thread. Data tags, status events and the buffer's events stay on this thread. Returns once
    // no call to the handler set before runs; an empty handler goes back to tagReceived.
    using MediaHandler = std::function<void(const FlvTag &)>;
    void setMediaHandler(MediaHandler handler);

    // Read on the media I/O thread, the media may also wait to be read together for as long as
    // the buffer time, up to MaxGatherMs while they flow: fewer wake-ups, and the player holds
    // them that long anyway. A buffer time of 0 has them read as they arrive, unless the player
    // asks for gathering itself (setReadGathering).
    static constexpr int MaxGatherMs = 100;
    void setBufferTime(double seconds);
    // A live player that spaces its media out again by their time stamps (a class tile, buffer
    // 0) may have them gathered too, for up to ms while they flow: its reads wake that much less
    // often, and it shows each picture that much later. The larger of this and the buffer's
    // gathering applies; 0 leaves only the buffer's. A tile's tick is a buffered player's longest:
    // where a wake-up is dear, 80 ms cost a fifth more CPU for 20 ms less delay.
    static constexpr int PacedGatherMs = MaxGatherMs;
    void setReadGathering(int ms);
    // How long the media may wait to be read together now, in ms.
    int readGatheringMs() const { return m_gatherMs.load(std::memory_order_relaxed); }
    double bufferTime() const { return m_bufferTime; }
    // Seconds of media received ahead of the play head.
    double bufferLength() const;
    // The play head in seconds (publishing: the last timestamp sent).
    double time() const;
    // Kept for the media layer, which applies it when it plays the audio.
    void setVolume(double volume) { m_volume = qBound(0.0, volume, 1.0); }
    double volume() const { return m_volume; }
    bool isPaused() const { return m_paused; }

    // Publishing: a data message to every player of the stream, and metadata kept by the
    // server for late joiners ("@setDataFrame").
    void send(const QString &handler, const QList<AmfValue> &args = {});
    void setMetaData(const AmfValue &metadata);
    // Publishing: one audio, video or script tag.
    void sendTag(const FlvTag &tag);
    // Bytes handed to the connection that have not left yet (the connection's, so every
    // stream on it shares them).
    qint64 queuedOutputBytes() const { return m_connection ? m_connection->queuedOutputBytes() : 0; }

    bool handleCommand(RtmpConnection *connection, const RtmpMessage &message, const QString &name,
                       double transactionId, const QList<AmfValue> &args) override;

Q_SIGNALS:
    void ready();
    // Every status event: info has "code", "level", "description" and what else the server sent.
    void netStatus(const rtmp::AmfValue &info);
    // Data messages: onMetaData, onCuePointEvent, onTimeCodeEvent, onPlayStatus...
    void dataReceived(const QString &handler, const QList<rtmp::AmfValue> &args);
    void tagReceived(const rtmp::FlvTag &tag);

private:
    void whenReady(std::function<void()> action);
    void command(const QString &name, const QList<AmfValue> &args);
    void streamMessage(const RtmpMessage &message) override { onMessage(message); }
    void onMessage(const RtmpMessage &message);
    void onMedia(const FlvTag &tag);
    // The media from the tap, where the connection reads.
    void media(const RtmpMessage &message) override;
    qint64 dueAtMs() const override;
    void due(qint64 nowMs) override;
    int gatherMs() const override { return m_gatherMs.load(std::memory_order_relaxed); }
    void updateTap();
    // The player clock's step for a media tag; true when the buffer just filled. Under m_clock.
    bool clockTag(quint32 timestamp, qint64 nowNs);
    // When the head would catch up with the data, in ms of the steady clock. Under m_clock.
    qint64 drainAtMs(qint64 nowNs) const;
    void emitStatus(const QString &code, const QString &level, const QString &description = {});
    void handleStatus(const AmfValue &info);
    void tick();
    void flushBuffer();
    void armDrainTimer();
    void resetBuffer(double headSeconds);
    quint32 headMs() const;
    quint32 headMsAt(qint64 nowNs) const;
    void sendBufferLength();

    QPointer<RtmpConnection> m_connection;
    quint32 m_streamId = 0;
    bool m_creating = false;
    QList<std::function<void()>> m_queued;
    enum class Mode
    {
        Idle,
        Publishing,
        Playing
    } m_mode = Mode::Idle;

    double m_bufferTime = 0.1;
    double m_volume = 1.0;
    double m_receiveFps = -1;
    bool m_paused = false;
    // Player clock: the head moves in real time while playing and the buffer holds data.
    bool m_buffering = true;
    bool m_haveData = false;
    bool m_ended = false;
    quint32 m_headBase = 0;
    // When the head started moving, in ns of the steady clock; -1 while it stands.
    qint64 m_headStart = -1;
    quint32 m_lastTimestamp = 0;
    quint32 m_sentTimestamp = 0;
    quint32 m_seekTarget = 0;
    RearmTimer *m_timer;
    qint64 m_drainAt = 0;
    // Whether m_timer runs, kept here: asking the timer costs a look into its private data per tag.
    bool m_drainArmed = false;
    MediaHandler m_mediaHandler;
    bool m_tapped = false;
    // The player clock (mode, pause, buffer and head) is shared with the media I/O thread.
    mutable QMutex m_clock;
    // On the media I/O thread the head's catching up is found by its reading loop, not m_timer.
    qint64 m_tapDueAt = -1;
    // What the buffer time lets the media I/O thread gather, in ms.
    std::atomic<int> m_gatherMs{gatherFor(0.1)};
    int m_pacedGatherMs = 0;
    static int gatherFor(double bufferSeconds) { return int(qMin(bufferSeconds * 1000, double(MaxGatherMs))); }
    void updateGathering();
};

} // namespace rtmp
