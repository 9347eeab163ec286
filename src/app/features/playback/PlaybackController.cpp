#include "features/playback/PlaybackController.h"

#include "features/AppContext.h"
#include "features/playback/PlaybackSession.h"
#include "features/playback/PlaybackVideo.h"
#include "features/playback/RecordedStreams.h"
#include "features/playback/ReplaySound.h"

PlaybackController::PlaybackController(AppContext &context, AppShell &shell, ClassroomController &classroom,
                                       QObject *parent)
    : QObject(parent), m_session(new PlaybackSession(context, shell, classroom, this)),
      m_video(new PlaybackVideo(this)), m_sound(new ReplaySound(this))
{
    connect(m_session, &PlaybackSession::streamsReady, m_video, &PlaybackVideo::attach);
    // Every stream is made by then: the attendees are heard beside the presenter.
    connect(m_session, &PlaybackSession::streamsReady, m_sound, [this](PlaybackNetStream *presenter) {
        QList<PlaybackNetStream *> attendees = m_session->streams().allStreams();
        attendees.removeAll(presenter);
        m_sound->attach(attendees);
    });
    connect(m_session, &PlaybackSession::failed, m_video, [this] {
        m_video->attach(nullptr);
        m_sound->clear();
    });
    // The page switch stops the player when the playback page is left: the replay ends, and
    // its drift timer with it.
    auto previous = context.neighbours.stopPlayer;
    context.neighbours.stopPlayer = [this, previous] {
        if (previous)
            previous();
        m_session->close();
        m_video->attach(nullptr);
        m_sound->clear();
    };
}
