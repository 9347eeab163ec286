/*
 * Builds the connect record a classroom client sends and wraps a client connection with a spy on
 * its status signals. A test takes the record, changes fields through setMember or removeMember,
 * passes it to MediaClient::open, then asks firstCode or waitFor how the connection went. The spy
 * listens from construction, so a status that comes before the test asks is kept and still found.
 */
#pragma once

// Our own protocol client as the peer of the service's media applications.

#include "rtmp/AmfValue.h"
#include "rtmp/NetConnection.h"
#include "rtmp/SharedObject.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

// The classroom connect record in its field order; tests change single fields.
inline rtmp::AmfMembers classConnectRecord(const QString &sessionSn, const QString &userName,
                                           const QString &role = QStringLiteral("student"))
{
    using rtmp::AmfValue;
    // The value types are part of the record: camera is the string "false" while liveDelay is a
    // boolean. sessionRoomId is derived here, so session "5001" gives "room5001"; changing
    // sessionSn in the record later does not change it.
    return {
        rtmp::AmfMember(QStringLiteral("sessionSn"), AmfValue(sessionSn)),
        rtmp::AmfMember(QStringLiteral("userSn"), AmfValue("30001")),
        rtmp::AmfMember(QStringLiteral("userType"), (AmfValue::integer(1))),
        rtmp::AmfMember(QStringLiteral("auth"), AmfValue("0")),
        rtmp::AmfMember(QStringLiteral("userName"), AmfValue(userName)),
        rtmp::AmfMember(QStringLiteral("password"), AmfValue("")),
        rtmp::AmfMember(QStringLiteral("role"), AmfValue(role)),
        rtmp::AmfMember(QStringLiteral("camera"), AmfValue("false")),
        rtmp::AmfMember(QStringLiteral("recordStatus"), AmfValue("0")),
        rtmp::AmfMember(QStringLiteral("liveDelay"), AmfValue(false)),
        rtmp::AmfMember(QStringLiteral("roomType"), (AmfValue::integer(1))),
        rtmp::AmfMember(QStringLiteral("closeType"), (AmfValue::integer(0))),
        rtmp::AmfMember(QStringLiteral("clockStartMin"), (AmfValue::integer(0))),
        rtmp::AmfMember(QStringLiteral("sessionRoomId"), AmfValue(QStringLiteral("room") + sessionSn)),
        rtmp::AmfMember(QStringLiteral("compStatus"), AmfValue("quenda")),
        rtmp::AmfMember(QStringLiteral("rating"), AmfValue("0.0")),
        rtmp::AmfMember(QStringLiteral("commProcMode"), (AmfValue::integer(1))),
        rtmp::AmfMember(QStringLiteral("cname"), AmfValue("guest")),
        rtmp::AmfMember(QStringLiteral("lobbySession"), AmfValue(false)),
        rtmp::AmfMember(QStringLiteral("firstName"), AmfValue("Amy")),
        rtmp::AmfMember(QStringLiteral("streamFileFormatPrefix"), AmfValue("")),
        rtmp::AmfMember(QStringLiteral("streamFileFormat"), AmfValue("")),
        rtmp::AmfMember(QStringLiteral("protocol"), AmfValue("rtmp")),
    };
}

// Replaces the first match in place, which keeps the field order, and appends only a name the
// record lacks.
inline void setMember(rtmp::AmfMembers *members, const QString &name, const rtmp::AmfValue &value)
{
    for (auto &m : *members) {
        if (m.first == name) {
            m.second = value;
            return;
        }
    }
    members->append({name, value});
}

inline void removeMember(rtmp::AmfMembers *members, const QString &name)
{
    members->removeIf([&](const rtmp::AmfMember &m) { return m.first == name; });
}

// One client connection with its status events.
struct MediaClient
{
    rtmp::NetConnection nc;
    // Must stay below nc: the spy attaches to it on construction and is destroyed before it.
    QSignalSpy statuses{&nc, &rtmp::NetConnection::netStatus};

    void open(const QString &address, const QList<rtmp::AmfValue> &args) { nc.connect(address, args); }

    // Waits for the first status (bounded) and gives its code, "" when none came.
    QString firstCode(int timeoutMs = 10000)
    {
        // wait() reports only a signal that comes after the call, so a status already recorded has
        // to be looked for first.
        if (statuses.isEmpty() && !statuses.wait(timeoutMs))
            return {};
        return code(0);
    }
    QString code(int i) const
    {
        // Needs i below statuses.size(). A spy entry is the argument list of one signal, and the
        // info object is its first argument.
        return statuses.at(i).at(0).value<rtmp::AmfValue>().member(u"code").toString();
    }
    rtmp::AmfValue info(int i) const { return statuses.at(i).at(0).value<rtmp::AmfValue>(); }
    bool waitFor(const QString &wanted, int timeoutMs = 10000)
    {
        QElapsedTimer t;
        t.start();
        for (;;) {
            // Scans from the start on each pass, so a code that came before the call counts too.
            for (int i = 0; i < statuses.size(); ++i) {
                if (code(i) == wanted)
                    return true;
            }
            // A wait gets only the time that is left: 4000 ms into 10000 leaves 6000. The floor of
            // 1 covers time running out between the two reads of the timer.
            if (t.elapsed() > timeoutMs || !statuses.wait(int(qMax<qint64>(1, timeoutMs - t.elapsed()))))
                break;
        }
        for (int i = 0; i < statuses.size(); ++i) {
            if (code(i) == wanted)
                return true;
        }
        return false;
    }
};

// A joined shared object whose slots a test waits on.
struct JoinedObject
{
    explicit JoinedObject(const QString &name) : so(name) {}
    rtmp::SharedObject so;
    QSignalSpy syncs{&so, &rtmp::SharedObject::sync};
};
