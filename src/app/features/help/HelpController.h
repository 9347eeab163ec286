#pragma once

#include "features/AppContext.h"
#include "features/AppShell.h"

#include <QList>
#include <QObject>
#include <QString>

class ClassroomController;
class MediaController;
namespace rtmp {
class AmfValue;
class NetConnection;
} // namespace rtmp

// Help messages to customer support: each one is stored through the classroom web
// application's log service ("addHelpMsg"), which answers with the message's id, and is then
// delivered with that id over the support connection. The classroom (an early logout) and the
// media (a refused camera or microphone) ask for them by signal.
class HelpController : public QObject
{
    Q_OBJECT
public:
    HelpController(AppContext &context, AppShell &shell, ClassroomController &classroom, MediaController &media);

    // One request that awaits an answer from support.
    struct HelpMessage
    {
        QString dbId;
        QString msg;
        int status = 0;
        QString statusMsg;
    };

    // The pending help message: every new one overwrites the whole slot; the slot stays after
    // it was sent.
    struct PendingHelpMsg
    {
        QString toCustSuptMsg;
        QString toCustSuptLabel;
        QString toCustSuptReceiver;
        QString toCustSuptReceiverLabel;
        bool toCustSupChat = false;
        int toCustSupType = 1;
        int toCustSupMsgIndex = -1;
    };
    PendingHelpMsg pending;
    // Id and type of the last reply that stored a message.
    QString toCustSuptNewMsgId;
    int toCustSuptNewMsgType = 0;
    // The member's own requests (types 6 and 7), newest first.
    QList<HelpMessage> custSuptMsgArr;

    // Starts one help message; type 0 is sent as 1. Nothing for an empty text; nothing leaves
    // outside a class.
    void sendCustSuptMsg(const QString &text, int type = 0, int index = 0, bool chat = false,
                         const QString &label = {});
    // Stores the pending message through the log service (nothing without a session serial).
    void sendHelpMsgData(const QString &text);
    // The "addHelpMsg" reply for the message that was pending when it was sent.
    void setHelpMsgData(const QString &reply, const PendingHelpMsg &sent);
    void setHelpMsgData(const QString &reply) { setHelpMsgData(reply, pending); }
    // The server reports that the consultant left the class.
    void consultantLostFromSvr(const QString &name);

    // The support connection to the customer-support console application: opened by the first
    // stored message, it delivers each stored message with its id; closed on the classroom's
    // even-minute ping and after the server's clean-up. Its callbacks go to the classroom's
    // table, as those of the classroom connection do.
    void createCustSuptConnection(const QString &userName, const QString &room, const QString &role);
    void netCustSuptStatusHandler(const rtmp::AmfValue &info);
    void executeCustSuptCmd();
    void closeCustSupConnection();
    rtmp::NetConnection *ncCustSuptChat = nullptr;

    HelpMessage *findHelpMsg(const QString &id);
    HelpMessage *findHelpMsgWithStatus(int status);

private:
    void addServerCalls();
    // Stored messages waiting for the support connection, each with the id its reply gave.
    struct Delivery
    {
        PendingHelpMsg message;
        QString id;
    };
    QList<Delivery> m_deliveries;

    AppContext &m_ctx;
    AppShell &m_shell;
    ClassroomController &m_classroom;
};
