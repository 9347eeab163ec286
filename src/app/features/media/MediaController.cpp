#include "features/media/MediaController.h"

#include "core/KavantConstants.h"
#include "features/classroom/ClassroomController.h"
#include "features/media/MediaDevices.h"
#include "features/media/SoundSource.h"
#include "features/media/TileStream.h"
#include "widgets/VideoDisplay.h"

#include <QTimer>

using K = KavantConstants;

MediaController::MediaController(AppContext &context, AppShell &shell, ClassroomController &classroom)
    : QObject(&classroom), m_ctx(context), m_shell(shell), m_classroom(classroom)
{
    QObject::connect(&m_classroom, &ClassroomController::tileCreated, this, &MediaController::attachTile);
    QObject::connect(&m_classroom, &ClassroomController::microphoneChanged, this,
                     &MediaController::muteMicrophone);
    // The camera is taken by the member sign-in and the class login (kept across classes), never
    // at start-up: asking the platform for its cameras loads the multimedia back end. The
    // microphone comes with the class connection.
    // The playback bar is laid out by the shell after the features are made, with the class page.
    QTimer::singleShot(0, this, [this] { m_shell.whenPagesBuilt([this] { buildPlayButton(); }); });
    QObject::connect(&m_classroom, &ClassroomController::videoPreviewDue, this,
                     &MediaController::videoPreviewHandler);
    addServerCalls();
    QObject::connect(&m_classroom, &ClassroomController::mainVideoSwitchWanted, this,
                     &MediaController::enableMainVideo);
    // The class page's controls join the participant panel when it is first built: start-up
    // shows the home page only.
    QObject::connect(&m_classroom, &ClassroomController::participantPanelBuilt, this, [this] {
        buildControls();
        buildMicrophoneControls();
    });
    // The sliders follow the class's volumes: its login, the first synchronisation (may the
    // member talk?), every mute and gain change.
    for (auto signal : {&ClassroomController::classConnected, &ClassroomController::participantsSynced,
                        &ClassroomController::microphoneChanged})
        QObject::connect(&m_classroom, signal, this, &MediaController::showVolumes);
    makeBandwidthBarTimer();
    micActLevelTimer = new QTimer(this);
    QObject::connect(micActLevelTimer, &QTimer::timeout, this, &MediaController::detectMicActLevel);
    // The first participant synchronisation starts the sampling when the member may talk; the
    // class left for good stops it (a reconnection keeps it).
    QObject::connect(&m_classroom, &ClassroomController::participantsSynced, this, [this] {
        if (!micActLevelTimer->isActive() && m_classroom.allowedToTalk && m_microphone && m_classroom.nc) {
            startActivitySampling();
        }
    });
    QObject::connect(&m_classroom, &ClassroomController::connectionStatus, this, [this](const QString &code) {
        if (code == QLatin1String("NetConnection.Connect.Closed") && !m_classroom.addReconnectLogoutFlag) {
            stopActivitySampling();
            userBWBarMap.clear();
            stopSessionMusic();
        }
    });
    // The class logout lets go of the connection before it reports its close: the sampling
    // stops with the logout itself (a reconnection keeps it), so no talk counts into the next
    // class.
    QObject::connect(&m_classroom, &ClassroomController::loggedOut, this, [this] {
        if (!m_classroom.unplugLoginRetry) {
            stopActivitySampling();
            lastMicActLevel = 0;
        }
    });
    QObject::connect(&m_classroom, &ClassroomController::sessionMusicStopWanted, this,
                     &MediaController::stopSessionMusic);
    QObject::connect(&m_classroom, &ClassroomController::classReset, this, [this] {
        userMicVolMap.clear();
        userSpkrVolMap.clear();
    });
    // The window the member is watched in, as the class set-up's question found it: it retunes
    // the own camera only. Nobody enlarged a window here, so the main video keeps the presenter
    // (with attendee video the member's own tile would take its place).
    QObject::connect(&m_classroom, &ClassroomController::videoWinSizeReplied, this,
                     [this](int width, int height) {
                         if (width > 0 && height > 0 && width <= 4096 && height <= 4096)
                             adjustCameraQuality(width, height);
                     });
    // The microphone is taken with the class page, so the class login reports its gain and the
    // slider; the record may name another one and sets the codec.
    QObject::connect(&m_classroom, &ClassroomController::classPrepared, this, [this] { initMicrophone(); });
    QObject::connect(&m_classroom, &ClassroomController::sessionRecordApplied, this, [this] {
        const int named = namedMicrophoneIndex();
        if (named >= 0)
            initMicrophone(named);
        else
            setUpMicrophone();
        applyMicrophoneState();
    });
    // The speed test's tier (rate, quality, bandwidth) reaches the camera as soon as it is known.
    QObject::connect(&m_classroom, &ClassroomController::bandwidthTested, this,
                     [this] { setCameraQuality(); });
    // A sign-in takes the camera (a refused one again) with its settings.
    QObject::connect(&m_classroom, &ClassroomController::signInVideoChosen, this, [this] {
        initCamera();
        setCameraQuality();
    });
    QObject::connect(&m_classroom, &ClassroomController::classConnected, this, [this] {
        // The class login takes it for a student only where attendees show video.
        if (!m_classroom.isStudent() || m_classroom.allVideoEnabled)
            initCamera();
        // Taken with the class page (a login without one takes it now); its codec follows
        // this class's record.
        if (!m_microphone)
            initMicrophone(namedMicrophoneIndex());
        else
            setUpMicrophone();
        setCameraQuality();
        applyMicrophoneState();
        watchBandwidthObject();
        watchVolumeObjects();
        // The live main video plays from the start; only a recording's player changes it.
        playStatus = K::VIDEO_PLAY;
    });
}

MediaController::~MediaController() = default;

int MediaController::namedMicrophoneIndex() const
{
    if (!m_ctx.device.autoMicDetectMode || !m_classroom.userSessionData)
        return -1;
    const QString name = m_classroom.userSessionData->value(QStringLiteral("micName")).toString();
    if (name.isEmpty())
        return -1;
    const QStringList names = microphoneNames ? microphoneNames() : DeviceSoundSource::deviceNames();
    return int(names.indexOf(name));
}
