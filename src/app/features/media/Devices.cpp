// The member's camera and microphone: taking them and applying the class's settings.
#include "core/KavantConstants.h"
#include "features/classroom/ClassroomController.h"
#include "features/media/CameraList.h"
#include "features/media/MediaDevices.h"
#include "features/media/MemberDevices.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QTimer>

#include <utility>

using K = KavantConstants;

MemberDevices::MemberDevices(AppContext &context, AppShell &shell, ClassroomController &classroom,
                             QObject *parent)
    : MediaPiece(context, shell, classroom, parent)
{
    micActLevelTimer = new QTimer(this);
    QObject::connect(micActLevelTimer, &QTimer::timeout, this, &MemberDevices::detectMicActLevel);
}

// A sound device may run queued events while it closes (the played sound of the tiles among
// them, which asks for the microphone), so a microphone is no longer handed out once it goes.
// The classroom is not touched here: it owns the media room and may be half gone already.
MemberDevices::~MemberDevices()
{
    delete std::exchange(m_microphone, nullptr);
}

void MemberDevices::initCamera()
{
    if (m_camera)
        return;
    FrameSource *source = nullptr;
    if (makeFrameSource) {
        source = makeFrameSource();
    } else {
        // The camera on the back of the device; else the platform's default.
        const CameraList list = cameraList ? cameraList() : CameraList::platformCameras();
        source = list.takeBackCamera();
    }
    if (!source)
        return;
    m_camera = new MediaCamera(source, this);
    QObject::connect(source, &FrameSource::accessChanged, this, &MemberDevices::onCameraAccess);
    m_camera->setMotionLevel(100);
    m_camera->setLoopback(false);
    m_classroom.camera = m_camera;
    setCameraQuality();
}

void MemberDevices::setCameraQuality()
{
    if (!m_camera)
        return;
    m_camera->setQuality(int(m_classroom.videoBandwidth), int(m_classroom.videoQuality));
    m_camera->setMode(int(m_classroom.videoWinWidth), int(m_classroom.videoWinHeight),
                      int(m_classroom.sendVideoFPS));
    m_camera->setKeyFrameInterval(int(m_classroom.keyFrameInterval));
}

void MemberDevices::initMicrophone(int index)
{
    SoundSource *source = nullptr;
    if (makeSoundSource)
        source = makeSoundSource(index);
    else if (!QMediaDevices::audioInputs().isEmpty())
        source = new DeviceSoundSource(DeviceSoundSource::deviceIdAt(index));
    if (!source)
        return;
    delete std::exchange(m_microphone, nullptr);
    m_microphone = new MediaMicrophone(source, this);
    QObject::connect(source, &SoundSource::accessChanged, this, &MemberDevices::onMicAccess);
    QObject::connect(m_microphone, &MediaMicrophone::activity, this, &MemberDevices::onMicActivity);
    setUpMicrophone();
    m_classroom.microphone = m_microphone;
}

MediaMicrophone *MemberDevices::takeDefaultMicrophone(QObject *parent) const
{
    SoundSource *source = makeSoundSource                          ? makeSoundSource(-1)
                          : QMediaDevices::audioInputs().isEmpty() ? nullptr
                                                                   : new DeviceSoundSource(QByteArray());
    if (!source)
        return nullptr;
    return new MediaMicrophone(source, parent);
}

void MemberDevices::setUpMicrophone()
{
    if (!m_microphone)
        return;
    // Only the platform's exact Speex name selects Speex; any other codec runs at 22 kHz, gain 80.
    if (K::AUDIO_CODEC == QLatin1String("Speex")) {
        m_microphone->setCodec(FlvAudioEncoder::Codec::Speex);
        m_microphone->framesPerPacket = int(K::AUDIO_FRAMES_PER_PACKET);
        m_microphone->encodeQuality = int(K::AUDIO_ENCODE_QUALITY);
    } else {
        m_microphone->setCodec(FlvAudioEncoder::Codec::Nellymoser);
        m_microphone->rate = 22;
        m_microphone->setGain(80);
    }
    m_microphone->setSilenceLevel(0);
    m_microphone->echoSuppression = true;
    m_microphone->loopback = false;
}

void MemberDevices::muteMicrophone()
{
    if (!m_microphone || !m_classroom.nc)
        return;
    // Opening after a pending class gives back the gain that pending took.
    const double stored =
        m_classroom.unmuteMicGain > 0 ? m_classroom.unmuteMicGain : m_classroom.oldMicGain.value_or(0);
    m_classroom.micGain = m_classroom.isMute ? 0 : (stored > 0 ? stored : double(K::MIC_DEFAULT_GAIN));
    applyMicrophoneState();
    Q_EMIT muteApplied();
}

void MemberDevices::applyMicrophoneState()
{
    if (!m_microphone)
        return;
    m_microphone->setGain(m_classroom.isMute ? 0 : m_classroom.micGain);
    m_microphone->setSilenceLevel(m_classroom.micSilenceLevel);
}

int MemberDevices::namedMicrophoneIndex() const
{
    if (!m_ctx.device.autoMicDetectMode || !m_classroom.userSessionData)
        return -1;
    const QString name = m_classroom.userSessionData->value(QStringLiteral("micName")).toString();
    if (name.isEmpty())
        return -1;
    const QStringList names = microphoneNames ? microphoneNames() : DeviceSoundSource::deviceNames();
    return int(names.indexOf(name));
}
