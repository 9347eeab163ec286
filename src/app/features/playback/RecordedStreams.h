#pragma once

#include "features/playback/PlaybackSyncState.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

#include "features/playback/PlaybackNetStream.h"

namespace rtmp {
class NetConnection;
}

// One recorded user of a replay as the event file describes it.
struct RecordedUser
{
    QString name;        // the login name before "~"
    QString publishName; // the whole login name
    // Normal recordings: the presenter 0, before-list users their first login in epoch ms,
    // after-list users their first login in timeline seconds.
    double time = 0;
    double volume = 1;
    QString streamFileFormatPrefix;
    QString streamFileFormat;
    double delayAdjustTime = 0;
    bool isLogout = false;
    bool hasUsed = false;
    QPointer<PlaybackNetStream> ns;
};

// A login ("r") or logout ("o") of the recording, in file order.
struct LoginCue
{
    double time = 0; // timeline seconds, negative before the time base
    QString name;    // before "~"
    QString action;  // "r" or "o"
    QString role;    // "1" presenter, "0" attendee
};

// What the event file's reading hands the stream side.
struct RecordedStreamPlan
{
    std::optional<RecordedUser> presenter;
    QList<RecordedUser> before;
    QList<RecordedUser> after;
    QList<LoginCue> logins;
    double playbackTimeBase = 0; // epoch ms of timeline 0
    double startTimeGap = 0;     // seconds of the presenter's stream before timeline 0
};

// The recorded users' streams on the playback connection: their names, where each stands on the
// timeline, and play, pause, resume and stop over all of them, with the login and logout cues
// that start and pause attendees.
class RecordedStreams : public QObject
{
    Q_OBJECT
public:
    explicit RecordedStreams(PlaybackSyncState &sync, QObject *parent = nullptr);
    ~RecordedStreams() override;

    // The recording: room id, session serial, whether attendee streams are named by the whole
    // login name (lookup valid "2").
    void setRecording(const QString &roomId, const QString &sessionSn, bool includeSN);
    // Takes the plan; streams made before are closed.
    void setPlan(const RecordedStreamPlan &plan);
    const RecordedStreamPlan &plan() const { return m_plan; }
    RecordedStreamPlan &plan() { return m_plan; }

    QString presenterStreamName() const;
    QString attendeeStreamName(const RecordedUser &user) const;

    // Creates and positions every stream, in the order before list, after list, presenter.
    void preload(rtmp::NetConnection *connection);
    void preloadRecordedStreamForPresenter();
    void seekRecordedStreamBeforePresenter();
    void seekRecordedStreamAfterPresenter();

    void pauseRecordedStreamForPresenter();
    void pauseRecordedStreamBeforePresenter(const QString &name = {});
    void pauseRecordedStreamAfterPresenter(const QString &name = {});
    void resumeRecordedStreamForPresenter();
    void resumeRecordedStreamBeforePresenter();
    void playRecordedStreamBeforePresenter() { resumeRecordedStreamBeforePresenter(); }
    void resumeRecordedStreamAfterPresenter();
    // Only the attendees who logged in at the time base.
    void playRecordedStreamAfterPresenter();
    void resetRecordedStreamForPresenter();
    void resetRecordedStreamBeforePresenter();
    void resetRecordedStreamAfterPresenter();

    // The player's play (from the stopped state), pause, resume and stop over every stream.
    void playAll();
    void pauseAll();
    void resumeAll();
    // Resumes the streams of the users online at a position: the presenter, the before list,
    // the after-list users logged in by then (none marked offline).
    void resumeAt(double position);
    void stopAll();

    // Login and logout cues.
    void playAfterRecordedStream(const QString &loginName);
    void playPresenterRecordedStream(const QString &loginName);
    void playBeforeAfterRecordedStream(const QString &loginName);
    void removePlaybackUser(const QString &loginName, bool pause = true);
    void removePlaybackPresenter(const QString &loginName, bool pause = true);
    void removePlaybackBeforeAfterUser(const QString &loginName, bool pause = true);

    // The user's online seconds before position p (timeline seconds).
    double findElapseTime(const QString &name, double p) const;
    // The user's offline seconds up to the time base.
    double offlineSecondsBeforeBase(const QString &name) const;

    double playbackPlayHeadCounter = 0;

    PlaybackNetStream *presenterStream() const;
    QList<PlaybackNetStream *> allStreams() const;
    void closeStreams();

    static QString baseName(const QString &loginName);

Q_SIGNALS:
    // A stream was made (the session wires its signals).
    void streamCreated(PlaybackNetStream *stream);
    // The presenter's stream is there: the player panel shows it.
    void presenterStreamReady(PlaybackNetStream *stream);
    // The presenter's login started his stream (from-the-beginning recordings).
    void presenterStarted();
    // An attendee started in a from-the-beginning recording: one drift run 2 s later.
    void forceTimeCodeAdjustHandler();

private:
    PlaybackNetStream *makeStream(const RecordedUser &user, bool presenter);
    static bool pauseByName(QList<RecordedUser> &list, const QString &name);

    PlaybackSyncState &m_sync;
    rtmp::NetConnection *m_connection = nullptr;
    QString m_roomId;
    QString m_sessionSn;
    bool m_includeSN = false;
    RecordedStreamPlan m_plan;
};
