#include "features/playback/RoomReplay.h"

#include "features/AppContext.h"
#include "features/chat/ChatController.h"
#include "features/classroom/ClassroomController.h"
#include "features/playback/ChatReplay.h"
#include "features/playback/PlaybackBar.h"
#include "features/playback/PlaybackController.h"
#include "features/playback/PlaybackPlayer.h"
#include "features/playback/PlaybackSession.h"
#include "features/playback/TimeCodeSync.h"
#include "features/whiteboard/PointerSharing.h"

#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTimer>
#include <QToolTip>

RoomReplay::RoomReplay(AppContext &context, ClassroomController &classroom, PlaybackController &playback,
                       PlaybackPlayer &player, ChatController &chat, PointerSharing &sharing, QObject *parent)
    : QObject(parent), m_ctx(context), m_classroom(classroom), m_playback(playback), m_player(player),
      m_chat(chat), m_participants(classroom), m_marks(sharing), m_clock(classroom)
{
    setObjectName(QStringLiteral("roomReplay"));
    PageNeighbours &n = m_ctx.neighbours;
    // After the player's own reset and leave.
    auto reset = n.resetPlayback;
    n.resetPlayback = [this, reset] {
        if (reset)
            reset();
        resetPlayback();
    };
    auto stop = n.stopPlayer;
    n.stopPlayer = [this, stop] {
        if (stop)
            stop();
        leave();
    };
    connect(&m_classroom, &ClassroomController::playbackConnected, this, [this] {
        if (m_ctx.nav.isPlayback)
            resetPlayback();
    });

    CueDispatcher &cues = m_player.dispatcher();
    connect(&cues, &CueDispatcher::loginCue, this,
            [this](const QString &name, const QString &role) { m_participants.login(name, role); });
    connect(&cues, &CueDispatcher::logoutCue, this,
            [this](const QString &name, const QString &) { m_participants.logout(name); });
    connect(&cues, &CueDispatcher::pollCue, this,
            [this](const QString &name, const QString &value) { m_participants.poll(name, value); });
    connect(&cues, &CueDispatcher::mouseCue, this,
            [this](double x, double y) { m_marks.playbackMouse(x, y); });
    connect(&cues, &CueDispatcher::pointerCue, this,
            [this](double x, double y) { m_marks.playbackPointer(x, y); });
    connect(&cues, &CueDispatcher::marksHidden, this,
            [this](bool mouse, bool pointer) { m_marks.hide(mouse, pointer); });
    connect(&cues, &CueDispatcher::clockCue, this,
            [this](const QString &payload) { m_clock.playbackClockTimeByString(payload); });
    // Claps, navigation tabs and browsing change nothing on the screen.

    PlaybackTimeline &timeline = m_player.timeline();
    connect(&timeline, &PlaybackTimeline::playWanted, this, [this](bool fresh) {
        if (!fresh)
            return;
        resetPlayback();
        preplayRecordedActions();
    });
    connect(&timeline, &PlaybackTimeline::localLoginReplayDue, this, &RoomReplay::playLocalWBLoginEvents);
    // The end: the connection closes; the member opens the recording again to replay it.
    connect(&timeline, &PlaybackTimeline::recordingEnded, this, [this] { m_playback.session().close(); });
    connect(&m_player, &PlaybackPlayer::seekApplied, this, &RoomReplay::onSeekApplied);
    connect(&m_playback.session().timeCodes(), &TimeCodeSync::resumedAll, this,
            &RoomReplay::restartBandwidthBars);
    connect(&m_classroom, &ClassroomController::playbackBandwidthBarDue, this, [this] {
        if (m_ctx.nav.isPlayback)
            m_participants.addPlaybackBWBar();
    });
}

