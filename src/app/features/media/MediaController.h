#pragma once

#include "features/AppContext.h"
#include "features/AppShell.h"
#include "features/media/MainVideo.h"
#include "features/media/MediaVolumes.h"
#include "features/media/MemberDevices.h"
#include "features/media/PreviewPrompt.h"
#include "features/media/SessionMusic.h"
#include "features/media/TalkTime.h"
#include "features/media/TileStreams.h"

#include <QObject>

#include <functional>

class ClassroomController;
class VideoDisplay;

// The classroom media: the member's camera and microphone and the streams of the video tiles
// (the own tile publishes, every other tile plays into its surface and the output device), the
// main video, the volumes, the session music, the bandwidth bars and the broadcast preview, each
// a piece of its own. The controller builds them and wires them to the class and to the
// server-call table.
class MediaController : public QObject
{
    Q_OBJECT
public:
    MediaController(AppContext &context, AppShell &shell, ClassroomController &classroom);
    ~MediaController() override;

    MemberDevices &devices() { return *m_devices; }
    MainVideo &mainVideo() { return *m_mainVideo; }
    TileStreams &tileStreams() { return *m_tileStreams; }
    MediaVolumes &volumes() { return *m_volumes; }
    SessionMusic &music() { return *m_music; }
    TalkTime &talkTime() { return *m_talkTime; }
    PreviewPrompt &previewPrompt() { return *m_previewPrompt; }

Q_SIGNALS:
    void streamStatus(VideoDisplay *tile, const QString &code);
    // A help message for customer support (a refused camera or microphone); the help room
    // sends it.
    void custSuptMsgWanted(const QString &text, int type);

private:
    void addServerCalls();

    AppContext &m_ctx;
    AppShell &m_shell;
    ClassroomController &m_classroom;
    TileStreams *m_tileStreams = nullptr;
    MainVideo *m_mainVideo = nullptr;
    MemberDevices *m_devices = nullptr;
    SessionMusic *m_music = nullptr;
    TalkTime *m_talkTime = nullptr;
    MediaVolumes *m_volumes = nullptr;
    PreviewPrompt *m_previewPrompt = nullptr;
};
