#pragma once

#include "features/playback/PlaybackSyncState.h"

#include <QObject>
#include <QTimer>

#include <functional>

class PlaybackNetStream;
class RecordedStreams;

// The replay's side of the time codes: after a seek the attendees are woken to report their own
// time code (the alignment ends when all did, or after 5 s); every drift period each attendee is
// checked against the sync base and moved when it drifted by 3 s or more. The drift timer runs
// while a replay is open and stops when it is left.
class TimeCodeSync : public QObject
{
    Q_OBJECT
public:
    static constexpr int AttendeeWaitMs = 5000;

    TimeCodeSync(PlaybackSyncState &sync, RecordedStreams &streams, QObject *parent = nullptr);

    // What resumes every stream at a position (the seek rebuild's); without one the streams of
    // the users online there are resumed where they stand. Either way the attendee wait stops.
    std::function<void(double position)> resumeAllVideosForPlaybackPosChanged;

    // Wires a new stream's alignment signals.
    void watch(PlaybackNetStream *stream);

    void startSyncStudentTimeCodes(double position);
    void allStudentTimeCodeSyncHandler();
    void resumeAll(double position);

    void timeCodeAdjustHandler();
    void setAutoSyncAdjustBaseStream();
    void resetAutoSyncAdjustBaseStream();

    // The drift timer (TIME_CODE_ADJUST_FREQ ms).
    void startDriftTimer();
    void stopDriftTimer();
    bool isDriftTimerActive() const { return m_drift.isActive(); }
    bool isAttendeeWaitActive() const { return m_attendeeWait.isActive(); }

Q_SIGNALS:
    // Everything plays on after an alignment (the play head restarts).
    void resumedAll(double position);

private:
    PlaybackSyncState &m_sync;
    RecordedStreams &m_streams;
    QTimer m_attendeeWait;
    QTimer m_drift;
};
