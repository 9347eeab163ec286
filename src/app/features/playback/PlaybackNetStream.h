#pragma once

#include "features/playback/PlaybackSyncState.h"
#include "rtmp/NetStream.h"

#include <QList>
#include <QString>
#include <QTimer>

#include <functional>

namespace rtmp {
class AmfValue;
}

// One user's recorded stream of a replay, on the playback connection: its buffer follows its
// status, it remembers its last seek, reports the end, relays the cue events it carries when it
// is the sync base, and lines itself up with the sync base by the time codes after a seek and at
// each drift check.
class PlaybackNetStream : public rtmp::NetStream
{
    Q_OBJECT
public:
    static constexpr int ReleaseCheckMs = 50;
    static constexpr qsizetype MaxPendingData = 100000;

    PlaybackNetStream(const QString &name, rtmp::RtmpConnection *connection, PlaybackSyncState &sync,
                      bool presenter = false, QObject *parent = nullptr);

    QString name;
    bool isSyncAdjustBase = false;
    bool isPaused = false;
    bool seekTimeCodeEnabled = false;
    bool getTimeCodeFlag = false;
    bool resumeFlag = false;
    double seekOffset = 0;
    double timeCodeForSeek = 0;
    double delayAdjustTime = 0;
    bool autoAdjustTimeCode = false;
    bool stoppedFlag = false;

    void pause();
    void resume();
    // A plain seek, in seconds.
    void seek(double seconds);
    // The time-code seek: a sync base then plays until its next time code.
    void seek1(double seconds);

    // The stream's data messages and status events (connected at construction; public for the
    // peers that feed them).
    void onTimeCodeEvent(double timeCode);
    void onCuePointEvent(const QString &text);
    void onStatusCode(const QString &code);

Q_SIGNALS:
    // A recording cue event of the sync base, for the dispatcher.
    void cuePointEvent(const QString &text);
    // After a seek: the sync base reported, attendees are left to align.
    void startStudentSyncWanted();
    // After a seek: everything is aligned, play on.
    void resumeAllWanted();
    // The buffer length changed (showPlaybackText).
    void bufferChanged(double seconds);
    void playComplete();

private:
    void onData(const QString &handler, const QList<rtmp::AmfValue> &args);
    void onTag(const rtmp::FlvTag &tag);
    void dispatch(const QString &handler, const QList<rtmp::AmfValue> &args);
    // The data messages the play head has reached, in their order.
    void releaseData();
    void whenStreamReady(const std::function<void()> &action);

    PlaybackSyncState &m_sync;
    // The server sends ahead of the play head by up to the buffer's lead: cues and time codes
    // wait here until the head reaches their time, as the recording had them.
    struct PendingData
    {
        quint32 at = 0;
        QString handler;
        QList<rtmp::AmfValue> args;
    };
    QList<PendingData> m_pending;
    QTimer m_release;
};
