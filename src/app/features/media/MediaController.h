#pragma once

#include "features/AppContext.h"
#include "features/AppShell.h"
#include "features/media/CameraList.h"
#include "features/media/MediaVolumes.h"
#include "features/media/PreviewPrompt.h"
#include "features/media/SessionMusic.h"
#include "features/media/TalkTime.h"

#include <QObject>

#include <functional>

class ClassroomController;
class MediaCamera;
class MediaMicrophone;
class TileStream;
class VideoDisplay;
class FrameSource;
class SoundSource;
class QTimer;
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

    MediaVolumes &volumes() { return *m_volumes; }
    SessionMusic &music() { return *m_music; }
    TalkTime &talkTime() { return *m_talkTime; }
    PreviewPrompt &previewPrompt() { return *m_previewPrompt; }

    // --- devices (Devices.cpp)
    // Where the camera and the microphone come from. The camera is picked from the platform's
    // camera list (its cameras with their sides; the synthetic camera where there is none);
    // tests set the list, or hand in one frame source directly. The microphone is the
    // platform's default capture device, or the one by index.
    std::function<CameraList()> cameraList;
    std::function<FrameSource *()> makeFrameSource;
    std::function<SoundSource *(int index)> makeSoundSource;
    // The platform's microphone names by index (tests set them).
    std::function<QStringList()> microphoneNames;
    // In the microphone-choice mode the index of the class record's microphone; -1 otherwise
    // or when the platform has none of that name (the default one then).
    int namedMicrophoneIndex() const;
    void initCamera();
    void initMicrophone(int index = -1);
    // Codec, rate, gain, silence level, echo suppression and loop-back of the class.
    void setUpMicrophone();
    void setCameraQuality();
    // Applies the classroom's mute state, gain and silence level to the microphone.
    void applyMicrophoneState();
    // A mute change: gain 0, or back to the stored gain (60 without one), reported to the server.
    void muteMicrophone();
    MediaCamera *camera() const { return m_camera; }
    MediaMicrophone *microphone() const { return m_microphone; }
    bool denyMicAccess = false;

    // --- microphone activity, presence cues and the bandwidth video-off (Activity.cpp)
    void detectMicActLevel();
    void onMicActivity(bool active);
    void afterMicActivity();
    void bwTurnOffVideoHandler();
    void onMicAccess(bool granted);
    void onCameraAccess(bool granted);
    void startActivitySampling();
    void stopActivitySampling();
    int micActLevel = 0;
    int lastMicActLevel = 0;
    // Sampling ticks with activity go to the classroom's talk count (its timers report it, and
    // its logout sends it); the talk time is a quarter of it in seconds.
    QTimer *micActLevelTimer = nullptr;
    QTimer *bwTurnOffVideoTimer = nullptr;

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
    MediaCamera *m_camera = nullptr;
    MediaMicrophone *m_microphone = nullptr;
    SessionMusic *m_music = nullptr;
    TalkTime *m_talkTime = nullptr;
    MediaVolumes *m_volumes = nullptr;
    PreviewPrompt *m_previewPrompt = nullptr;
};
