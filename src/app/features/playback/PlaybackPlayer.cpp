#include "features/playback/PlaybackPlayer.h"

#include "core/KavantConstants.h"
#include "features/AppContext.h"
#include "features/AppShell.h"
#include "features/chat/ChatController.h"
#include "features/classroom/ClassroomController.h"
#include "features/playback/PlaybackBar.h"
#include "features/playback/PlaybackController.h"
#include "features/playback/PlaybackNetStream.h"
#include "features/playback/PlaybackSession.h"
#include "features/playback/PlaybackVideo.h"
#include "features/playback/RecordedStreams.h"
#include "features/playback/TimeCodeSync.h"
#include "features/playback/core/EventFileParser.h"
#include "widgets/VideoDisplay.h"
#include "widgets/VideoSurface.h"

#include <QBoxLayout>
#include <QTimer>

using K = KavantConstants;

namespace {
RecordedUser userOf(const RecordEvent &e)
{
    RecordedUser u;
    u.name = e.name;
    u.publishName = e.publishName;
    u.time = e.time;
    u.volume = e.volume;
    u.streamFileFormatPrefix = e.streamFileFormatPrefix;
    u.streamFileFormat = e.streamFileFormat;
    u.delayAdjustTime = e.delayAdjustTime;
    u.isLogout = e.isLogout;
    u.hasUsed = e.hasUsed;
    return u;
}
} // namespace

PlaybackPlayer::PlaybackPlayer(AppContext &context, AppShell &shell, ClassroomController &classroom,
                               PlaybackController &playback, ChatController &chat, QObject *parent)
    : QObject(parent), m_ctx(context), m_shell(shell), m_classroom(classroom), m_playback(playback), m_chat(chat)
{
    setObjectName(QStringLiteral("playbackPlayer"));
    PlaybackSession &session = m_playback.session();
    PageNeighbours &n = m_ctx.neighbours;
    n.getPlaybackInfo = [this](const QString &fileName) { open(fileName); };
    n.resetPlayback = [this] { reset(); };
    auto previous = n.stopPlayer;
    n.stopPlayer = [this, previous] {
        if (previous)
            previous();
        leave();
    };

    m_timeline.setHooks({[this] {
                             PlaybackNetStream *p = presenter();
                             return p ? p->time() : 0.0;
                         },
                         [this] {
                             PlaybackNetStream *p = presenter();
                             // The server says complete once it sent the last data; the
                             // recording ends when that has been played out too.
                             return p && p->stoppedFlag && p->bufferLength() < 0.5;
                         }});

    connect(&session, &PlaybackSession::eventFileLoaded, this, &PlaybackPlayer::onEventFile);
    connect(&session, &PlaybackSession::streamsReady, this, &PlaybackPlayer::onStreamsReady);
    connect(&session, &PlaybackSession::streamLengthArrived, this, [this](double seconds) {
        if (!m_opened)
            return;
        m_chat.setReady(true);
        m_timeline.getStreamLengthFromSrvr(PlaybackTimeline::PLAYBACK_USER, seconds);
    });
    connect(&session, &PlaybackSession::cuePointEvent, this,
            [this](const QString &text) {
                if (m_opened)
                    m_dispatcher.playbackCuePointEventString(text, true);
            });
    connect(&session, &PlaybackSession::failed, this, [this] {
        m_timeline.playHeadTimer().stop();
        m_timeline.autoStartTimer().stop();
        if (m_bar)
            m_bar->setPlayEnabled(false);
    });

    // The timeline's wishes to the streams.
    connect(&m_timeline, &PlaybackTimeline::playWanted, this, [this](bool fresh) {
        if (fresh)
            m_playback.session().play();
        else
            m_playback.session().resume();
    });
    connect(&m_timeline, &PlaybackTimeline::pauseWanted, this, [this] {
        ++m_seekGeneration;
        m_playback.session().pause();
    });
    connect(&m_timeline, &PlaybackTimeline::stopWanted, this, [this] {
        ++m_seekGeneration;
        m_playback.session().stop();
    });
    connect(&m_timeline, &PlaybackTimeline::seekWanted, this, &PlaybackPlayer::applySeek);

    // The dispatcher's cues to the room.
    connect(&m_dispatcher, &CueDispatcher::streamCue, this, &PlaybackPlayer::onStreamCue);
    connect(&m_dispatcher, &CueDispatcher::chatCue, this, [this](const QString &payload) { m_chat.showCue(payload); });
}

PlaybackPlayer::~PlaybackPlayer() = default;

void PlaybackPlayer::open(const QString &fileName)
{
    ensureBar();
    showPlaybackControls(true);
    m_opened = true;
    m_playback.session().open(fileName, m_classroom.userSn, m_classroom.compStatus);
}

void PlaybackPlayer::reset()
{
    m_timeline.playHeadTimer().stop();
    m_timeline.autoStartTimer().stop();
    m_timeline.jumpTimer().stop();
    m_timeline.setRecording(ParsedRecording());
    m_lastSeek = PlaybackState();
    m_chat.setReady(false);
    m_chat.clear();
    if (m_bar) {
        m_bar->setPlayEnabled(false);
        m_bar->showPlayStatus(PlaybackTimeline::VIDEO_PLAY);
        m_bar->showDuration(m_timeline.durationLabel());
    }
}

