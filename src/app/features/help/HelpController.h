#pragma once

#include "features/AppContext.h"
#include "features/AppShell.h"

#include <QList>
#include <QObject>
#include <QString>

class ClassroomController;
class MediaController;

// Help messages to customer support: each one is stored through the classroom web
// application's log service ("addHelpMsg"), which answers with the message's id. The classroom
// (an early logout) and the media (a refused camera or microphone) ask for them by signal.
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

    HelpMessage *findHelpMsg(const QString &id);
    HelpMessage *findHelpMsgWithStatus(int status);

private:
    void addServerCalls();

    AppContext &m_ctx;
    AppShell &m_shell;
    ClassroomController &m_classroom;
};
