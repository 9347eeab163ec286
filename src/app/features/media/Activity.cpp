// The microphone's activity: the talk count's sampling, the presence cues of a recorded class on
// activity, the bandwidth video-off a few seconds after it, and the access refusal.
#include "core/KavantConstants.h"
#include "core/model/KavantModelLocator.h"
#include "core/platform/Platform.h"
#include "features/classroom/ClassroomController.h"
#include "features/media/MediaDevices.h"
#include "features/media/MemberDevices.h"
#include "core/data/RecordingEvent.h"
#include "rtmp/AmfValue.h"
#include "rtmp/NetConnection.h"

#include <QDateTime>
#include <QTimer>

using K = KavantConstants;

// The interval is in milliseconds and at least 10, so a tiny or negative setting cannot flood the
// event loop. Starting a running timer restarts it, so repeated calls do not double the sampling.
void MemberDevices::startActivitySampling()
{
    micActLevelTimer->start(int(qMax(10.0, K::DETECT_MIC_ACT_FREQ)));
}

void MemberDevices::stopActivitySampling()
{
    micActLevelTimer->stop();
}

// A level of 10 or more counts one tick; a level above 20 that repeats the last one counts too.
void MemberDevices::detectMicActLevel()
{
    if (!m_microphone)
        return;
    // A negative level is taken as 0. Levels of 12, 25, 25 and 5 on successive ticks add 1, 1, 1
    // and 0 to the talk count.
    micActLevel = qMax(0, m_microphone->activityLevel());
    if (micActLevel == lastMicActLevel && micActLevel > 20) {
        ++m_classroom.timers().microphoneTalkCount;
        return;
    }
    lastMicActLevel = micActLevel;
    if (micActLevel >= 10)
        ++m_classroom.timers().microphoneTalkCount;
}

// Reports without a connection object are ignored. The flag is set here but not cleared, so once
// the microphone has been active, an inactive report also leads to afterMicActivity.
void MemberDevices::onMicActivity(bool active)
{
    if (!m_classroom.nc)
        return;
    if (active)
        m_classroom.isMicActiviated = true;
    if (m_classroom.isMicActiviated)
        afterMicActivity();
}

void MemberDevices::afterMicActivity()
{
    rtmp::NetConnection *nc = m_classroom.nc;
    const QString own = m_classroom.loggedInSuccessUserName;
    // Only the cues depend on a running recording and a live connection; the session log and the
    // video-off below run without them.
    if (m_classroom.recordStatus && nc && nc->isConnected()) {
        // After a reconnect the recording gets the logout before the new login. The cue carries
        // the milliseconds elapsed since reconnectTime, and clearing the flag keeps it to one
        // logout per reconnect.
        if (m_classroom.addReconnectLogoutFlag) {
            const double since = double(QDateTime::currentMSecsSinceEpoch()) - m_classroom.reconnectTime;
            nc->call(QStringLiteral("sendCuePointLogoutEvent"), nullptr,
                     {rtmp::AmfValue(RecordingEvent::logout(own, m_classroom.roles().getRoleNum()).cueText()),
                      rtmp::AmfValue(since)});
            m_classroom.addReconnectLogoutFlag = false;
            m_classroom.logoutRecordFlag = true;
            if (m_classroom.integrationMode)
                m_classroom.reports().addSessionLog(QStringLiteral("Logout"), QStringLiteral("1"));
        }
        nc->call(QStringLiteral("sendCuePointLoginEvent"), nullptr,
                 {rtmp::AmfValue(
                      RecordingEvent::login(own, m_classroom.roles().getRoleNum(), m_classroom.roomType).cueText()),
                  rtmp::AmfValue(m_classroom.logoutRecordFlag)});
        // The host's page cue goes out only with the first login cue, because loginEventFlag is
        // cleared right after, for other roles too.
        if (m_classroom.roles().isMeetingHost() && m_classroom.loginEventFlag)
            m_classroom.sendCuePointEvent(RecordingEvent::page(0));
        m_classroom.loginEventFlag = false;
    }
    m_classroom.reports().addSessionLog(K::LOG_MIC_ACTIVATED, QStringLiteral("Record ") +
                                                        (m_classroom.recordStatus ? QStringLiteral("true")
                                                                                  : QStringLiteral("false")));
    if (m_classroom.bandwidthTest().bwTurnOffVideo) {
        // Clearing the request first means that further activity does not restart the three
        // seconds. A new request replaces the earlier timer, so at most one video-off is pending.
        m_classroom.bandwidthTest().bwTurnOffVideo = false;
        delete bwTurnOffVideoTimer;
        bwTurnOffVideoTimer = new QTimer(this);
        bwTurnOffVideoTimer->setSingleShot(true);
        QObject::connect(bwTurnOffVideoTimer, &QTimer::timeout, this, &MemberDevices::bwTurnOffVideoHandler);
        bwTurnOffVideoTimer->start(3000);
    }
}

void MemberDevices::bwTurnOffVideoHandler()
{
    if (bwTurnOffVideoTimer)
        bwTurnOffVideoTimer->stop();
    // The flag changes before the signal, so receivers already find the main video disabled.
    m_classroom.enableMainVideoFlag = false;
    Q_EMIT mainVideoOffWanted();
}

// A refused device is reported to support as a help message in the start-up language and in
// the session log; the class goes on without it.
void MemberDevices::onMicAccess(bool granted)
{
    denyMicAccess = !granted;
    if (granted) {
        // The order matters: setUpMicrophone writes default values, among them a gain of 80 for
        // codecs other than Speex, and applyMicrophoneState then puts the class's gain and silence
        // level over them. The other way round, a muted member would be heard.
        setUpMicrophone();
        applyMicrophoneState();
        return;
    }
    m_shell.errorText(m_shell.bundleText(QStringLiteral("lblMicAccessDeniedWarn")));
    Q_EMIT custSuptMsgWanted(KavantModelLocator::getInstance()->defaultText(QStringLiteral("lblMicAccessDenied2")),
                             K::HELP_MSG_USER);
    m_classroom.reports().addSessionLog(K::LOG_MIC_ACTIVATED, QStringLiteral("Denied Error 2"));
}

// A refused camera is forgotten until the next initCamera.
void MemberDevices::onCameraAccess(bool granted)
{
    if (granted) {
        if (m_camera) {
            setCameraQuality();
            m_camera->setMotionLevel(100);
            m_camera->setLoopback(false);
        }
        return;
    }
    // The callback is optional and is called only where the platform has set one.
    if (Platform::instance().showPrivacySettings)
        Platform::instance().showPrivacySettings();
    Q_EMIT custSuptMsgWanted(KavantModelLocator::getInstance()->defaultText(QStringLiteral("lblMicAccessDenied2")),
                             K::HELP_MSG_USER);
    m_classroom.reports().addSessionLog(K::LOG_MIC_ACTIVATED, QStringLiteral("Denied Error 1"));
    // The classroom's pointer is cleared only if it still names this camera. Deletion waits for
    // the event loop because the refusal is signalled by the camera's own source, which may still
    // be running.
    if (m_classroom.camera == m_camera)
        m_classroom.camera = nullptr;
    if (m_camera)
        m_camera->deleteLater();
    m_camera = nullptr;
}
