/*
 * Provides the default behaviour of an application and the one-time answer to a client call. An
 * application that overrides nothing accepts each connect and answers calls with an error through
 * CallReply.
 */
#include "rtmp/ServerApplication.h"

#include "rtmp/ServerConnection.h"

namespace rtmp {

CallReply::CallReply(ServerConnection *connection, quint32 streamId, double transactionId)
    : m_connection(connection), m_streamId(streamId), m_txn(transactionId),
      m_done(std::make_shared<bool>(false))
{
}

// Copies share m_done, so an answer through one copy silences the others. A default-made reply has
// no flag and ignores both result and error.
void CallReply::result(const AmfValue &value)
{
    if (!m_done || *m_done)
        return;
    *m_done = true;
    // The flag is already set here, so a call counts as answered even if nothing can be sent.
    if (m_txn != 0 && m_connection && m_connection->isOpen())
        m_connection->sendResult(m_streamId, m_txn, value);
}

void CallReply::error(const AmfValue &info)
{
    if (!m_done || *m_done)
        return;
    *m_done = true;
    if (m_txn != 0 && m_connection && m_connection->isOpen())
        m_connection->sendError(m_streamId, m_txn, info);
}

void ServerApplication::installServices(ServerConnection *) {}

ConnectDecision ServerApplication::onConnect(ServerConnection *, const QList<AmfValue> &)
{
    return ConnectDecision::accept();
}

void ServerApplication::onCall(ServerConnection *, const QString &name, const QList<AmfValue> &,
                               CallReply reply)
{
    reply.error(RtmpConnection::statusInfo(QStringLiteral("NetConnection.Call.Failed"),
                                           QStringLiteral("error"),
                                           QStringLiteral("Method not found (%1).").arg(name)));
}

void ServerApplication::onDisconnect(ServerConnection *) {}

QList<ServerConnection *> ServerApplication::connections() const
{
    QList<ServerConnection *> out;
    for (const auto &c : m_connections) {
        // Clients still awaiting a decision are in the list too, but are left out.
        if (c && c->isConnected())
            out.append(c);
    }
    return out;
}

} // namespace rtmp
