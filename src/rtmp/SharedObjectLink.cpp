// Carries a shared object over a connection: messages of type 19, or 16 on AMF3 connections.
#include "rtmp/SharedObject.h"

#include "rtmp/MessageSession.h"
#include "rtmp/NetConnection.h"
#include "rtmp/RtmpConnection.h"
#include "rtmp/RtmpMessage.h"
#include "rtmp/Transport.h"

namespace rtmp {

bool SharedObject::connectTo(RtmpConnection *connection)
{
    if (!connection || !connection->isOpen() || m_connected || m_joining)
        return false;
    if (m_link)
        QObject::disconnect(m_link);
    if (m_statusLink)
        QObject::disconnect(m_statusLink);
    m_connection = connection;
    const bool amf3 = connection->objectEncoding() == 3;
    QPointer<RtmpConnection> conn(connection);
    setSender([conn, amf3](const SharedObjectMessage &m) {
        if (!conn)
            return;
        RtmpMessage out;
        out.type = amf3 ? MessageType::SharedObjectAmf3 : MessageType::SharedObjectAmf0;
        out.chunkStreamId = 3;
        out.payload = m.encode(amf3);
        conn->sendMessage(out);
    });
    m_link = QObject::connect(connection, &RtmpConnection::messageReceived, this,
                              [this](const RtmpMessage &message) {
                                  if (!message.isSharedObject())
                                      return;
                                  SharedObjectMessage m;
                                  QString error;
                                  const bool amf3 = message.type == MessageType::SharedObjectAmf3;
                                  if (!SharedObjectMessage::decode(message.payload, amf3, &m, &error)) {
                                      qWarning("shared object %s: %s", qPrintable(m_name), qPrintable(error));
                                      return;
                                  }
                                  handleMessage(m);
                              });
    QObject::connect(connection, &QObject::destroyed, this, [this] {
        m_connected = false;
        m_joining = false;
        m_sender = nullptr;
    });
    if (auto *nc = qobject_cast<NetConnection *>(connection)) {
        // A closed connection ends the membership; the local copy stays readable.
        m_statusLink = QObject::connect(nc, &NetConnection::netStatus, this, [this](const AmfValue &info) {
            const QString code = info[u"code"].toString();
            if (code == QLatin1String("NetConnection.Connect.Closed") ||
                code == QLatin1String("NetConnection.Connect.Failed")) {
                m_connected = false;
                m_joining = false;
                m_pending.clear();
                m_timer->stop();
            }
        });
    }
    join();
    return true;
}

} // namespace rtmp