void PlaybackPlayer::leave()
{
    m_opened = false;
    reset();
    if (m_tile) {
        if (m_classroom.participants().mainVideo() == m_tile)
            m_classroom.participants().removeMainVideo(false);
        if (m_classroom.presenterVideo == m_tile)
            m_classroom.presenterVideo = nullptr;
        m_tile->deleteLater();
        m_tile = nullptr;
    }
    showPlaybackControls(false);
}

void PlaybackPlayer::ensureBar()
{
    if (m_bar)
        return;
    QWidget *panel = m_classroom.participants().participantPanel();
    m_bar = new PlaybackBar(m_shell, panel);
    if (auto *box = qobject_cast<QBoxLayout *>(panel->layout()))
        box->addWidget(m_bar);
    connect(m_bar, &PlaybackBar::playClicked, &m_timeline, &PlaybackTimeline::playback);
    connect(m_bar, &PlaybackBar::stopClicked, &m_timeline, &PlaybackTimeline::stop);
    connect(m_bar, &PlaybackBar::positionChosen, this,
            [this](double value) { m_timeline.playbackPosChangeHandler(value); });
    connect(&m_timeline, &PlaybackTimeline::playEnabled, m_bar, &PlaybackBar::setPlayEnabled);
    connect(&m_timeline, &PlaybackTimeline::durationChanged, m_bar,
            [this] { m_bar->showDuration(m_timeline.durationLabel()); });
    connect(&m_timeline, &PlaybackTimeline::positionShown, m_bar, &PlaybackBar::showPosition);
    connect(&m_timeline, &PlaybackTimeline::playStatusChanged, m_bar,
            [this](PlaybackTimeline::PlayStatus status) { m_bar->showPlayStatus(int(status)); });
}

void PlaybackPlayer::showPlaybackControls(bool on)
{
    if (m_bar)
        m_bar->setVisible(on);
    // The microphone bar gives way to the playback bar while a recording plays.
    if (QWidget *mic = m_classroom.participants().participantPanel()->findChild<QWidget *>(QStringLiteral("micControls")))
        mic->setVisible(!on);
}

void PlaybackPlayer::onEventFile(const QStringList &lines)
{
    if (!m_opened)
        return;
    PlaybackSession &session = m_playback.session();
    ParsedRecording rec = EventFileParser::processWBFile(lines, session.info().playbackStartWithAttendees);
    if (!rec.ok()) {
        m_shell.removeSpinner();
        m_shell.errorText(m_shell.bundleText(rec.errorKey));
        session.close();
        return;
    }
    m_dispatcher.setRecording(rec.playbackStartFromBeginning, rec.readLocalWBEventsOnlyFlag,
                              rec.readLocalWBEventTypes);
    const RecordedStreamPlan plan = planOf(rec);
    PlaybackSession::Kind kind;
    kind.withTimeCode = rec.recordingWithTimeCode;
    kind.webcast = rec.isPlaybackWebcastSession;
    kind.fromBeginning = rec.playbackStartFromBeginning;
    kind.readLocalWBEvents = rec.readLocalWBEventsFlag;
    m_timeline.setRecording(std::move(rec));
    session.startStreams(plan, kind);
    m_shell.removeSpinner();
}

RecordedStreamPlan PlaybackPlayer::planOf(const ParsedRecording &rec)
{
    RecordedStreamPlan plan;
    if (rec.presenterRecordEvent) {
        plan.presenter = userOf(*rec.presenterRecordEvent);
        plan.presenter->time = 0;
    }
    for (const RecordEvent &e : rec.beforePlaybackStreamList)
        plan.before.append(userOf(e));
    for (const RecordEvent &e : rec.afterPlaybackStreamList)
        plan.after.append(userOf(e));
    for (const RecordEvent &e : rec.list(QStringLiteral("r"))) {
        const QString action = e.isLogout ? QStringLiteral("o") : e.action;
        plan.logins.append({e.time, e.name, action, e.role});
    }
    plan.playbackTimeBase = rec.playbackTimeBase;
    plan.startTimeGap = rec.startTimeGap;
    return plan;
}

void PlaybackPlayer::onStreamsReady(PlaybackNetStream *presenterStream)
{
    if (!presenterStream || !m_opened)
        return;
    if (!m_tile) {
        m_tile = new VideoDisplay;
        const QString name = m_timeline.recording().presenterName();
        m_tile->userName = m_timeline.recording().presenterRecordEvent
                               ? m_timeline.recording().presenterRecordEvent->publishName
                               : name;
        m_tile->setObjectName(m_tile->userName);
        m_tile->displayName = name;
        m_tile->isPresenter = true;
        m_tile->recorded = true;
        connect(&m_playback.video(), &PlaybackVideo::pictureChanged, m_tile,
                [tile = m_tile.data()](const PictureFrame &picture) { tile->video()->showPicture(picture); });
    }
    m_classroom.participants().showMainVideo(m_tile, false);
    m_classroom.presenterVideo = m_tile;
}

