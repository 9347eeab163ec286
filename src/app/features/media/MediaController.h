#pragma once

#include "features/AppContext.h"
#include "features/AppShell.h"
#include "features/media/CameraList.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QUrl>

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
class QSlider;
class QMediaPlayer;
namespace rtmp {
class AmfValue;
}

// The classroom media: the member's camera and microphone and the streams of the video tiles
// (the own tile publishes, every other tile plays into its surface and the output device).
// The classroom makes the tiles; this room gives each one its stream when it connects.
class MediaController : public QObject
{
    Q_OBJECT
public:
    MediaController(AppContext &context, AppShell &shell, ClassroomController &classroom);
    ~MediaController() override;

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
    // A microphone of its own over the default capture device (the self-test's), or none.
    MediaMicrophone *takeDefaultMicrophone(QObject *parent) const;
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

    // --- volumes, mute and gain from staff, and the volume objects (Volumes.cpp)
    enum RecordType
    {
        VOL = 1,
        MUTE = 2,
        BOOST = 3
    };
    // The records as they travel: plain objects with these fields, no type name.
    rtmp::AmfValue microphoneData(int type) const;
    rtmp::AmfValue speakerData(int type) const;
    void sendMicVol(int type);
    void sendSpkrVol(int type);
    void setMicVolFromSrvr(double volume, const QString &sender);
    void setMicBoostFromSrvr(bool on, const QString &sender);
    void setMicMuteFromSrvr(bool on, const QString &sender);
    void setMicGainIncreaseFromSrvr(double step, const QString &sender);
    void setMicGainFromSrvr(double gain, const QString &sender);
    void setSpkrVolFromSrvr(const QString &volume, const QString &sender);
    void setSpkrMuteFromSrvr(bool on, const QString &sender);
    void resetSoundTransformFromSrvr();
    // The member moved the microphone slider.
    void micVolChangeHandler(int value);
    // The member's microphone and speaker sliders (MicrophonePanel.cpp), showing the class's
    // volumes; the speaker slider has no handler of its own.
    QSlider *hsMicCntr = nullptr;
    QSlider *hsSpeakerCntr = nullptr;
    void showVolumes();
    void micVolSyncHandler();
    void spkrVolSyncHandler();
    void watchVolumeObjects();
    QHash<QString, double> userMicVolMap;
    QHash<QString, QString> userMicBoostMap;
    QHash<QString, QString> userMicMuteMap;
    QHash<QString, double> userSpkrVolMap;
    QHash<QString, QString> userSpkrMuteMap;

    // --- session music (Music.cpp)
    void playSessionStart10MinMusic();
    void playSessionStart3MinMusic();
    void playSessionStartNowMusic();
    void playSessionEndMusic();
    void stopSessionMusic();
    // The piece's address on the start-up web host.
    QUrl musicUrl(const QString &file) const;
    bool sessionStart10MinMusicPlayed = false;
    bool sessionStart3MinMusicPlayed = false;
    bool sessionStartNowMusicPlayed = false;
    bool sessionEndMusicPlayed = false;
    QMediaPlayer *sessionStart10MinChannel = nullptr;
    QMediaPlayer *sessionStart3MinChannel = nullptr;
    QMediaPlayer *sessionStartNowChannel = nullptr;
    QMediaPlayer *sessionStartNowSound = nullptr; // loaded ahead by the three-minute piece
    QMediaPlayer *sessionEndChannel = nullptr;

    // --- bandwidth bars and talk time (TalkTime.cpp)
    void bwSyncHandler();
    void addBWBar();
    QHash<QString, double> userBWMap;
    QHash<QString, QList<double>> userBWBarMap;
    QTimer *bwDispTimer = nullptr;

    // --- tile streams (TileStreams.cpp)
    void attachTile(VideoDisplay *tile);
    // The swipe limits on a tile: never in a playback; in the demonstration mode only upward;
    // otherwise only sideways.
    static bool swipeShowsTile(double offsetX, double offsetY, bool playback, bool demo);
    // The stream of a tile, null when it has none.
    static TileStream *streamOf(const VideoDisplay *tile);
    // Re-entering the class on a refused publish name happens once per run of the application.
    bool badPublishNameRetry = true;
    double streamBuffer = 0;

    // ===== short-session live preview and the play state (PreviewPrompt.cpp)
    // The booking question of an unbooked viewer: the class view dimmed, the presenter paused,
    // OK books (orderSessionCallBackFunc), Cancel leaves for home.
    void videoPreviewHandler();
    void orderSessionCallBackFunc();
    QString videoPreviewText() const;
    // The play button's image by play state (live and playback pictures); both store the state.
    void setPlayStatus(int state);
    void setPlayStatusPlayback(int state);
    int playStatus = 0;
    QPushButton *btnPlay = nullptr;
    // ===== end

Q_SIGNALS:
    void streamStatus(VideoDisplay *tile, const QString &code);
    // A help message for customer support (a refused camera or microphone); the help room
    // sends it.
    void custSuptMsgWanted(const QString &text, int type);

private:
    void addServerCalls();
    void buildControls();
    void buildMicrophoneControls();
    void showPresenterVideoButton(bool videoOn);
    void makeBandwidthBarTimer();
    void watchBandwidthObject();
    QMediaPlayer *loadMusic(const QString &file);
    void makeStream(VideoDisplay *tile, bool reconnecting);
    void onStreamStatus(VideoDisplay *tile, const QString &code);
    // ===== short-session live preview and the play state
    QWidget *classView() const;
    void buildPlayButton();
    void showPlayImage(const QString &name);
    // ===== end

    AppContext &m_ctx;
    AppShell &m_shell;
    ClassroomController &m_classroom;
    MediaCamera *m_camera = nullptr;
    MediaMicrophone *m_microphone = nullptr;
};
