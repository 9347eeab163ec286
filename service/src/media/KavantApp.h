#pragma once

#include "rtmp/ServerApplication.h"

#include <QHash>
#include <QPointer>

class ClassFixtures;
class ConnectGate;

namespace rtmp {
class ServerSharedObjectService;
class ServerStreamService;
} // namespace rtmp

// The classroom application "kavant". Each room instance has its own shared objects; the
// participant object ("users_so", in webcast classes "webinar_users_so") holds one slot per
// connected participant, named by the full user name, written only by the server.
//
// A connect is accepted when its record is sound (fields, order, types), its session serial
// names a fixture class (or, without a serial, the room is a demonstration room and a password
// came with it) and the fixture has no rejection for it. Rejections carry an "application"
// object whose "msg" begins with the reason: "1" a malformed record or login, "5" an unknown
// class, otherwise what the fixture says.
class KavantApp : public rtmp::ServerApplication
{
    Q_OBJECT

public:
    KavantApp(ConnectGate *media, ClassFixtures *fixtures, QObject *parent = nullptr);
    ~KavantApp() override;

    void installServices(rtmp::ServerConnection *connection) override;
    rtmp::ConnectDecision onConnect(rtmp::ServerConnection *connection,
                                    const QList<rtmp::AmfValue> &args) override;
    void onCall(rtmp::ServerConnection *connection, const QString &name, const QList<rtmp::AmfValue> &args,
                rtmp::CallReply reply) override;
    void onDisconnect(rtmp::ServerConnection *connection) override;

    // Closes every connection of that full user name; returns how many.
    int kick(const QString &userName);

    // Rooms with shared objects now (for the test controls' report).
    QStringList rooms() const;

    // The shared objects every room has; clients only read them.
    static QStringList sharedObjectNames();

private:
    struct Participant
    {
        QString room;
        QString userName;
        QString objectName;
        bool student = false;
        bool inSlot = false;
        QString firstName;
    };

    rtmp::ServerSharedObjectService *roomObjects(const QString &room);
    void dropRoomIfEmpty(const QString &room);
    void addParticipant(rtmp::ServerConnection *connection, const rtmp::AmfValue &record);
    void refreshRoom(const QString &room);
    rtmp::ConnectDecision reject(rtmp::ServerConnection *connection, const QString &msg, const QString &why);

    ConnectGate *m_media;
    ClassFixtures *m_fixtures;
    QHash<QString, rtmp::ServerSharedObjectService *> m_rooms;
    QHash<rtmp::ServerConnection *, Participant> m_participants;
    QHash<rtmp::ServerConnection *, rtmp::AmfValue> m_slots;
    QHash<QString, int> m_nextSeq;
    QHash<QString, rtmp::ServerStreamService *> m_streams;
};
