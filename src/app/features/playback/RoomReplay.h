#pragma once

#include "features/playback/ClockReplay.h"
#include "features/playback/MarksReplay.h"
#include "features/playback/ReplayParticipants.h"

#include <QObject>
#include <QPointer>
#include <QSet>

class ChatController;
class ClassroomController;
class PlaybackBar;
class PlaybackController;
class PlaybackPlayer;
class PointerSharing;
struct AppContext;

// The replayed room around the streams and the board: the participant list with its polls and
// bandwidth bars, the mouse and pointer marks, the class clock, the slider's tip, the screen's
// reset when a recording opens, the fresh start from the stopped state, the logins that ride on
// the play head of a from-the-beginning recording, and the end of a recording. It only wires the
// dispatcher's cues, the timeline and each seek to its pieces.
class RoomReplay : public QObject
{
    Q_OBJECT
public:
    RoomReplay(AppContext &context, ClassroomController &classroom, PlaybackController &playback,
               PlaybackPlayer &player, ChatController &chat, PointerSharing &sharing,
               QObject *parent = nullptr);

    // The classroom screen for a recording: no participant, no mark, no clock, the chat empty.
    void resetPlayback();
    // The room at time 0 (the play from the stopped state).
    void preplayRecordedActions();
    // The slider's tip for a slider value (0..10).
    QString formatPlaybackDatatip(double sliderValue) const;

    ReplayParticipants &participants() { return m_participants; }
    ClockReplay &clock() { return m_clock; }
    static constexpr int VOLUME_AT_START = 6;

private:
    // The page combo and the material download buttons, for a member whose serial is known.
    void showMaterialControls();
    void onSeekApplied();
    void playLocalWBLoginEvents(double position);
    void restartBandwidthBars();
    void wireBar();
    void leave();

    AppContext &m_ctx;
    ClassroomController &m_classroom;
    PlaybackController &m_playback;
    PlaybackPlayer &m_player;
    ChatController &m_chat;
    ReplayParticipants m_participants;
    MarksReplay m_marks;
    ClockReplay m_clock;
    // The login list's cues the play head has replayed since the last seek.
    QSet<int> m_replayedLogins;
    QPointer<PlaybackBar> m_wiredBar;
};
