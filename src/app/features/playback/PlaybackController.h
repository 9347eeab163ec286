#pragma once

#include <QObject>

class AppShell;
class ClassroomController;
class PlaybackSession;
class PlaybackVideo;
class ReplaySound;
struct AppContext;

// The playback room: one replay session on the classroom's playback connection, and the
// presenter's decoded video and sound, the attendees' sound. Leaving the playback page closes the replay.
class PlaybackController : public QObject
{
    Q_OBJECT
public:
    PlaybackController(AppContext &context, AppShell &shell, ClassroomController &classroom, QObject *parent = nullptr);

    PlaybackSession &session() { return *m_session; }
    PlaybackVideo &video() { return *m_video; }
    ReplaySound &sound() { return *m_sound; }

private:
    PlaybackSession *m_session;
    PlaybackVideo *m_video;
    ReplaySound *m_sound;
};
