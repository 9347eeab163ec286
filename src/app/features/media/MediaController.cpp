// The classroom media: builds its pieces, wires them to the class and to the server-call table.
#include "features/media/MediaController.h"

#include "core/KavantConstants.h"
#include "features/classroom/ClassroomController.h"
#include "features/media/MediaDevices.h"
#include "features/media/SoundSource.h"
#include "features/media/TileStream.h"
#include "rtmp/AmfValue.h"
#include "rtmp/ClientCallTable.h"
#include "widgets/VideoDisplay.h"

#include <QTimer>

using K = KavantConstants;
using Arg = rtmp::ClientCallTable::Arg;

MediaController::MediaController(AppContext &context, AppShell &shell, ClassroomController &classroom)
    : QObject(&classroom), m_ctx(context), m_shell(shell), m_classroom(classroom)
{
    m_devices = new MemberDevices(context, shell, classroom, this);
    m_mainVideo = new MainVideo(context, shell, classroom, *m_devices, this);
    m_tileStreams = new TileStreams(context, shell, classroom, *m_devices, *m_mainVideo, this);
    m_music = new SessionMusic(context, shell, classroom, this);
    m_talkTime = new TalkTime(context, shell, classroom, this);
    m_previewPrompt = new PreviewPrompt(context, shell, classroom, this);
    m_volumes = new MediaVolumes(context, shell, classroom, *m_devices, this);
    QObject::connect(m_devices, &MemberDevices::custSuptMsgWanted, this, &MediaController::custSuptMsgWanted);
    QObject::connect(m_devices, &MemberDevices::muteApplied, m_volumes,
                     [this] { m_volumes->sendMicVol(MediaVolumes::MUTE); });
    QObject::connect(m_devices, &MemberDevices::mainVideoOffWanted, m_mainVideo,
                     [this] { m_mainVideo->enableMainVideo(false); });
    QObject::connect(m_tileStreams, &TileStreams::streamStatus, this, &MediaController::streamStatus);
    QObject::connect(&m_classroom, &ClassroomController::tileCreated, m_tileStreams,
                     &TileStreams::attachTile);
    QObject::connect(&m_classroom, &ClassroomController::microphoneChanged, m_devices,
                     &MemberDevices::muteMicrophone);
    // The camera is taken by the member sign-in and the class login (kept across classes), never
    // at start-up: asking the platform for its cameras loads the multimedia back end. The
    // microphone comes with the class connection.
    addServerCalls();
    QObject::connect(&m_classroom, &ClassroomController::mainVideoSwitchWanted, m_mainVideo,
                     &MainVideo::enableMainVideo);
    // The class page's controls join the participant panel when it is first built: start-up
    // shows the home page only.
    QObject::connect(&m_classroom, &ClassroomController::participantPanelBuilt, this, [this] {
        m_mainVideo->buildControls();
        m_volumes->buildMicrophoneControls();
    });
    // The sliders follow the class's volumes: its login, the first synchronisation (may the
    // member talk?), every mute and gain change.
    for (auto signal : {&ClassroomController::classConnected, &ClassroomController::participantsSynced,
                        &ClassroomController::microphoneChanged})
        QObject::connect(&m_classroom, signal, m_volumes, &MediaVolumes::showVolumes);
    // The first participant synchronisation starts the sampling when the member may talk; the
    // class left for good stops it (a reconnection keeps it).
    QObject::connect(&m_classroom, &ClassroomController::participantsSynced, this, [this] {
        if (!m_devices->micActLevelTimer->isActive() && m_classroom.allowedToTalk &&
            m_devices->microphone() && m_classroom.nc) {
            m_devices->startActivitySampling();
        }
    });
    QObject::connect(&m_classroom, &ClassroomController::connectionStatus, this, [this](const QString &code) {
        if (code == QLatin1String("NetConnection.Connect.Closed") && !m_classroom.addReconnectLogoutFlag) {
            m_devices->stopActivitySampling();
            m_talkTime->userBWBarMap.clear();
            m_music->stopSessionMusic();
        }
    });
    // The class logout lets go of the connection before it reports its close: the sampling
    // stops with the logout itself (a reconnection keeps it), so no talk counts into the next
    // class.
    QObject::connect(&m_classroom, &ClassroomController::loggedOut, this, [this] {
        if (!m_classroom.unplugLoginRetry) {
            m_devices->stopActivitySampling();
            m_devices->lastMicActLevel = 0;
        }
    });
    QObject::connect(&m_classroom, &ClassroomController::sessionMusicStopWanted, m_music,
                     &SessionMusic::stopSessionMusic);
    QObject::connect(&m_classroom, &ClassroomController::classReset, this, [this] {
        m_volumes->userMicVolMap.clear();
        m_volumes->userSpkrVolMap.clear();
    });
    // The window the member is watched in, as the class set-up's question found it: it retunes
    // the own camera only. Nobody enlarged a window here, so the main video keeps the presenter
    // (with attendee video the member's own tile would take its place).
    QObject::connect(&m_classroom, &ClassroomController::videoWinSizeReplied, this,
                     [this](int width, int height) {
                         if (width > 0 && height > 0 && width <= 4096 && height <= 4096)
                             m_mainVideo->adjustCameraQuality(width, height);
                     });
    // The microphone is taken with the class page, so the class login reports its gain and the
    // slider; the record may name another one and sets the codec.
    QObject::connect(&m_classroom, &ClassroomController::classPrepared, this,
                     [this] { m_devices->initMicrophone(); });
    QObject::connect(&m_classroom, &ClassroomController::sessionRecordApplied, this, [this] {
        const int named = m_devices->namedMicrophoneIndex();
        if (named >= 0)
            m_devices->initMicrophone(named);
        else
            m_devices->setUpMicrophone();
        m_devices->applyMicrophoneState();
    });
    // The speed test's tier (rate, quality, bandwidth) reaches the camera as soon as it is known.
    QObject::connect(&m_classroom, &ClassroomController::bandwidthTested, this,
                     [this] { m_devices->setCameraQuality(); });
    // A sign-in takes the camera (a refused one again) with its settings.
    QObject::connect(&m_classroom, &ClassroomController::signInVideoChosen, this, [this] {
        m_devices->initCamera();
        m_devices->setCameraQuality();
    });
    QObject::connect(&m_classroom, &ClassroomController::classConnected, this, [this] {
        // The class login takes it for a student only where attendees show video.
        if (!m_classroom.roles().isStudent() || m_classroom.allVideoEnabled)
            m_devices->initCamera();
        // Taken with the class page (a login without one takes it now); its codec follows
        // this class's record.
        if (!m_devices->microphone())
            m_devices->initMicrophone(m_devices->namedMicrophoneIndex());
        else
            m_devices->setUpMicrophone();
        m_devices->setCameraQuality();
        m_devices->applyMicrophoneState();
        m_talkTime->watchBandwidthObject();
        m_volumes->watchVolumeObjects();
        // The live main video plays from the start; only a recording's player changes it.
        m_previewPrompt->playStatus = K::VIDEO_PLAY;
    });
}

