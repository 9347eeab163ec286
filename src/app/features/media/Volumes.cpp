// Staff look after the member's sound from afar: volume, boost and mute marks, the gain; each
// change is logged and reported back; every participant's reports are read from the two
// volume objects.
#include "core/KavantConstants.h"
#include "core/net/HttpRequestObjects.h"
#include "features/classroom/ClassroomController.h"
#include "features/media/MediaDevices.h"
#include "features/media/MediaVolumes.h"
#include "features/media/MemberDevices.h"
#include "features/media/TileStream.h"
#include "rtmp/AmfValue.h"
#include "rtmp/ClientCallTable.h"
#include "rtmp/NetConnection.h"
#include "rtmp/SharedObject.h"
#include "widgets/TileGroup.h"
#include "widgets/VideoDisplay.h"

#include <cmath>

using K = KavantConstants;
using Arg = rtmp::ClientCallTable::Arg;
using rtmp::AmfValue;

namespace {
QString flagText(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}
QString boolText(bool on)
{
    return on ? QStringLiteral("true") : QStringLiteral("false");
}
// A slider value from any number the server sends: its whole part within the sliders' 0 to 10;
// a NaN moves nothing.
int sliderValue(double volume, int current)
{
    if (std::isnan(volume))
        return current;
    return int(qBound(0.0, volume, 10.0));
}
} // namespace

MediaVolumes::MediaVolumes(AppContext &context, AppShell &shell, ClassroomController &classroom,
                           MemberDevices &devices, QObject *parent)
    : MediaPiece(context, shell, classroom, parent), m_devices(devices)
{
}

AmfValue MediaVolumes::microphoneData(int type) const
{
    return AmfValue::object(
        {{QStringLiteral("type"), AmfValue::integer(type)},
         {QStringLiteral("vol"), AmfValue(double(m_classroom.micVolume))},
         {QStringLiteral("mute"), AmfValue(m_classroom.curMicMute)},
         {QStringLiteral("boost"), AmfValue(m_classroom.curMicBoost)},
         {QStringLiteral("gain"),
          AmfValue(m_devices.microphone() ? m_devices.microphone()->gain() : double(K::DEFAULT_MIC_GAIN))}});
}

AmfValue MediaVolumes::speakerData(int type) const
{
    return AmfValue::object({{QStringLiteral("type"), AmfValue::integer(type)},
                             {QStringLiteral("vol"), AmfValue(double(m_classroom.speakerVolume))},
                             {QStringLiteral("mute"), AmfValue(m_classroom.curSpkrMute)}});
}

void MediaVolumes::sendMicVol(int type)
{
    rtmp::NetConnection *nc = m_classroom.nc;
    if (nc && nc->isConnected())
        nc->call(QStringLiteral("micVolFromClient"), nullptr,
                 {AmfValue(m_classroom.loggedInSuccessUserName), microphoneData(type)});
}

void MediaVolumes::sendSpkrVol(int type)
{
    rtmp::NetConnection *nc = m_classroom.nc;
    if (nc && nc->isConnected())
        nc->call(QStringLiteral("spkrVolFromClient"), nullptr,
                 {AmfValue(m_classroom.loggedInSuccessUserName), speakerData(type)});
}

void MediaVolumes::setMicVolFromSrvr(double volume, const QString &sender)
{
    m_classroom.micVolume = sliderValue(volume, m_classroom.micVolume);
    m_classroom.reports().addSessionLog(K::LOG_MIC_VOL, QString::number(volume) + QStringLiteral(" from ") + sender);
    sendMicVol(VOL);
    showVolumes();
}

void MediaVolumes::setMicBoostFromSrvr(bool on, const QString &sender)
{
    m_classroom.curMicBoost = flagText(on);
    m_classroom.reports().addSessionLog(K::LOG_MIC_BOOST, boolText(on) + QStringLiteral(" from ") + sender);
    sendMicVol(BOOST);
}

void MediaVolumes::setMicMuteFromSrvr(bool on, const QString &sender)
{
    m_classroom.curMicMute = flagText(on);
    m_classroom.reports().addSessionLog(K::LOG_MIC_MUTE,
                              QStringLiteral("2 ") + boolText(on) + QStringLiteral(" from ") + sender);
    sendMicVol(MUTE);
}

void MediaVolumes::setMicGainIncreaseFromSrvr(double step, const QString &sender)
{
    if (!m_devices.microphone() || std::isnan(step))
        return;
    double gain = m_devices.microphone()->gain() + step;
    if (gain > 100)
        gain = 100;
    else if (gain <= 0)
        gain = 20;
    setMicGainFromSrvr(gain, sender);
}

