#pragma once

#include "rtmp/AmfValue.h"
#include "rtmp/ServerApplication.h"

#include <QHash>
#include <QObject>
#include <QStringList>

#include <functional>

namespace rtmp {
class ServerConnection;
class ServerSharedObjectService;
} // namespace rtmp

// The chat of a classroom room, as the server keeps it: a member's "msgFromClient" becomes a
// whole line (header from the sender's label or shown name, " to " and the recipient's label
// for a private line, the server's time, the body) relayed with "msgFromSrvr" to everyone, to
// the named participant or to the staff ("IT"), the sender included; the lines to everyone are
// the room's history, returned joined by "|". The room's hands raised are counted into
// "raise_hand_so", and a member's quick request goes to the room's host. A scripted consultant
// of the room answers each line that reaches it.
class KavantChat : public QObject
{
    Q_OBJECT
public:
    struct Peer
    {
        rtmp::ServerConnection *connection = nullptr;
        QString userName;
        QString role;
    };
    struct Room
    {
        QList<Peer> peers;
        QString scriptedHost; // a scripted consultant's full name, or empty
        rtmp::ServerSharedObjectService *objects = nullptr;
    };
    using RoomOf = std::function<Room(const QString &room)>;
    using Send = std::function<void(rtmp::ServerConnection *to, const QString &name,
                                    const QList<rtmp::AmfValue> &args)>;

    KavantChat(RoomOf roomOf, Send send, QObject *parent = nullptr);

    // A chat or raised-hand call of a member of the room; false for any other name.
    bool handleCall(const QString &room, const Peer &from, const QString &name,
                    const QList<rtmp::AmfValue> &args, rtmp::CallReply &reply);
    void dropRoom(const QString &room);
    // A scripted participant of the room writes a line to everyone; an empty text, or what was wrong.
    QString say(const QString &room, const QString &userName, const QString &text);

    // The history as the room returns it; a fixture's text goes first.
    QString history(const QString &room, const QString &fixture = {}) const;
    int raisedHands(const QString &room) const { return m_hands.value(room); }
    // What the scripted consultant answers (empty: it keeps quiet); delay in ms.
    void setConsultantReply(const QString &text, int delayMs);
    QString consultantReply() const { return m_reply; }
    static QString defaultReply()
    {
        return QStringLiteral("Welcome to the class! Let's begin with today's topic.");
    }
    static constexpr int DEFAULT_REPLY_DELAY_MS = 200;

    static QString line(const QString &senderLabel, const QString &receiverLabel, const QString &time,
                        const QString &text);

private:
    void relay(const QString &room, const Room &r, const QString &senderName, const QString &senderLabel,
               const QString &receiver, const QString &receiverLabel, const QString &text);

    RoomOf m_roomOf;
    Send m_send;
    QHash<QString, QStringList> m_history;
    QHash<QString, int> m_hands;
    QString m_reply = defaultReply();
    int m_replyDelayMs = DEFAULT_REPLY_DELAY_MS;
};
