#pragma once

#include "features/media/MediaPiece.h"

#include <QHash>
#include <QString>

class MemberDevices;
namespace rtmp {
class AmfValue;
}
class QSlider;

// The class's volumes: the microphone and speaker records staff set ("micVol_so", "spkrVol_so"),
// mute and gain from staff, and the member's own microphone and speaker sliders.
class MediaVolumes : public MediaPiece
{
    Q_OBJECT
public:
    MediaVolumes(AppContext &context, AppShell &shell, ClassroomController &classroom, MemberDevices &devices,
                 QObject *parent);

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

    void buildMicrophoneControls();

private:
    MemberDevices &m_devices;
};
