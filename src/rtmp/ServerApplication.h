#pragma once

#include "rtmp/AmfValue.h"

#include <QObject>
#include <QPointer>

#include <memory>

namespace rtmp {

class ServerConnection;

// The answer to one client call. Copyable; only the first answer is sent, and nothing is
// sent when the client asked for no answer (transaction id 0) or has gone.
class CallReply
{
public:
    CallReply() = default;
    CallReply(ServerConnection *connection, quint32 streamId, double transactionId);

    bool expectsAnswer() const { return m_txn != 0; }
    double transactionId() const { return m_txn; }
    void result(const AmfValue &value = AmfValue());
    void error(const AmfValue &info);
    bool answered() const { return m_done && *m_done; }

private:
    QPointer<ServerConnection> m_connection;
    quint32 m_streamId = 0;
    double m_txn = 0;
    std::shared_ptr<bool> m_done;
};

// What a connect gets: accepted, rejected with an optional "application" object for the
// client, or left pending until the application calls ServerConnection::accept()/reject().
struct ConnectDecision
{
    enum class Kind
    {
        Accept,
        Reject,
        Pending
    };
    Kind kind = Kind::Accept;
    AmfValue application;
    QString description;

    static ConnectDecision accept(const AmfValue &application = AmfValue())
    {
        return {Kind::Accept, application, {}};
    }
    static ConnectDecision reject(const AmfValue &application = AmfValue(),
                                  const QString &description = QString())
    {
        return {Kind::Reject, application, description};
    }
    static ConnectDecision pending() { return {Kind::Pending, {}, {}}; }
};

// A named server application: the server routes each connect by application name here.
class ServerApplication : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Runs first for every new connection of this application, before onConnect: add the
    // per-connection services (stream and shared-object command handlers) here.
    virtual void installServices(ServerConnection *connection);
    // args are the values after the connect command object.
    virtual ConnectDecision onConnect(ServerConnection *connection, const QList<AmfValue> &args);
    // A command on stream 0 that no service took. The default answers with an error.
    virtual void onCall(ServerConnection *connection, const QString &name, const QList<AmfValue> &args,
                        CallReply reply);
    virtual void onDisconnect(ServerConnection *connection);

    QList<ServerConnection *> connections() const;

private:
    friend class ServerConnection;
    QList<QPointer<ServerConnection>> m_connections;
};

} // namespace rtmp