void RoomReplay::resetPlayback()
{
    m_participants.clear();
    m_marks.hide(true, true);
    m_clock.clear();
    m_replayedLogins.clear();
    ChatReplay(m_chat).clear();
    m_chat.resetForReplay();
    // The volume sliders as a replay starts them (also when they are built later); the speaker's
    // is not the member's to move.
    m_classroom.micVolume = VOLUME_AT_START;
    m_classroom.speakerVolume = VOLUME_AT_START;
    for (const char *name : {"hsMicCntr", "hsSpeakerCntr"}) {
        if (auto *slider = m_ctx.root.findChild<QSlider *>(QLatin1String(name))) {
            const QSignalBlocker quiet(slider);
            slider->setValue(VOLUME_AT_START);
        }
    }
    if (auto *speaker = m_ctx.root.findChild<QSlider *>(QStringLiteral("hsSpeakerCntr")))
        speaker->setEnabled(false);
    showMaterialControls();
    wireBar();
}

void RoomReplay::showMaterialControls()
{
    const bool shown = m_playback.session().showsMaterialControls();
    ClassTools &tools = m_classroom.tools();
    tools.pptDownloadVisible = shown;
    tools.refreshClassTools();
    if (auto *combo = m_ctx.root.findChild<QWidget *>(QStringLiteral("cboxWBPage")))
        combo->setVisible(shown);
}

void RoomReplay::preplayRecordedActions()
{
    const PlaybackState atStart = SeekRebuild::stateAt(m_player.timeline().recording(), 0);
    m_participants.showUsers(atStart.users);
    ChatReplay(m_chat).showLines(atStart.chatLines);
}

QString RoomReplay::formatPlaybackDatatip(double sliderValue) const
{
    return m_player.timeline().formatPlaybackDatatip(sliderValue);
}

void RoomReplay::onSeekApplied()
{
    const PlaybackState &state = m_player.lastSeek();
    m_replayedLogins.clear();
    m_participants.showUsers(state.users);
    m_participants.replayPolls(state.polls);
    m_clock.playbackClockTime(state.clockTime);
    restartBandwidthBars();
    wireBar();
}

void RoomReplay::playLocalWBLoginEvents(double position)
{
    PlaybackTimeline &timeline = m_player.timeline();
    RecordedStreams &streams = m_playback.session().streams();
    // The streams started by these logins stand where the play head counts.
    streams.playbackPlayHeadCounter = timeline.playbackPlayHeadCounter();
    const QStringList cues = SeekRebuild::localLoginCues(timeline.recording(), timeline.curPlayHeadTime(),
                                                         position, m_replayedLogins);
    for (const QString &cue : cues)
        m_player.dispatcher().playbackCuePointEventString(cue);
}

void RoomReplay::restartBandwidthBars()
{
    if (QTimer *bars = m_classroom.timers().bwDispTimer) {
        bars->stop();
        bars->start();
    }
}

void RoomReplay::wireBar()
{
    PlaybackBar *bar = m_player.bar();
    if (!bar || bar == m_wiredBar)
        return;
    m_wiredBar = bar;
    QSlider *slider = bar->hsPlaybackPositionBar;
    // While the thumb is dragged, its tip tells where the replay would go.
    connect(slider, &QSlider::sliderMoved, this, [this, slider](int value) {
        const QString tip = formatPlaybackDatatip(double(value) / PlaybackBar::SliderSteps);
        slider->setToolTip(tip);
        QStyleOptionSlider option;
        option.initFrom(slider);
        option.orientation = slider->orientation();
        option.minimum = slider->minimum();
        option.maximum = slider->maximum();
        option.sliderPosition = value;
        option.sliderValue = value;
        const QRect handle =
            slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
        QToolTip::showText(slider->mapToGlobal(handle.topLeft()), tip, slider);
    });
    connect(slider, &QSlider::sliderReleased, this, [slider] { slider->setToolTip(QString()); });
}

void RoomReplay::leave()
{
    if (QTimer *bars = m_classroom.timers().bwDispTimer)
        bars->stop();
    resetPlayback();
    m_chat.endReplay();
    if (auto *speaker = m_ctx.root.findChild<QSlider *>(QStringLiteral("hsSpeakerCntr")))
        speaker->setEnabled(true);
}
