#pragma once

#include "features/media/CameraList.h"
#include "features/media/MediaPiece.h"

#include <QString>
#include <QStringList>

#include <functional>

class FrameSource;
class MediaCamera;
class MediaMicrophone;
class QTimer;
class SoundSource;

// The member's camera and microphone: taking them, applying the class's settings, and the
// microphone's activity (the talk count's sampling, the presence cues, the bandwidth video-off,
// a refused device).
class MemberDevices : public MediaPiece
{
    Q_OBJECT
public:
    MemberDevices(AppContext &context, AppShell &shell, ClassroomController &classroom, QObject *parent);
    ~MemberDevices() override;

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

Q_SIGNALS:
    // A help message for customer support (a refused camera or microphone); the help room
    // sends it.
    void custSuptMsgWanted(const QString &text, int type);
    // The microphone's mute state was applied (the volumes report it).
    void muteApplied();
    // The bandwidth video-off turns the main video off.
    void mainVideoOffWanted();

private:
    MediaCamera *m_camera = nullptr;
    MediaMicrophone *m_microphone = nullptr;
};
