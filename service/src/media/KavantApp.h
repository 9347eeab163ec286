#pragma once

#include "rtmp/RtmpConnection.h"
#include "rtmp/ServerApplication.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>

class ClassFixtures;
class ClassRecorder;
class ConnectGate;
class KavantBoards;
class KavantChat;
class RoomStreams;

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
//
// The room also acts as a class: it pings its participants on a clock ("pingFromSvr" with the
// server date, the server time in ms and the class minute) and checks that each answers true,
// answers the set-up calls from the class fixture, keeps every client call with its arguments,
// sends any callback a test asks for, and holds scripted participants (no connection behind
// them) that join, change and leave the participant object, on a test's word or on the class
// fixture's "script" (timed steps from the room's first connect).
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

    // Calls a client method on every participant of the room, or only on the connections of
    // that full user name (room empty: in any room); returns how many were called. Each call
    // and its answer are kept for sentCallbacks().
    int sendCallback(const QString &room, const QString &userName, const QString &name,
                     const QList<rtmp::AmfValue> &args);
    // The clock of "pingFromSvr"; 0 stops it.
    void setPingInterval(int ms);
    int pingInterval() const { return m_pingTimer.isActive() ? m_pingTimer.interval() : 0; }
    int pingNow();
    // What "checkBandwidth" ends with ("onBWDone"'s measured bandwidth).
    void setMeasuredBandwidth(double kbps) { m_measuredBandwidth = kbps; }
    double measuredBandwidth() const { return m_measuredBandwidth; }
    // The client calls, oldest first: {"seq", "at", "room", "user", "name", "args"}.
    QJsonArray clientCalls(const QString &userName = {}, const QString &name = {}) const;
    // The server's callbacks, oldest first: {"seq", "at", "room", "user", "name", "args",
    // "answered", "answer", "error"}; pings also "ok" (the answer was true).
    QJsonArray sentCallbacks(const QString &userName = {}, const QString &name = {}) const;
    void resetClass();
    // The recording cue events of a room ("sendCuePointEvent"), oldest first, each with its
    // arrival time: {"at", "user", "text"}. Kept while the service runs (the replay reads them).
    QJsonArray cueEvents(const QString &room) const;

    // A scripted participant joins ("join"), has slot fields replaced ("change") or leaves
    // ("leave"). fields are slot fields over the defaults; role "coordinator", "cohost",
    // "student" or "admin"; objectName "users_so" or "webinar_users_so" (empty: the room's).
    // Returns an empty text, or what was wrong.
    // With publishClip a joining participant publishes the packed clip under its stream names
    // (the live name and, in a class with a session serial, the recorded one).
    QString scriptParticipant(const QString &room, const QString &action, const QString &userName,
                              const QString &role, const QJsonObject &fields, const QString &objectName = {},
                              bool publishClip = false);

    // The rooms' streams: relay, recordings, the scripted participants' clip.
    RoomStreams *streams() const { return m_roomStreams; }
    // The recorded classes' event files and their streams' time codes and cues.
    ClassRecorder *recorder() const { return m_recorder; }
    // The rooms' whiteboards (calls "wb.<board>.<op>").
    KavantBoards *boards() const { return m_boards.get(); }
    // The rooms' chat and raised hands.
    KavantChat *chat() const { return m_chat; }
    // The stream names (keys) a participant may publish: its full name (live), and with a session
    // serial that serial, "_" and its publish name ("presenter" for the meeting host, else the
    // full name).
    static QStringList ownStreamNames(const QString &userName, const QString &role, const QString &sessionSn);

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

    struct Scripted
    {
        QString userName;
        QString objectName;
        bool student = false;
        QString firstName;
        rtmp::AmfValue slot;
    };
    struct Room
    {
        qint64 startMs = 0;
        QString sessionSn;
        QList<Scripted> scripted;
        // Parent of the room's script timers: they end with the room.
        QObject *life = nullptr;
    };
    // The room's class material as its members left it, for those who join later.
    struct Material
    {
        rtmp::AmfValue nums, visits;
        int curPage = 0;
        QString uploads;
        QString done;
        bool inProgress = false;
        bool initSent = false;
    };
    QHash<QString, Material> m_material;
    bool materialCall(rtmp::ServerConnection *connection, const QString &name, const QList<rtmp::AmfValue> &args,
                      rtmp::CallReply &reply);
    QJsonObject classFixture(rtmp::ServerConnection *connection);
    void startScript(const QString &room);
    void runStep(const QString &room, const QJsonObject &step);
    void setSlotField(const QString &room, const QString &userName, const QString &key,
                      const rtmp::AmfValue &value);
    void recordCall(rtmp::ServerConnection *connection, const QString &name,
                    const QList<rtmp::AmfValue> &args);
    void callClient(rtmp::ServerConnection *connection, const QString &name,
                    const QList<rtmp::AmfValue> &args,
                    std::function<void(const rtmp::CallResult &)> then = {});
    void measureBandwidth(rtmp::ServerConnection *connection, int checksLeft);

    ConnectGate *m_media;
    ClassFixtures *m_fixtures;
    QHash<QString, rtmp::ServerSharedObjectService *> m_rooms;
    QHash<rtmp::ServerConnection *, Participant> m_participants;
    QHash<rtmp::ServerConnection *, rtmp::AmfValue> m_slots;
    QHash<QString, int> m_nextSeq;
    RoomStreams *m_roomStreams = nullptr;
    ClassRecorder *m_recorder = nullptr;
    std::unique_ptr<KavantBoards> m_boards;
    KavantChat *m_chat = nullptr;
    bool mayDrawOnBoard(rtmp::ServerConnection *connection) const;
    QHash<QString, Room> m_roomState;
    QList<QJsonObject> m_calls;
    QHash<QString, QList<QJsonObject>> m_cues;
    // Calls a client method on the room's other connections; returns how many.
    int relayToOthers(rtmp::ServerConnection *from, const QString &name, const QList<rtmp::AmfValue> &args);
    QList<QJsonObject> m_sent;
    qint64 m_seq = 0;
    QTimer m_pingTimer;
    double m_measuredBandwidth = 500;
};
