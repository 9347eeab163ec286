#pragma once

#include "features/playback/ChatReplay.h"
#include "features/playback/PlaybackBar.h"
#include "features/playback/core/CueDispatcher.h"
#include "features/playback/core/PlaybackTimeline.h"
#include "features/playback/core/SeekRebuild.h"

#include <QObject>
#include <QPointer>

#include "widgets/VideoDisplay.h"

class AppShell;
class ChatController;
class ClassroomController;
class PlaybackController;
class PlaybackNetStream;
struct AppContext;
struct RecordedStreamPlan;

// The player of a recording on the class page: it opens the replay for the playback entries,
// hands the event file to the parser and the timeline, the stream length and the sync base's
// cues to the timeline and the dispatcher, the timeline's wishes to the recorded streams, and
// shows the replay: the consultant's video as the main video, the chat lines and the playback
// bar in place of the microphone bar. A seek applies the room as it was at that position.
class PlaybackPlayer : public QObject
{
    Q_OBJECT
public:
    static constexpr int SeekResumeDelayMs = 300;

    PlaybackPlayer(AppContext &context, AppShell &shell, ClassroomController &classroom,
                   PlaybackController &playback, ChatController &chat, QObject *parent = nullptr);
    ~PlaybackPlayer() override;

    // The recording lookup and everything after it (the class entry's playback step).
    void open(const QString &fileName);
    // Back to no replay: timers stopped, video, chat and bar cleared.
    void reset();

    PlaybackTimeline &timeline() { return m_timeline; }
    CueDispatcher &dispatcher() { return m_dispatcher; }
    PlaybackBar *bar() const { return m_bar; }
    VideoDisplay *videoTile() const { return m_tile; }
    // The state the last seek applied.
    const PlaybackState &lastSeek() const { return m_lastSeek; }

    // Streams and plan from a parsed recording.
    static RecordedStreamPlan planOf(const ParsedRecording &recording);

Q_SIGNALS:
    void seekApplied(double position);

private:
    void onEventFile(const QStringList &lines);
    void onStreamsReady(PlaybackNetStream *presenter);
    void onStreamCue(CueDispatcher::StreamAction action, const QString &name);
    void applySeek(double position);
    void leave();
    void ensureBar();
    void showPlaybackControls(bool on);
    PlaybackNetStream *presenter() const;
    PlaybackNetStream *streamOf(const SeekStream &s) const;

    AppContext &m_ctx;
    AppShell &m_shell;
    ClassroomController &m_classroom;
    PlaybackController &m_playback;
    ChatReplay m_chat;
    PlaybackTimeline m_timeline;
    CueDispatcher m_dispatcher;
    PlaybackState m_lastSeek;
    QPointer<PlaybackBar> m_bar;
    QPointer<VideoDisplay> m_tile;
    int m_seekGeneration = 0;
    // Only a replay the player opened is shown and driven by it (the session can be run alone).
    bool m_opened = false;
};