PlaybackNetStream *PlaybackPlayer::presenter() const
{
    return const_cast<PlaybackPlayer *>(this)->m_playback.session().streams().presenterStream();
}

PlaybackNetStream *PlaybackPlayer::streamOf(const SeekStream &s) const
{
    RecordedStreams &streams = const_cast<PlaybackPlayer *>(this)->m_playback.session().streams();
    switch (s.kind) {
    case SeekStream::Presenter:
        return streams.presenterStream();
    case SeekStream::Before:
        return s.index >= 0 && s.index < streams.plan().before.size() ? streams.plan().before[s.index].ns.data()
                                                                        : nullptr;
    case SeekStream::After:
        return s.index >= 0 && s.index < streams.plan().after.size() ? streams.plan().after[s.index].ns.data()
                                                                       : nullptr;
    }
    return nullptr;
}

void PlaybackPlayer::onStreamCue(CueDispatcher::StreamAction action, const QString &name)
{
    RecordedStreams &streams = m_playback.session().streams();
    switch (action) {
    case CueDispatcher::StreamAction::PlayBeforeAfter:
        streams.playBeforeAfterRecordedStream(name);
        break;
    case CueDispatcher::StreamAction::PlayAfter:
        streams.playAfterRecordedStream(name);
        break;
    case CueDispatcher::StreamAction::PlayPresenter:
        streams.playPresenterRecordedStream(name);
        break;
    case CueDispatcher::StreamAction::RemovePresenter:
        streams.removePlaybackPresenter(name);
        break;
    case CueDispatcher::StreamAction::RemoveBeforeAfter:
        streams.removePlaybackBeforeAfterUser(name);
        break;
    case CueDispatcher::StreamAction::RemoveUser:
        streams.removePlaybackUser(name);
        break;
    }
}

void PlaybackPlayer::applySeek(double position)
{
    if (!m_timeline.hasPresenter() || !presenter())
        return;
    const PlaybackState state = SeekRebuild::stateAt(m_timeline.recording(), position);
    PlaybackSession &session = m_playback.session();
    RecordedStreams &streams = session.streams();
    PlaybackSyncState &sync = session.syncState();
    m_timeline.seekStarted(position);
    // The label and the slider show the sought position at once, not at the next second.
    if (!m_timeline.setPlaybackPositionLabel(position))
        return;
    sync.curPlayHeadTime = position;
    sync.timeCodeAdjustedMap.clear();
    // A from-the-beginning recording chooses its sync base anew: the presenter when online.
    session.timeCodes().resetAutoSyncAdjustBaseStream();
    if (state.presenterTimeCodeReset)
        sync.syncAdjustBaseCurTimeCode = -1;
    for (PlaybackNetStream *ns : streams.allStreams())
        ns->pause();
    for (const SeekStream &s : state.streams) {
        PlaybackNetStream *ns = streamOf(s);
        if (!ns || !s.touched)
            continue;
        if (s.kind == SeekStream::Before && s.index < streams.plan().before.size()) {
            streams.plan().before[s.index].isLogout = s.isLogout;
            streams.plan().before[s.index].hasUsed = s.hasUsed;
        } else if (s.kind == SeekStream::After && s.index < streams.plan().after.size()) {
            streams.plan().after[s.index].isLogout = s.isLogout;
            streams.plan().after[s.index].hasUsed = s.hasUsed;
        } else if (s.kind == SeekStream::Presenter && streams.plan().presenter) {
            streams.plan().presenter->isLogout = s.isLogout;
            streams.plan().presenter->hasUsed = s.hasUsed;
            ns->isSyncAdjustBase = s.syncBase;
        }
        // Every stream goes straight to its place; the drift checks keep them together after.
        // A seek starts again with the short buffer: the expanded one would hold the picture
        // until most of the recording had come in again.
        if (s.seek) {
            ns->setBufferTime(K::PLAYBACK_START_BUFFER_LEN);
            ns->seek(s.seekTo);
        }
    }
    sync.timeCodeAdjustedMap.clear();
    // The streams resume once the server has answered the pause and the seek: a resume sent
    // with them races the pause of a play just asked (the automatic start seeks at once).
    const int generation = ++m_seekGeneration;
    QTimer::singleShot(SeekResumeDelayMs, this, [this, generation, state] {
        if (generation != m_seekGeneration || !m_playback.session().isOpen() ||
            m_timeline.playStatus() != PlaybackTimeline::VIDEO_PAUSE)
            return;
        for (const SeekStream &s : state.streams) {
            PlaybackNetStream *ns = streamOf(s);
            // A presenter offline at the position stays paused until its login comes.
            if (ns && s.touched && s.resume)
                ns->resume();
        }
    });
    m_chat.showLines(state.chatLines);
    m_lastSeek = state;
    m_timeline.restartPlayHead();
    Q_EMIT seekApplied(position);
}
