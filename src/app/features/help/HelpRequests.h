#pragma once

#include "features/AppContext.h"
#include "features/AppShell.h"
#include "features/help/SupportLink.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class ClassroomController;
class CusSupDoneDialog;

// Help messages to customer support: each one is stored through the classroom web
// application's log service ("addHelpMsg"), which answers with the message's id, and is then
// delivered with that id over the support connection. Support confirms with 2 (taken up) and
// 3 (solved); a solved request of the member's own asks in the done dialog, one at a time.
class HelpRequests : public QObject
{
    Q_OBJECT
public:
    HelpRequests(AppContext &context, AppShell &shell, ClassroomController &classroom,
                 QObject *parent = nullptr);

    // One request that awaits an answer from support.
    struct HelpMessage
    {
        QString dbId;
        QString msg;
        int status = 0;
        QString statusMsg;
    };

    // The latest help message's fields; each request keeps its own copy until its reply.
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
    // The done dialog on show, if any.
    QPointer<CusSupDoneDialog> supDoneDialog;

    // Starts one help message; type 0 is sent as 1. True when it goes out (a room, a session
    // serial, the request sent); nothing for an empty text.
    bool sendCustSuptMsg(const QString &text, int type = 0, int index = 0, bool chat = false,
                         const QString &label = {});
    // The "addHelpMsg" reply for the message it answers.
    void setHelpMsgData(const QString &reply, const PendingHelpMsg &sent);
    void consultantLostFromSvr(const QString &name);
    void helpMsgConfirmFromSrvr(const QString &id, int status);
    void showCusSupDoneDialog(const QString &id, const QString &text);
    void helpMsgDoneConfirmed(const QString &id, int answer);
    void recordDConfirmHelpMsg(const QString &id, const QString &flag);
    void showDoneDialogWaitingResponse();
    void closeCustSupConnection() { m_link.close(); }

    HelpMessage *findHelpMsg(const QString &id);
    HelpMessage *findHelpMsgWithStatus(int status);

    SupportLink &link() { return m_link; }
    rtmp::NetConnection *ncCustSuptChat() const { return m_link.connection(); }

Q_SIGNALS:
    // Support echoed a chat line for this member (plain text inside the chat line markup).
    void supportChatLine(const QString &line);
    // The server's wait notice arrived on the support connection.
    void waitNoticeArrived();

private:
    bool sendHelpMsgData(const PendingHelpMsg &message);
    // A request of the member's own that cannot reach support: the member hears of it.
    void notDelivered(int type);
    void addSupportCalls();
    void custSuptMsgFromSrvr(const QString &line, const QString &userName, const QString &room, bool chat);

    AppContext &m_ctx;
    AppShell &m_shell;
    ClassroomController &m_classroom;
    SupportLink m_link;
};
