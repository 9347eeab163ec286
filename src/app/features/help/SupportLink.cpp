/*
 * Carries support messages to the console over a connection that is opened by the first message
 * and shared by later ones. Every message enters the waiting list first; flush empties it into
 * calls once the connection is up, and forget reports what is left when the connection ends. The
 * users object lives in a slot owned by the caller, which this class fills and clears.
 */
#include "features/help/SupportLink.h"

#include "core/KavantConstants.h"
#include "rtmp/AmfValue.h"
#include "rtmp/NetConnection.h"
#include "rtmp/SharedObject.h"

#include <utility>

using K = KavantConstants;

// The slot is held by reference, so assignments here change the caller's own pointer, which has to
// outlive this object.
SupportLink::SupportLink(rtmp::SharedObject *&usersObject, QObject *parent)
    : QObject(parent), m_usersObject(usersObject)
{
}

void SupportLink::deliver(const QString &userName, const QString &room, const QString &role,
                          const Message &message)
{
    m_waiting.append(message);
    if (m_nc) {
        flush();
        return;
    }
    const QString host = consoleHost ? consoleHost() : QString();
    if (host.isEmpty() || (configured && !configured())) {
        // Nowhere to connect to: the message cannot leave.
        Q_EMIT undelivered(std::exchange(m_waiting, {}));
        return;
    }
    m_nc = new rtmp::NetConnection(this);
    m_nc->setObjectEncoding(3);
    m_nc->setClient(&m_calls);
    QObject::connect(m_nc, &rtmp::NetConnection::netStatus, this, &SupportLink::statusHandler);
    // Always plain RTMP, no fallback, no relay.
    m_nc->connect(
        QStringLiteral("rtmp://") + host + QLatin1Char('/') + K::PIREL_CONSOLE_APP_NAME +
            QStringLiteral("/custsupt"),
        {rtmp::AmfValue(userName), rtmp::AmfValue(QString()), rtmp::AmfValue(room), rtmp::AmfValue(role)});
}

void SupportLink::statusHandler(const rtmp::AmfValue &info)
{
    const QString code = info.member(u"code").toString();
    if (code == QLatin1String("NetConnection.Connect.Success")) {
        // An object left in the slot is closed and released before the new one takes its place.
        if (m_usersObject) {
            m_usersObject->close();
            m_usersObject->deleteLater();
        }
        m_usersObject = new rtmp::SharedObject(K::REMOTE_CUSTSUP_USERS, false, this);
        m_usersObject->connectTo(m_nc);
        flush();
        return;
    }
    // A refused call leaves the connection up; the others end it.
    if (code == QLatin1String("NetConnection.Connect.Closed") ||
        code == QLatin1String("NetConnection.Connect.Failed") ||
        code == QLatin1String("NetConnection.Connect.Rejected"))
        forget();
}

void SupportLink::flush()
{
    // m_nc is already set while the connection is still being made; messages then stay in the list
    // until the success status calls flush again.
    if (!m_nc || !m_nc->isConnected())
        return;
    const QList<Message> due = std::exchange(m_waiting, {});
    for (const Message &m : due) {
        m_nc->call(QStringLiteral("custSuptMsgFromClient5"), nullptr,
                   {rtmp::AmfValue(m.text), rtmp::AmfValue(m.label), rtmp::AmfValue(m.receiver),
                    rtmp::AmfValue(m.receiverLabel), rtmp::AmfValue(m.room), rtmp::AmfValue(m.chat),
                    rtmp::AmfValue::integer(m.type), rtmp::AmfValue::integer(m.index), rtmp::AmfValue(m.id),
                    rtmp::AmfValue(m.clientStatus), rtmp::AmfValue(m.compStatusLogo),
                    rtmp::AmfValue(m.location)});
    }
}

void SupportLink::forget()
{
    if (m_usersObject) {
        m_usersObject->close();
        m_usersObject->deleteLater();
        m_usersObject = nullptr;
    }
    if (m_nc) {
        // The member is cleared and the signals are cut before close(), so a status sent while
        // closing cannot lead back into this method. Deletion is deferred because this can run
        // inside the connection's own signal.
        rtmp::NetConnection *nc = std::exchange(m_nc, nullptr);
        QObject::disconnect(nc, nullptr, this, nullptr);
        nc->close();
        nc->deleteLater();
    }
    if (!m_waiting.isEmpty())
        Q_EMIT undelivered(std::exchange(m_waiting, {}));
}

void SupportLink::close()
{
    forget();
}
