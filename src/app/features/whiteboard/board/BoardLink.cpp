/*
 * Adapts a NetConnection to the board's link: its close status becomes the closed signal, and
 * calls and shared objects pass through while the connection object lives.
 */
#include "features/whiteboard/board/BoardLink.h"

#include "rtmp/NetConnection.h"
#include "rtmp/SharedObject.h"

namespace wb {

NetBoardLink::NetBoardLink(rtmp::NetConnection *connection, QObject *parent)
    : BoardLink(parent), m_nc(connection)
{
    if (connection)
        QObject::connect(
            connection, &rtmp::NetConnection::netStatus, this, [this](const rtmp::AmfValue &info) {
                if (info.member(u"code").toString() == QLatin1String("NetConnection.Connect.Closed"))
                    Q_EMIT closed();
            });
}

bool NetBoardLink::isConnected() const
{
    return m_nc && m_nc->isConnected();
}

// A call without a connection object is dropped, and a failed result is not passed on, so a reply
// may never run and callers must not wait on it.
void NetBoardLink::call(const QString &name, const QList<Value> &args, Reply reply)
{
    if (!m_nc)
        return;
    rtmp::ResultHandler handler;
    if (reply)
        handler = [reply](const rtmp::CallResult &r) {
            if (r.ok)
                reply(r.value);
        };
    m_nc->call(name, handler, args);
}

rtmp::SharedObject *NetBoardLink::openSharedObject(const QString &name, bool persistent)
{
    // Made without a parent, and returned unconnected when there is no connection object.
    auto *so = new rtmp::SharedObject(name, persistent);
    if (m_nc)
        so->connectTo(m_nc);
    return so;
}

} // namespace wb
