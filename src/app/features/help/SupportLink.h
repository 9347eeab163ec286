#pragma once

#include "rtmp/ClientCallTable.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

namespace rtmp {
class AmfValue;
class NetConnection;
class SharedObject;
} // namespace rtmp

// The support connection to the customer-support console application: plain RTMP, AMF3, four
// connect arguments, the console's "users_so" joined on success. Messages handed to it wait for
// the success; a connection that closes, fails or is refused is forgotten (the next message opens
// a new one) and what waited on it is reported. Its callbacks go through its own table, which
// holds only the help and console callbacks.
class SupportLink : public QObject
{
    Q_OBJECT
public:
    // One "custSuptMsgFromClient5" call, its twelve arguments in order.
    struct Message
    {
        QString text;
        QString label;
        QString receiver;
        QString receiverLabel;
        QString room;
        bool chat = false;
        int type = 1;
        int index = 0;
        QString id;
        QString clientStatus;
        QString compStatusLogo;
        QString location;
    };

    // usersObject is the classroom's slot for the console's "users_so" (the class logout closes
    // it there).
    SupportLink(rtmp::SharedObject *&usersObject, QObject *parent = nullptr);

    // Where the console is: its host (empty: none configured).
    std::function<QString()> consoleHost;
    // Whether the configuration is loaded (no connect is made before).
    std::function<bool()> configured;

    // Opens the connection when there is none; the message leaves once it is up.
    void deliver(const QString &userName, const QString &room, const QString &role, const Message &message);
    // Closes and forgets the users object and the connection; what still waited is reported.
    void close();

    rtmp::NetConnection *connection() const { return m_nc; }
    rtmp::ClientCallTable &calls() { return m_calls; }
    int waiting() const { return int(m_waiting.size()); }

Q_SIGNALS:
    // Messages that will never leave: the connection closed, failed or was refused first.
    void undelivered(const QList<SupportLink::Message> &messages);

private:
    void statusHandler(const rtmp::AmfValue &info);
    void flush();
    void forget();

    rtmp::SharedObject *&m_usersObject;
    rtmp::NetConnection *m_nc = nullptr;
    rtmp::ClientCallTable m_calls;
    QList<Message> m_waiting;
};
