#include "media/KavantChat.h"

#include "rtmp/ServerConnection.h"
#include "rtmp/ServerSharedObjectService.h"

#include <QTime>
#include <QTimer>

using rtmp::AmfValue;

namespace {

QString shownName(const QString &fullName)
{
    return fullName.section(QLatin1Char('~'), 0, 0);
}

// The record of "msgFromClient": every field a text.
bool isLineRecord(const QList<AmfValue> &args)
{
    if (args.size() != 1 || !args.at(0).isObject())
        return false;
    for (const char *key : {"msg", "senderLabel", "receiver", "username", "receiverLabel"}) {
        if (!args.at(0).member(key).isString())
            return false;
    }
    return true;
}

} // namespace

KavantChat::KavantChat(RoomOf roomOf, Send send, QObject *parent)
    : QObject(parent), m_roomOf(std::move(roomOf)), m_send(std::move(send))
{
}

QString KavantChat::line(const QString &senderLabel, const QString &receiverLabel, const QString &time,
                         const QString &text)
{
    if (receiverLabel.isEmpty())
        return QStringLiteral("<h1>") + senderLabel + QLatin1Char(' ') + time + QStringLiteral("</h1><h3>") +
               text + QStringLiteral("</h3>");
    return QStringLiteral("<h1>") + senderLabel + QStringLiteral(" to ") + receiverLabel + QLatin1Char(' ') +
           time + QStringLiteral("</h1><h4>") + text + QStringLiteral("</h4>");
}

bool KavantChat::handleCall(const QString &room, const Peer &from, const QString &name,
                            const QList<AmfValue> &args, rtmp::CallReply &reply)
{
    if (name == QLatin1String("msgFromClient")) {
        reply.result();
        // The sender is the connection's own member: a record speaking for someone else is dropped.
        if (!isLineRecord(args) || args.at(0).member("username").toString() != from.userName)
            return true;
        const AmfValue &r = args.at(0);
        QString label = r.member("senderLabel").toString();
        if (label.isEmpty())
            label = shownName(from.userName);
        relay(room, m_roomOf(room), from.userName, label, r.member("receiver").toString(),
              r.member("receiverLabel").toString(), r.member("msg").toString());
        return true;
    }
    if (name == QLatin1String("raiseYourHandCounterFromClient")) {
        reply.result();
        const int n = ++m_hands[room];
        if (rtmp::ServerSharedObjectService *objects = m_roomOf(room).objects)
            objects->setSlot(QStringLiteral("raise_hand_so"), QStringLiteral("count"),
                             AmfValue(QString::number(n)));
        return true;
    }
    if (name == QLatin1String("raiseYourHandFromClient")) {
        reply.result();
        if (args.size() == 1 && args.at(0).isString()) {
            for (const Peer &p : m_roomOf(room).peers)
                m_send(p.connection, QStringLiteral("raiseYourHandFromSrvr"), {AmfValue(from.userName)});
        }
        return true;
    }
    if (name == QLatin1String("talkToConsultantFromClient")) {
        reply.result();
        if (args.size() == 2 && args.at(0).isString() && args.at(1).isString()) {
            for (const Peer &p : m_roomOf(room).peers) {
                if (p.role == QLatin1String("coordinator"))
                    m_send(p.connection, QStringLiteral("talkToConsultantFromSrvr"),
                           {AmfValue(from.userName), args.at(1)});
            }
        }
        return true;
    }
    return false;
}

void KavantChat::relay(const QString &room, const Room &r, const QString &senderName,
                       const QString &senderLabel, const QString &receiver, const QString &receiverLabel,
                       const QString &text)
{
    const bool everyone = receiver == QLatin1String("All");
    const bool staff = receiver == QLatin1String("IT") || receiver.startsWith(QLatin1String("IT_"));
    const QString shownTo = everyone ? QString() : (receiverLabel.isEmpty() ? receiver : receiverLabel);
    const QString whole =
        line(senderLabel, shownTo, QTime::currentTime().toString(QStringLiteral("HH:mm:ss")), text);
    const AmfValue record = AmfValue::object({{QStringLiteral("msg"), AmfValue(whole)},
                                              {QStringLiteral("sender"), AmfValue(senderName)},
                                              {QStringLiteral("receiver"), AmfValue(receiver)}});
    for (const Peer &p : r.peers) {
        const bool reaches = everyone || p.userName == senderName || p.userName == receiver ||
                             (staff && p.role == QLatin1String("admin"));
        if (reaches)
            m_send(p.connection, QStringLiteral("msgFromSrvr"), {record});
    }
    if (everyone)
        m_history[room].append(whole);
    // The scripted consultant answers what it can read, in kind: to everyone, or back in private.
    const bool toConsultant = !r.scriptedHost.isEmpty() && (everyone || receiver == r.scriptedHost);
    if (!toConsultant || m_reply.isEmpty() || senderName == r.scriptedHost)
        return;
    const QString host = r.scriptedHost;
    QTimer::singleShot(m_replyDelayMs, this, [this, room, host, everyone, senderName] {
        const Room now = m_roomOf(room);
        if (now.scriptedHost != host)
            return;
        relay(room, now, host, shownName(host), everyone ? QStringLiteral("All") : senderName,
              everyone ? QString() : shownName(senderName), m_reply);
    });
}

QString KavantChat::say(const QString &room, const QString &userName, const QString &text)
{
    if (userName.isEmpty() || text.isEmpty())
        return QStringLiteral("a say step needs a user and a text");
    relay(room, m_roomOf(room), userName, shownName(userName), QStringLiteral("All"), {}, text);
    return {};
}

void KavantChat::dropRoom(const QString &room)
{
    m_history.remove(room);
    m_hands.remove(room);
}

QString KavantChat::history(const QString &room, const QString &fixture) const
{
    QStringList lines;
    if (!fixture.isEmpty())
        lines.append(fixture);
    lines += m_history.value(room);
    return lines.join(QLatin1Char('|'));
}

void KavantChat::setConsultantReply(const QString &text, int delayMs)
{
    m_reply = text;
    m_replyDelayMs = qMax(0, delayMs);
}