MediaController::~MediaController() = default;

void MediaController::addServerCalls()
{
    rtmp::ClientCallTable *table = m_classroom.serverCallTable();
    const auto none = rtmp::AmfValue();
    table->add(QStringLiteral("updateVideoWinSizeFromSrvr"),
               QList<Arg>{Arg::String, Arg::Number, Arg::Number, Arg::String},
               [this, none](const QList<rtmp::AmfValue> &a) {
                   m_mainVideo->updateVideoWinSizeFromSrvr(a[0].toString(), a[1].toInt(), a[2].toInt(),
                                                           a[3].toString());
                   return none;
               });
    table->add(QStringLiteral("resetVideoWinSizeFromSrvr"), QList<Arg>{Arg::String},
               [this, none](const QList<rtmp::AmfValue> &a) {
                   m_mainVideo->resetVideoWinSizeFromSrvr(a[0].toString());
                   return none;
               });
    table->add(QStringLiteral("setVideoTokenFromSrvr"), QList<Arg>{Arg::String, Arg::Any},
               [this, none](const QList<rtmp::AmfValue> &a) {
                   m_mainVideo->setVideoTokenFromSrvr(
                       a[0].toString(), a[1].isNumber() ? QString::number(a[1].toInt()) : a[1].toString());
                   return none;
               });
    const auto numberAndSender = [this, table, none](const char *name,
                                                     void (MediaVolumes::*f)(double, const QString &)) {
        table->add(QString::fromLatin1(name), QList<Arg>{Arg::Number, Arg::Any},
                   [this, f, none](const QList<rtmp::AmfValue> &a) {
                       (m_volumes->*f)(a[0].toDouble(), a[1].toString());
                       return none;
                   });
    };
    const auto flagAndSender = [this, table, none](const char *name,
                                                   void (MediaVolumes::*f)(bool, const QString &)) {
        table->add(QString::fromLatin1(name), QList<Arg>{Arg::Any, Arg::Any},
                   [this, f, none](const QList<rtmp::AmfValue> &a) {
                       // A flag may come as a Boolean, a number or a text.
                       const bool on = a[0].isBool() ? a[0].toBool()
                                       : a[0].isNumber()
                                           ? a[0].toDouble() != 0
                                           : (a[0].toString() == u"1" || a[0].toString() == u"true");
                       (m_volumes->*f)(on, a[1].toString());
                       return none;
                   });
    };
    numberAndSender("setMicVolFromSrvr", &MediaVolumes::setMicVolFromSrvr);
    numberAndSender("setMicGainIncreaseFromSrvr", &MediaVolumes::setMicGainIncreaseFromSrvr);
    numberAndSender("setMicGainFromSrvr", &MediaVolumes::setMicGainFromSrvr);
    flagAndSender("setMicBoostFromSrvr", &MediaVolumes::setMicBoostFromSrvr);
    flagAndSender("setMicMuteFromSrvr", &MediaVolumes::setMicMuteFromSrvr);
    flagAndSender("setSpkrMuteFromSrvr", &MediaVolumes::setSpkrMuteFromSrvr);
    table->add(QStringLiteral("setSpkrVolFromSrvr"), QList<Arg>{Arg::Any, Arg::Any},
               [this, none](const QList<rtmp::AmfValue> &a) {
                   m_volumes->setSpkrVolFromSrvr(
                       a[0].isNumber() ? QString::number(a[0].toDouble()) : a[0].toString(), a[1].toString());
                   return none;
               });
    table->add(QStringLiteral("resetSoundTransformFromSrvr"), rtmp::ClientCallTable::AnyCount,
               [this, none](const QList<rtmp::AmfValue> &) {
                   m_volumes->resetSoundTransformFromSrvr();
                   return none;
               });
    table->add(QStringLiteral("micActMapFromSrvr"), QList<Arg>{Arg::Any},
               [this, none](const QList<rtmp::AmfValue> &a) {
                   m_classroom.userMicActMap.clear();
                   const rtmp::AmfValue &map = a[0];
                   for (const QString &key : map.keys())
                       m_classroom.userMicActMap.insert(key, map.member(key).toBool());
                   return none;
               });
    const auto music = [this, table, none](const char *name, void (SessionMusic::*f)()) {
        table->add(QString::fromLatin1(name), rtmp::ClientCallTable::AnyCount,
                   [this, f, none](const QList<rtmp::AmfValue> &) {
                       (m_music->*f)();
                       return none;
                   });
    };
    music("playSessionStart10MinMusic", &SessionMusic::playSessionStart10MinMusic);
    music("playSessionStart3MinMusic", &SessionMusic::playSessionStart3MinMusic);
    music("playSessionStartNowMusic", &SessionMusic::playSessionStartNowMusic);
    music("playSessionEndMusic", &SessionMusic::playSessionEndMusic);
    // Accepted, no effect.
    table->add(QStringLiteral("talkingFromSrvr"), rtmp::ClientCallTable::AnyCount,
               [none](const QList<rtmp::AmfValue> &) { return none; });
    table->add(QStringLiteral("refreshMicSpkrSettingFromSrvr"), rtmp::ClientCallTable::AnyCount,
               [none](const QList<rtmp::AmfValue> &) { return none; });
    table->add(QStringLiteral("flashPrivacyFromSrvr"), rtmp::ClientCallTable::AnyCount,
               [none](const QList<rtmp::AmfValue> &) { return none; });
}
