/*
 * Lets a test pick the server's behaviour by user name or call name and then inspect what arrived.
 * installServices attaches the shared recorder, onConnect stores the connect data before it
 * decides, and onCall logs each call before acting on it. The records belong to the application,
 * not to one connection, so a new connect overwrites the last values while the lists and counters
 * keep growing.
 */
#pragma once

// A small server application for the connection tests: accepts or rejects by the connect
// record's "userName", answers a few calls and calls the client back.
#include "rtmp/CommandHandler.h"
#include "rtmp/ServerApplication.h"
#include "rtmp/ServerConnection.h"

#include <QTimer>

// A per-connection service that only records what reaches it.
struct RecordingService : rtmp::CommandHandler
{
    QStringList names;
    bool handleCommand(rtmp::RtmpConnection *, const rtmp::RtmpMessage &, const QString &name, double,
                       const QList<rtmp::AmfValue> &) override
    {
        names.append(name);
        return false;
    }
};

class TestApplication : public rtmp::ServerApplication
{
public:
    // One recorder serves every connection passed to installServices, so names from several
    // clients land in the same list.
    RecordingService service;

    struct Call
    {
        QString name;
        QList<rtmp::AmfValue> args;
        bool expectsAnswer = false;
    };

    QList<rtmp::AmfValue> lastConnectArgs;
    QString lastAppName;
    QString lastInstance;
    rtmp::AmfValue lastConnectObject;
    QList<Call> calls;
    QList<rtmp::CallReply> heldReplies;
    int disconnects = 0;
    int connects = 0;
    // Turns null once the connection is destroyed, so check it before use.
    QPointer<rtmp::ServerConnection> last;

    // Read in installServices, so set it before the client connects; zero is passed on as a real
    // value.
    int pingInterval = -1; // left as the server's default when negative

    void installServices(rtmp::ServerConnection *c) override
    {
        c->addCommandHandler(&service);
        if (pingInterval >= 0)
            c->setPingInterval(pingInterval);
    }

    rtmp::ConnectDecision onConnect(rtmp::ServerConnection *c, const QList<rtmp::AmfValue> &args) override
    {
        ++connects;
        last = c;
        lastConnectArgs = args;
        lastAppName = c->appName();
        lastInstance = c->instanceName();
        lastConnectObject = c->connectObject();
        // With empty args, value(0) gives a default AmfValue instead of reading out of range.
        const QString user = args.value(0)["userName"].toString();
        if (user == u"reject")
            return rtmp::ConnectDecision::reject(
                rtmp::AmfValue::object({{QStringLiteral("msg"), QStringLiteral("3 room is full")}}),
                QStringLiteral("Room is full"));
        if (user == u"never")
            return rtmp::ConnectDecision::pending();
        if (user == u"later") {
            QPointer<rtmp::ServerConnection> conn(c);
            // The QPointer skips accept() if the connection is destroyed within the 50 ms, and the
            // context object drops the timer if the application goes first.
            QTimer::singleShot(50, this, [conn] {
                if (conn)
                    conn->accept();
            });
            return rtmp::ConnectDecision::pending();
        }
        return rtmp::ConnectDecision::accept();
    }

    void onCall(rtmp::ServerConnection *c, const QString &name, const QList<rtmp::AmfValue> &args,
                rtmp::CallReply reply) override
    {
        // Logged before the name is examined, so calls left to the base class are listed too.
        calls.append({name, args, reply.expectsAnswer()});
        if (name == u"echo")
            reply.result(args.value(0));
        else if (name == u"add")
            reply.result(rtmp::AmfValue::number(args.value(0).toDouble() + args.value(1).toDouble()));
        else if (name == u"silent")
            heldReplies.append(reply); // never answered
        else if (name == u"createStream")
            reply.result(rtmp::AmfValue::number(1));
        else if (name == u"note")
            reply.result();
        else if (name == u"hangUp")
            c->close();
        else
            rtmp::ServerApplication::onCall(c, name, args, reply);
    }

    void onDisconnect(rtmp::ServerConnection *) override { ++disconnects; }
};
