#pragma once

#include "features/media/MediaPiece.h"

#include <QString>

class MemberDevices;
class QPushButton;
class VideoDisplay;

// The main video's media side: the camera retuned to the window in which others watch the
// member, the presenter's stream reconnected on the server's request, the video token, and the
// member's switch for the presenter video.
class MainVideo : public MediaPiece
{
    Q_OBJECT
public:
    MainVideo(AppContext &context, AppShell &shell, ClassroomController &classroom, MemberDevices &devices,
              QObject *parent);

    void updateVideoWinSizeFromSrvr(const QString &sender, int width, int height, const QString &target);
    void resetVideoWinSizeFromSrvr(const QString &sender);
    void adjustCameraQuality(int width, int height);
    void reconnectMainVideo(VideoDisplay *tile);
    void setVideoTokenFromSrvr(const QString &name, const QString &token);
    // Switches the presenter video for this member (the flag says which way, as the classroom's
    // switch does); the presenting host's own camera only when the member asked.
    void enableMainVideo(bool fromServer);
    QPushButton *btnShowPresenterVideo = nullptr;

    void buildControls();

private:
    void showPresenterVideoButton(bool videoOn);
    MemberDevices &m_devices;
};
