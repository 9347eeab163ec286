#include "core/KavantConstants.h"
#include "features/classroom/ClassroomController.h"
#include "rtmp/NetConnection.h"
#include "rtmp/SharedObject.h"

using K = KavantConstants;

namespace {
QString recordText(const std::optional<QJsonObject> &record, const QString &key)
{
    if (!record)
        return QString();
    const QJsonValue v = record->value(key);
    return v.isString() ? v.toString() : QString();
}
} // namespace

void ClassroomController::joinSharedObject(rtmp::SharedObject *&slot, const QString &name, bool throttled)
{
    if (slot) {
        slot->close();
        slot->deleteLater();
    }
    slot = new rtmp::SharedObject(name, false, this);
    if (throttled)
        slot->setFps(K::SHARED_OBJECT_FPS);
    if (nc)
        slot->connectTo(nc);
}

void ClassroomController::connectUserSharedObject()
{
    if (isWebcastSession()) {
        joinSharedObject(webinar_users_so, QStringLiteral("webinar_users_so"), false);
        joinSharedObject(raise_hand_so, QStringLiteral("raise_hand_so"), false);
        watchParticipants();
        return;
    }
    joinSharedObject(users_so, QStringLiteral("users_so"), false);
    watchParticipants();
    if (m_ctx.nav.isPlayback ||
        recordText(userSessionData, QStringLiteral("showAllUserName")) == QLatin1String("N"))
        return;
    joinSharedObject(bw_so, QStringLiteral("bw_so"), true);
    joinSharedObject(mic_vol_so, QStringLiteral("mic_vol_so"), true);
    joinSharedObject(spkr_vol_so, QStringLiteral("spkr_vol_so"), true);
}

void ClassroomController::watchParticipants()
{
    using Changes = QList<rtmp::SharedObject::Change>;
    if (webinar_users_so && isWebcastSession()) {
        rtmp::SharedObject *so = webinar_users_so;
        connect(so, &rtmp::SharedObject::sync, this,
                [this, so](const Changes &c) { m_participants->webcastUserSyncHandler(*so, c); });
    } else if (users_so) {
        rtmp::SharedObject *so = users_so;
        const bool playback = m_ctx.nav.isPlayback;
        connect(so, &rtmp::SharedObject::sync, this, [this, so, playback](const Changes &c) {
            if (playback)
                m_participants->playbackUserSyncHandler(*so, c);
            else
                m_participants->userSyncHandler(*so, c);
        });
    }
}