void MediaVolumes::setMicGainFromSrvr(double gain, const QString &sender)
{
    if (std::isnan(gain))
        return;
    gain = qBound(0.0, gain, 100.0);
    m_classroom.oldMicGain = gain;
    m_classroom.micGain = gain;
    if (m_devices.microphone())
        m_devices.microphone()->setGain(gain);
    m_classroom.reports().addSessionLog(K::LOG_MIC_GAIN, QString::number(gain) + QStringLiteral(" from ") + sender);
    sendMicVol(MUTE);
    if (!m_devices.microphone() || gain <= 0)
        return;
    // The gain as the member's own setting for the next class.
    RequestObject *request = m_ctx.requests.updateUserService;
    if (!request)
        return;
    HttpParams params;
    params.append({QStringLiteral("action"), QStringLiteral("updateUserInfo")});
    if (!m_classroom.userSn.isEmpty())
        params.append({QStringLiteral("userSn"), m_classroom.userSn});
    params.append({QStringLiteral("userType"), QString::number(m_classroom.classType)});
    params.append({QStringLiteral("comp_status"), m_classroom.compStatus});
    params.append({QStringLiteral("micGainSetting"), QString::number(gain)});
    m_shell.sendHttpRequest(request, params);
}

void MediaVolumes::setSpkrVolFromSrvr(const QString &volume, const QString &sender)
{
    bool number = false;
    const double value = volume.toDouble(&number);
    if (number)
        m_classroom.speakerVolume = sliderValue(value, m_classroom.speakerVolume);
    m_classroom.reports().addSessionLog(K::LOG_SPEAKER_VOL, volume + QStringLiteral(" from ") + sender);
    sendSpkrVol(VOL);
    showVolumes();
}

void MediaVolumes::setSpkrMuteFromSrvr(bool on, const QString &sender)
{
    m_classroom.curSpkrMute = flagText(on);
    m_classroom.reports().addSessionLog(K::LOG_SPEAKER_MUTE,
                              QStringLiteral(" ") + boolText(on) + QStringLiteral(" from ") + sender);
    sendSpkrVol(MUTE);
}

void MediaVolumes::resetSoundTransformFromSrvr()
{
    QList<VideoDisplay *> tiles = m_classroom.participants().tileWebconf()->tiles();
    if (m_classroom.presenterVideo)
        tiles << m_classroom.presenterVideo;
    for (VideoDisplay *tile : tiles)
        if (TileStream *stream = TileStream::streamOf(tile))
            stream->setVolume(1);
}

void MediaVolumes::micVolChangeHandler(int value)
{
    if (!m_classroom.nc || !m_devices.microphone() || m_classroom.isMute)
        return;
    m_classroom.micVolume = value;
    m_classroom.micGain = value * 10;
    m_devices.microphone()->setGain(value * 10);
    sendMicVol(VOL);
    m_classroom.reports().addSessionLog(K::LOG_MIC_VOL, QString::number(value));
}

void MediaVolumes::watchVolumeObjects()
{
    if (m_classroom.mic_vol_so)
        QObject::connect(m_classroom.mic_vol_so, &rtmp::SharedObject::sync, this,
                         &MediaVolumes::micVolSyncHandler, Qt::UniqueConnection);
    if (m_classroom.spkr_vol_so)
        QObject::connect(m_classroom.spkr_vol_so, &rtmp::SharedObject::sync, this,
                         &MediaVolumes::spkrVolSyncHandler, Qt::UniqueConnection);
}

// Every slot at every synchronisation; a slot without a participant record still fills the maps.
void MediaVolumes::micVolSyncHandler()
{
    const rtmp::SharedObject *so = m_classroom.mic_vol_so;
    if (!so)
        return;
    for (const QString &name : so->propertyNames()) {
        const AmfValue record = so->property(name);
        const UserPtr user = m_classroom.participants().findVidConfUser(name);
        switch (record.member("type").toInt()) {
        case VOL:
            userMicVolMap.insert(name, record.member("vol").toDouble());
            if (user)
                user->micVol = record.member("vol").toDouble();
            break;
        case BOOST:
            userMicBoostMap.insert(name, record.member("boost").toString());
            if (user)
                user->micBoost = record.member("boost").toString();
            break;
        case MUTE:
            userMicMuteMap.insert(name, record.member("mute").toString());
            if (user)
                user->micMute = record.member("mute").toString();
            break;
        default:
            break;
        }
    }
}

void MediaVolumes::spkrVolSyncHandler()
{
    const rtmp::SharedObject *so = m_classroom.spkr_vol_so;
    if (!so)
        return;
    for (const QString &name : so->propertyNames()) {
        const AmfValue record = so->property(name);
        const UserPtr user = m_classroom.participants().findVidConfUser(name);
        switch (record.member("type").toInt()) {
        case VOL:
            userSpkrVolMap.insert(name, record.member("vol").toDouble());
            if (user)
                user->spkrVol = record.member("vol").toDouble();
            break;
        case MUTE:
            userSpkrMuteMap.insert(name, record.member("mute").toString());
            if (user)
                user->spkrMute = record.member("mute").toString();
            break;
        default:
            break;
        }
    }
}
