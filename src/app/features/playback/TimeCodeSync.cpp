#include "features/playback/TimeCodeSync.h"

#include "core/KavantConstants.h"
#include "features/playback/PlaybackNetStream.h"
#include "features/playback/RecordedStreams.h"

using K = KavantConstants;

TimeCodeSync::TimeCodeSync(PlaybackSyncState &sync, RecordedStreams &streams, QObject *parent)
    : QObject(parent), m_sync(sync), m_streams(streams)
{
    m_attendeeWait.setSingleShot(true);
    m_attendeeWait.setInterval(AttendeeWaitMs);
    connect(&m_attendeeWait, &QTimer::timeout, this, &TimeCodeSync::allStudentTimeCodeSyncHandler);
    connect(&m_drift, &QTimer::timeout, this, &TimeCodeSync::timeCodeAdjustHandler);
    connect(&m_streams, &RecordedStreams::forceTimeCodeAdjustHandler, this, &TimeCodeSync::timeCodeAdjustHandler);
    // His cues (board, chat) are played from his login on, not from the next drift check.
    connect(&m_streams, &RecordedStreams::presenterStarted, this, &TimeCodeSync::setAutoSyncAdjustBaseStream);
}

void TimeCodeSync::watch(PlaybackNetStream *stream)
{
    connect(stream, &PlaybackNetStream::startStudentSyncWanted, this,
            [this] { startSyncStudentTimeCodes(m_sync.curPlayHeadTime); });
    connect(stream, &PlaybackNetStream::resumeAllWanted, this, [this] { resumeAll(m_sync.curPlayHeadTime); });
}

void TimeCodeSync::resumeAll(double position)
{
    m_attendeeWait.stop();
    if (resumeAllVideosForPlaybackPosChanged)
        resumeAllVideosForPlaybackPosChanged(position);
    else
        m_streams.resumeAt(position);
    Q_EMIT resumedAll(position);
}

void TimeCodeSync::startSyncStudentTimeCodes(double position)
{
    RecordedStreamPlan &plan = m_streams.plan();
    for (RecordedUser &u : plan.before) {
        if (!u.isLogout && u.ns && !u.ns->isSyncAdjustBase) {
            u.ns->resume();
            u.ns->getTimeCodeFlag = true;
        }
    }
    for (RecordedUser &u : plan.after) {
        if (u.time > position)
            break;
        if (!u.isLogout && u.ns && !u.ns->isSyncAdjustBase) {
            u.ns->resume();
            u.ns->getTimeCodeFlag = true;
        }
    }
    // An attendee that never reports holds nobody up for long.
    m_attendeeWait.start();
}

void TimeCodeSync::allStudentTimeCodeSyncHandler()
{
    resumeAll(m_sync.curPlayHeadTime);
    m_attendeeWait.stop();
}

void TimeCodeSync::timeCodeAdjustHandler()
{
    RecordedStreamPlan &plan = m_streams.plan();
    for (QList<RecordedUser> *list : {&plan.before, &plan.after}) {
        for (RecordedUser &u : *list) {
            if (u.ns)
                u.ns->autoAdjustTimeCode = true;
        }
    }
    setAutoSyncAdjustBaseStream();
}

void TimeCodeSync::setAutoSyncAdjustBaseStream()
{
    if (!m_sync.fromBeginning)
        return;
    RecordedStreamPlan &plan = m_streams.plan();
    PlaybackNetStream *base = nullptr;
    if (plan.presenter && plan.presenter->ns && !plan.presenter->ns->isPaused)
        base = plan.presenter->ns;
    for (QList<RecordedUser> *list : {&plan.before, &plan.after}) {
        for (RecordedUser &u : *list) {
            if (!base && u.ns && !u.ns->isPaused)
                base = u.ns;
        }
    }
    for (PlaybackNetStream *s : m_streams.allStreams())
        s->isSyncAdjustBase = s == base;
}

void TimeCodeSync::resetAutoSyncAdjustBaseStream()
{
    if (!m_sync.fromBeginning)
        return;
    for (PlaybackNetStream *s : m_streams.allStreams())
        s->isSyncAdjustBase = false;
}

void TimeCodeSync::startDriftTimer()
{
    m_drift.setInterval(int(K::TIME_CODE_ADJUST_FREQ));
    if (!m_drift.isActive())
        m_drift.start();
}

void TimeCodeSync::stopDriftTimer()
{
    m_drift.stop();
    m_attendeeWait.stop();
}
