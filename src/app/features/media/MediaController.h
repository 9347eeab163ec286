#pragma once

#include "features/AppContext.h"
#include "features/AppShell.h"
#include "features/media/MediaVolumes.h"
#include "features/media/MemberDevices.h"
#include "features/media/PreviewPrompt.h"
#include "features/media/SessionMusic.h"
#include "features/media/TalkTime.h"

#include <QObject>

#include <functional>

class ClassroomController;
class TileStream;
class VideoDisplay;
class QPushButton;

// The classroom media: the member's camera and microphone and the streams of the video tiles
// (the own tile publishes, every other tile plays into its surface and the output device).
// The classroom makes the tiles; this room gives each one its stream when it connects.
class MediaController : public QObject
{
    Q_OBJECT
public:
    MediaController(AppContext &context, AppShell &shell, ClassroomController &classroom);
    ~MediaController() override;

    MemberDevices &devices() { return *m_devices; }
    MediaVolumes &volumes() { return *m_volumes; }
    SessionMusic &music() { return *m_music; }
    TalkTime &talkTime() { return *m_talkTime; }
    PreviewPrompt &previewPrompt() { return *m_previewPrompt; }

    // --- main video: the watched window's size, the presenter's reconnection (MainVideo.cpp)
    void updateVideoWinSizeFromSrvr(const QString &sender, int width, int height, const QString &target);
    void resetVideoWinSizeFromSrvr(const QString &sender);
    void adjustCameraQuality(int width, int height);
    void reconnectMainVideo(VideoDisplay *tile);
    void setVideoTokenFromSrvr(const QString &name, const QString &token);
    // Switches the presenter video for this member (the flag says which way, as the classroom's
    // switch does); the presenting host's own camera only when the member asked.
    void enableMainVideo(bool fromServer);
    QPushButton *btnShowPresenterVideo = nullptr;

    // --- tile streams (TileStreams.cpp)
    void attachTile(VideoDisplay *tile);
    // The swipe limits on a tile: never in a playback; in the demonstration mode only upward;
    // otherwise only sideways.
    static bool swipeShowsTile(double offsetX, double offsetY, bool playback, bool demo);
    // Re-entering the class on a refused publish name happens once per run of the application.
    bool badPublishNameRetry = true;
    double streamBuffer = 0;

Q_SIGNALS:
    void streamStatus(VideoDisplay *tile, const QString &code);
    // A help message for customer support (a refused camera or microphone); the help room
    // sends it.
    void custSuptMsgWanted(const QString &text, int type);

private:
    void addServerCalls();
    void buildControls();
    void showPresenterVideoButton(bool videoOn);
    void makeStream(VideoDisplay *tile, bool reconnecting);
    void onStreamStatus(VideoDisplay *tile, const QString &code);

    AppContext &m_ctx;
    AppShell &m_shell;
    ClassroomController &m_classroom;
    MemberDevices *m_devices = nullptr;
    SessionMusic *m_music = nullptr;
    TalkTime *m_talkTime = nullptr;
    MediaVolumes *m_volumes = nullptr;
    PreviewPrompt *m_previewPrompt = nullptr;
};
