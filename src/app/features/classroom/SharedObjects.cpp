/*
 * Joins the class's shared objects on the current connection, routes the participant lists'
 * changes to the participants and closes everything at the end. The kind of session decides which
 * objects are joined and which handler receives their changes. The pointers live in the shared
 * class state, where an empty slot means nothing is joined, so joining and closing both work on
 * the slot itself.
 */
#include "core/KavantConstants.h"
#include "features/classroom/SharedObjects.h"
#include "core/state/ClassConnectionState.h"
#include "core/state/ClassSessionOptionsState.h"
#include "core/state/ClassroomObjectsState.h"
#include "features/classroom/ClassRoles.h"
#include "features/classroom/Participants.h"
#include "rtmp/NetConnection.h"
#include "rtmp/SharedObject.h"

using K = KavantConstants;

namespace {
// A missing record, a missing key and a value that is not a string all read as empty.
QString recordText(const std::optional<QJsonObject> &record, const QString &key)
{
    if (!record)
        return QString();
    const QJsonValue v = record->value(key);
    return v.isString() ? v.toString() : QString();
}

// Takes the slot by reference and empties it, so closing twice does nothing. Deletion is left to
// the event loop, which allows a close from within one of the object's own signals.
void closeSharedObject(rtmp::SharedObject *&slot)
{
    if (!slot)
        return;
    slot->close();
    slot->deleteLater();
    slot = nullptr;
}
} // namespace

SharedObjects::SharedObjects(AppContext &context, const ClassRoles &roles, const ClassConnectionState &connection,
                             const ClassSessionOptionsState &options, ClassroomObjectsState &objects,
                             Participants &participants, QObject *parent)
    : QObject(parent), m_ctx(context), m_roles(roles), m_conn(connection), m_options(options), m_objects(objects),
      m_participants(participants)
{
}

// An object left from an earlier join is closed before it is replaced, so a reconnect does not
// leave two on one name. Without a connection the slot is still filled, but with an unconnected
// object.
void SharedObjects::joinSharedObject(rtmp::SharedObject *&slot, const QString &name, bool throttled)
{
    if (slot) {
        slot->close();
        slot->deleteLater();
    }
    slot = new rtmp::SharedObject(name, false, this);
    if (throttled)
        slot->setFps(K::SHARED_OBJECT_FPS);
    if (m_conn.nc)
        slot->connectTo(m_conn.nc);
}

void SharedObjects::connectUserSharedObject()
{
    if (m_roles.isWebcastSession()) {
        joinSharedObject(m_objects.webinar_users_so, QStringLiteral("webinar_users_so"), false);
        joinSharedObject(m_objects.raise_hand_so, QStringLiteral("raise_hand_so"), false);
        watchParticipants();
        return;
    }
    joinSharedObject(m_objects.users_so, QStringLiteral("users_so"), false);
    watchParticipants();
    // Only an outright "N" keeps the bandwidth and volume objects away; without a record or the
    // setting they are joined, except in playback.
    if (m_ctx.nav.isPlayback ||
        recordText(m_options.userSessionData, QStringLiteral("showAllUserName")) == QLatin1String("N"))
        return;
    joinSharedObject(m_objects.bw_so, QStringLiteral("bw_so"), true);
    joinSharedObject(m_objects.mic_vol_so, QStringLiteral("mic_vol_so"), true);
    joinSharedObject(m_objects.spkr_vol_so, QStringLiteral("spkr_vol_so"), true);
}

// Must run after each join, because the new object has no listener yet. The captured pointer stays
// valid, as the connection ends when the object is destroyed.
void SharedObjects::watchParticipants()
{
    using Changes = QList<rtmp::SharedObject::Change>;
    if (m_objects.webinar_users_so && m_roles.isWebcastSession()) {
        rtmp::SharedObject *so = m_objects.webinar_users_so;
        connect(so, &rtmp::SharedObject::sync, this,
                [this, so](const Changes &c) { m_participants.webcastUserSyncHandler(*so, c); });
    } else if (m_objects.users_so) {
        rtmp::SharedObject *so = m_objects.users_so;
        // Read once here, so the choice of handler holds for as long as this object is watched.
        const bool playback = m_ctx.nav.isPlayback;
        connect(so, &rtmp::SharedObject::sync, this, [this, so, playback](const Changes &c) {
            if (playback)
                m_participants.playbackUserSyncHandler(*so, c);
            else
                m_participants.userSyncHandler(*so, c);
        });
    }
}

void SharedObjects::closeAll()
{
    closeSharedObject(m_objects.users_so);
    closeSharedObject(m_objects.webinar_users_so);
    closeSharedObject(m_objects.raise_hand_so);
    closeSharedObject(m_objects.bw_so);
    closeSharedObject(m_objects.mic_vol_so);
    closeSharedObject(m_objects.spkr_vol_so);
    closeSharedObject(m_objects.custsup_users_so);
}
